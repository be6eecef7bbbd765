/*
 * Builds the application's styled message windows: an error window with one OK button and a
 * confirmation window with Cancel and a confirming button. Both are modal, fixed-width and centred
 * over their owner. The message is broken into explicit lines by wrap_lines before it goes into a
 * fixed-size label, and _finish sizes the window from that label's height. StyledMessageDialogs
 * runs each window with exec and then deletes it through a QPointer, so a window already destroyed
 * along with its owner is not deleted again. dialog_button and centred_over are also used by other
 * dialogs, such as the image options dialog.
 */
#include "ui/components/message_dialogs.h"

#include <algorithm>

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include "ui/branding.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// In the error window, the side margins leave 360 − 2 × 24 = 312 px of room, so lines wrapped at
// 300 px fit inside them.
constexpr int MESSAGE_WRAP_WIDTH = 300;
constexpr int MESSAGE_TOP_GAP = 28;
constexpr int MESSAGE_BOTTOM_GAP = 22;
constexpr int MESSAGE_SIDE_GAP = 24;
constexpr int BUTTON_ROW_SIDE_GAP = 24;
constexpr int BUTTON_BOTTOM_GAP = 20;

// For an owner 200 px wide under a 360 px dialog, the offset is -160 / 2 = -80. For 201 px, plain
// division would give -159 / 2 = -79, while this gives -((159 + 1) / 2) = -80.
int floor_half(int value) {
    // Integer division truncates towards zero; a dialog wider than its owner needs the
    // negative offset rounded down instead.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

QLabel* message_text(QWidget* parent, const QString& message, int wrap_width) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("message_label"));
    const QFont font = make_font(theme::FONT_BODY);
    label->setFont(font);
    label->setStyleSheet(label_style(theme::TEXT_PRIMARY));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Broken into lines here rather than by the label, which cannot break a word that alone
    // is wider than the line and would cut it off.
    label->setText(wrap_lines(message, font, wrap_width).join(QLatin1Char('\n')));
    label->setAccessibleName(message);
    // Fixed to its size hint, the label keeps exactly the size of the wrapped lines. Its height is
    // what _finish grows the window by.
    label->setFixedSize(label->sizeHint());
    return label;
}

}  // namespace

// The fill, hover, border and corner radius are shared by every dialog button; only the text
// colours vary. The fixed size keeps the buttons of a row equal.
QPushButton* dialog_button(QWidget* parent, const QString& text, const QString& name,
                           const char* text_color, const char* disabled_text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFont(make_font(theme::FONT_BODY));
    button->setFixedSize(DIALOG_BUTTON_WIDTH, DIALOG_BUTTON_HEIGHT);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        button_style(name, {theme::BG_ELEVATED, theme::HOVER_ELEVATED, text_color, theme::BORDER, 1,
                            theme::CORNER_RADIUS_BUTTON, disabled_text}) +
        QLatin1Char(' ') + button_focus_style(name));
    return button;
}

// For an owner at (100, 50) sized 800×600 and a 360×150 dialog, the result is (100 + 220, 50 +
// 225) = (320, 275).
QPoint centred_over(const QRect& owner, QSize dialog) {
    return {owner.x() + floor_half(owner.width() - dialog.width()),
            owner.y() + floor_half(owner.height() - dialog.height())};
}

QStringList wrap_lines(const QString& text, const QFont& font, int width) {
    QStringList lines;
    QTextOption option;
    // Breaks at word boundaries where possible, and inside a word only when the word alone is
    // wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Each '\n' starts a paragraph that is laid out on its own. An empty paragraph gives an empty
    // line, so blank lines survive; an empty text gives one empty line.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        // createLine returns an invalid line once the paragraph's text is used up. Giving each
        // line the width is what makes the layout break there.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The space a line was broken at stays on that line; it is not shown.
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (piece.endsWith(QLatin1Char(' '))) {
                piece.chop(1);
            }
            lines << piece;
        }
        layout.endLayout();
    }
    return lines;
}

MessageDialog::MessageDialog(QWidget* owner, const QString& title) : QDialog(owner) {
    setObjectName(QStringLiteral("message_dialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setStyleSheet(frame_style(objectName(), {theme::BG_SURFACE}));
    // setModal(true) makes the window application-modal, unlike the window-modal image options
    // dialog.
    setModal(true);
}

MessageDialog* MessageDialog::error(QWidget* owner, const QString& title, const QString& message) {
    auto* dialog = new MessageDialog(owner, title);
    auto* layout = new QVBoxLayout(dialog);
    // Only the error window has side margins. The confirmation window uses none, so its button row
    // frame spans the full width and brings its own margins.
    layout->setContentsMargins(MESSAGE_SIDE_GAP, 0, MESSAGE_SIDE_GAP, 0);
    layout->setSpacing(0);

    dialog->message_label = message_text(dialog, message, MESSAGE_WRAP_WIDTH);
    layout->addSpacing(MESSAGE_TOP_GAP);
    layout->addWidget(dialog->message_label, 0, Qt::AlignHCenter);
    layout->addSpacing(MESSAGE_BOTTOM_GAP);

    dialog->ok_button = dialog_button(dialog, QStringLiteral("OK"),
                                      QStringLiteral("message_ok_button"), theme::TEXT_PRIMARY);
    dialog->ok_button->setDefault(true);
    connect(dialog->ok_button, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(dialog->ok_button, 0, Qt::AlignHCenter);
    layout->addSpacing(BUTTON_BOTTOM_GAP);
    // The final stretch takes any extra height when the window is taller than its content, so the
    // content stays at the top.
    layout->addStretch(1);

    // The label's fixed height is the only part of the content that varies.
    dialog->_finish(owner, dialog->message_label->height());
    dialog->ok_button->setFocus();
    return dialog;
}

MessageDialog* MessageDialog::confirmation(QWidget* owner, const QString& title,
                                           const QString& question, const QString& confirm_text) {
    auto* dialog = new MessageDialog(owner, title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    dialog->message_label = message_text(dialog, question, MESSAGE_WRAP_WIDTH);
    layout->addSpacing(MESSAGE_TOP_GAP);
    layout->addWidget(dialog->message_label, 0, Qt::AlignHCenter);
    layout->addSpacing(MESSAGE_BOTTOM_GAP);

    auto* row = new QFrame(dialog);
    row->setObjectName(QStringLiteral("message_button_row"));
    row->setStyleSheet(frame_style(row->objectName(), {}));
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(BUTTON_ROW_SIDE_GAP, 0, BUTTON_ROW_SIDE_GAP, 0);
    row_layout->setSpacing(0);
    // The buttons are children of the row frame, not of the dialog, and they are placed by the
    // row's own layout.
    dialog->cancel_button =
        dialog_button(row, QStringLiteral("Cancel"), QStringLiteral("message_cancel_button"),
                      theme::TEXT_PRIMARY);
    dialog->confirm_button = dialog_button(
        row, confirm_text, QStringLiteral("message_confirm_button"), theme::TEXT_SECONDARY);
    row_layout->addWidget(dialog->cancel_button);
    row_layout->addStretch(1);
    row_layout->addWidget(dialog->confirm_button);
    // Enter answers with the harmless choice; the confirming button needs a deliberate press.
    dialog->cancel_button->setDefault(true);
    connect(dialog->cancel_button, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(dialog->confirm_button, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(row);
    layout->addSpacing(BUTTON_BOTTOM_GAP);
    layout->addStretch(1);

    dialog->_finish(owner, dialog->message_label->height());
    dialog->cancel_button->setFocus();
    return dialog;
}

void MessageDialog::_finish(QWidget* owner, int content_height) {
    // The window keeps its size whatever the user does; only a message too long for it
    // makes it taller, so that no line is cut off.
    const int needed = MESSAGE_TOP_GAP + content_height + MESSAGE_BOTTOM_GAP +
                       DIALOG_BUTTON_HEIGHT + BUTTON_BOTTOM_GAP;
    // The needed height is 28 + h + 22 + 36 + 20 = 106 + h. A label up to 44 px tall keeps the 150
    // px height; a label 60 px tall makes the window 166 px.
    setFixedSize(MESSAGE_DIALOG_WIDTH, std::max(MESSAGE_DIALOG_HEIGHT, needed));
    apply_window_icon(this);
    if (owner != nullptr) {
        const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        move(centred_over(area, size()));
    }
}

void StyledMessageDialogs::show_error(QWidget* owner, const QString& title,
                                      const QString& message) {
    // The owner may go away while the dialog's event loop runs, taking the dialog with it.
    QPointer<MessageDialog> dialog = MessageDialog::error(owner, title, message);
    // exec runs a nested event loop until the window closes, and the application's other events go
    // on being processed meanwhile.
    dialog->exec();
    // If the owner's destruction already took the dialog, data() is null and deleting null does
    // nothing.
    delete dialog.data();
}

bool StyledMessageDialogs::confirm(QWidget* owner, const QString& title, const QString& question,
                                   const QString& confirm_text) {
    QPointer<MessageDialog> dialog =
        MessageDialog::confirmation(owner, title, question, confirm_text);
    // The result is read before the dialog is deleted.
    const bool confirmed = dialog->exec() == QDialog::Accepted;
    delete dialog.data();
    return confirmed;
}

}  // namespace orvanta::ui
