#pragma once

#include <QListView>
#include <QString>

namespace orvanta::ui {

// The tiles of the current pack in batch order, wrapped into rows. Arrow keys move between
// tiles; Enter or a double-click on a saved image asks for it to be opened.
class ImageGallery : public QListView {
    Q_OBJECT
  public:
    explicit ImageGallery(QWidget* parent = nullptr);

    // The height of one row of tiles inside the view's frame.
    static int one_row_height();

    void setModel(QAbstractItemModel* model) override;
    // True while the view keeps the latest finished image in sight: from each new batch until
    // the user scrolls, clicks or uses the keys in it.
    bool is_following() const { return _following; }

  Q_SIGNALS:
    // The absolute path of the saved image the user opened.
    void open_requested(const QString& file);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void _follow(const QModelIndex& finished);

    bool _following = true;
};

}  // namespace orvanta::ui
