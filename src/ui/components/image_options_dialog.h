#pragma once

#include <QDialog>

#include "core/catalogue/image_output.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orvanta::ui {

// "Image options": the background, format and quality of the images a batch asks for, and how
// many requests it keeps in flight. It is shown window-modal (open(), no event loop of its
// own) and reports through `chosen` when OK is pressed; Cancel, Escape or closing it changes
// nothing. A combination the services refuse (a transparent JPEG) is named under the choices
// and OK waits until it is changed.
class ImageOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    // `takes_options`: the chosen model's endpoint takes background, format and quality; when
    // it does not, those three show the saved choices, disabled, with the reason beside them.
    ImageOptionsDialog(QWidget* owner, const ImageOutputOptions& output, int requests,
                       bool takes_options);

    ImageOutputOptions chosen_output() const;
    int chosen_requests() const;

    QComboBox* background = nullptr;
    QComboBox* format = nullptr;
    QComboBox* quality = nullptr;
    QComboBox* requests = nullptr;
    // Why OK is disabled, or why the image options are; empty otherwise.
    QLabel* note = nullptr;
    QPushButton* ok_button = nullptr;
    QPushButton* cancel_button = nullptr;

  Q_SIGNALS:
    void chosen(const orvanta::ImageOutputOptions& output, int requests);

  private:
    void _check();

    bool _takes_options = true;
};

}  // namespace orvanta::ui
