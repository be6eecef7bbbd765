#pragma once

#include <vector>

#include <QFrame>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

namespace orvanta::ui {

// What the image size and variations sections share: a titled row of toggle buttons that
// split the width equally, exactly one of them in the selected (accent) look. The buttons act
// as one group, like radio buttons: Tab stops at the current choice, arrow keys move the
// choice along the row, Space presses the focused button.
class ToggleSection : public QFrame {
    Q_OBJECT
  public:
    QLabel* label = nullptr;
    QFrame* button_row = nullptr;

  protected:
    ToggleSection(QWidget* parent, const QString& object_name, const QString& title);

    // One button per label, in order; every button but the first keeps `gap` px to its left.
    // `names` are the buttons' object names.
    std::vector<QPushButton*> _add_buttons(const QStringList& labels, const QStringList& names,
                                           int gap);
    // `selected` takes the selected look (and the checked state screen readers announce),
    // every other button of the row the plain look.
    void _restyle(QPushButton* selected);

  private:
    std::vector<QPushButton*> _row_buttons;
};

}  // namespace orvanta::ui
