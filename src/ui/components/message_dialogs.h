#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/dialogs.h"

class QFont;
class QLabel;
class QPushButton;

namespace orvanta::ui {

inline constexpr int MESSAGE_DIALOG_WIDTH = 360;
inline constexpr int MESSAGE_DIALOG_HEIGHT = 150;
inline constexpr int DIALOG_BUTTON_WIDTH = 110;
inline constexpr int DIALOG_BUTTON_HEIGHT = 36;

// A button of a dialog's button row, on the elevated fill, with the keyboard focus border.
// `disabled_text`: the text's colour while disabled; null: `text_color`.
QPushButton* dialog_button(QWidget* parent, const QString& text, const QString& name,
                           const char* text_color, const char* disabled_text = nullptr);

// Where a dialog of `dialog` size goes so that it is centred over `owner` (screen
// coordinates). Halves are rounded down, also when the owner is narrower than the dialog.
QPoint centred_over(const QRect& owner, QSize dialog);

// `text` broken into the lines it shows at `width` pixels: at spaces where possible, and
// anywhere inside a word that alone is too wide (a long file path, for example).
QStringList wrap_lines(const QString& text, const QFont& font, int width);

// A small fixed-size modal window over a section: a message and one row of buttons.
class MessageDialog : public QDialog {
    Q_OBJECT
  public:
    // The error window: the message, wrapped, over a centred "OK" button.
    static MessageDialog* error(QWidget* owner, const QString& title, const QString& message);
    // The question window: "Cancel" at the left, the confirming button at the right.
    static MessageDialog* confirmation(QWidget* owner, const QString& title,
                                       const QString& question, const QString& confirm_text);

    QLabel* message_label = nullptr;
    QPushButton* ok_button = nullptr;       // error window only
    QPushButton* cancel_button = nullptr;   // confirmation window only
    QPushButton* confirm_button = nullptr;  // confirmation window only

  private:
    explicit MessageDialog(QWidget* owner, const QString& title);
    void _finish(QWidget* owner, int content_height);
};

// The real dialogs: built as above and run modally until closed, while the application's
// events go on being processed.
class StyledMessageDialogs final : public platform::MessageDialogs {
  public:
    void show_error(QWidget* owner, const QString& title, const QString& message) override;
    bool confirm(QWidget* owner, const QString& title, const QString& question,
                 const QString& confirm_text) override;
};

}  // namespace orvanta::ui
