#pragma once

#include <QFrame>

class QAbstractItemModel;
class QLabel;

namespace orvanta::ui {

class ImageGallery;

// "Preview": a title with a count of the pack's images, above the gallery of its tiles. The
// settings form shows one where it has room, the preview window another, on the same images.
class GallerySection : public QFrame {
    Q_OBJECT
  public:
    explicit GallerySection(QWidget* parent = nullptr);

    // Shows `model`'s tiles (a GalleryModel); the section does not own it.
    void set_model(QAbstractItemModel* model);
    // The least height that shows the title and one whole row of tiles.
    static int one_row_height();

    QLabel* title = nullptr;
    // "9 of 12 saved, 3 failed"; empty before the first batch.
    QLabel* summary = nullptr;
    ImageGallery* gallery = nullptr;

  private:
    void _update_summary();

    QAbstractItemModel* _model = nullptr;
};

}  // namespace orvanta::ui
