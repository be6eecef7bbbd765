#include "ui/components/prompt_text_box.h"

#include <algorithm>
#include <cstring>

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>

#include "theme.h"

namespace orvanta::ui {

namespace {

// Room inside the border, beyond the document's own margin, so that no text reaches into
// the rounded corners.
constexpr int TEXT_AREA_PADDING = 4;
constexpr int FOCUS_BORDER_WIDTH = 2;

QTextDocument* make_plain_document(QObject* owner) {
    auto* document = new QTextDocument(owner);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    return document;
}

QString text_area_style(const QString& object_name, const char* text_color, bool focused) {
    const int border = focused ? FOCUS_BORDER_WIDTH : 1;
    // Both looks take the focus border's room, the thinner border padding the difference, so
    // the text neither moves nor wraps anew when the focus comes or goes.
    const int padding = TEXT_AREA_PADDING + FOCUS_BORDER_WIDTH - border;
    return QStringLiteral(
               "QPlainTextEdit#%1 { background-color: %2; color: %3; border: %4px solid %5; "
               "border-radius: %6px; padding: %7px; selection-background-color: %8; "
               "selection-color: %9; }")
        .arg(object_name, QLatin1String(theme::BG_INPUT), QLatin1String(text_color))
        .arg(border)
        .arg(QLatin1String(focused ? theme::BORDER_FOCUS : theme::BORDER))
        .arg(theme::CORNER_RADIUS)
        .arg(padding)
        .arg(QLatin1String(theme::ACCENT_PRESSED), QLatin1String(theme::TEXT_ON_ACCENT));
}

}  // namespace

PromptTextBox::PromptTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines break between words; a word wider than the whole line breaks where it must.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Both documents belong to the editor, so neither outlives the view that shows it.
    _content = make_plain_document(this);
    _placeholder = make_plain_document(this);
    _placeholder->setUndoRedoEnabled(false);
    _show_document(_content);
}

void PromptTextBox::show_placeholder_text(const QString& text) {
    if (_placeholder->toPlainText() != text) {
        _placeholder->setPlainText(text);
    }
    _show_document(_placeholder);
}

void PromptTextBox::show_content() {
    _show_document(_content);
}

void PromptTextBox::_show_document(QTextDocument* document) {
    if (QPlainTextEdit::document() == document) {
        return;
    }
    // The editor gives its font only to the document it shows at the time of a change.
    document->setDefaultFont(font());
    setDocument(document);
}

QByteArray PromptTextBox::content_utf8() const {
    // The raw text keeps every character as typed (a no-break space stays one); only the
    // document's own paragraph and line separators become line feeds.
    QString text = _content->toRawText();
    QChar* begin = text.data();
    std::replace_if(
        begin, begin + text.size(),
        [](QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; },
        QChar(u'\n'));
    return text.toUtf8();
}

void PromptTextBox::set_look(const char* text_color, bool focused) {
    if (_text_color != nullptr && std::strcmp(_text_color, text_color) == 0 &&
        _focused_look == focused) {
        return;
    }
    _text_color = text_color;
    _focused_look = focused;
    setStyleSheet(text_area_style(objectName(), text_color, focused));
}

void PromptTextBox::keyPressEvent(QKeyEvent* event) {
    if (_hooks.key_press && _hooks.key_press(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PromptTextBox::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    if (_hooks.key_release) {
        _hooks.key_release(event);
    }
}

void PromptTextBox::focusInEvent(QFocusEvent* event) {
    if (event->reason() != Qt::PopupFocusReason && _hooks.focus_in) {
        _hooks.focus_in();
    }
    QPlainTextEdit::focusInEvent(event);
}

void PromptTextBox::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && _hooks.focus_out) {
        _hooks.focus_out();
    }
}

void PromptTextBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The menu opens on the press itself; the editor neither moves the cursor nor
        // changes the selection for it.
        event->accept();
        if (_hooks.context_menu) {
            _hooks.context_menu(event->globalPosition().toPoint());
        }
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void PromptTextBox::mouseReleaseEvent(QMouseEvent* event) {
    // A middle click pastes the primary selection on desktops that have one.
    const bool may_paste = event->button() == Qt::MiddleButton && !isReadOnly();
    if (may_paste && _hooks.before_edit) {
        _hooks.before_edit();
    }
    QPlainTextEdit::mouseReleaseEvent(event);
    if (may_paste && _hooks.after_edit) {
        _hooks.after_edit();
    }
}

void PromptTextBox::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A mouse request was served on the button press already.
    if (event->reason() == QContextMenuEvent::Mouse || !_hooks.context_menu) {
        return;
    }
    _hooks.context_menu(viewport()->mapToGlobal(cursorRect().bottomLeft()));
}

void PromptTextBox::dropEvent(QDropEvent* event) {
    if (_hooks.before_edit) {
        _hooks.before_edit();
    }
    QPlainTextEdit::dropEvent(event);
    if (_hooks.after_edit) {
        _hooks.after_edit();
    }
}

void PromptTextBox::inputMethodEvent(QInputMethodEvent* event) {
    const bool commits = !event->commitString().isEmpty();
    if ((commits || !event->preeditString().isEmpty()) && _hooks.before_edit) {
        _hooks.before_edit();
    }
    QPlainTextEdit::inputMethodEvent(event);
    if (commits && _hooks.after_edit) {
        _hooks.after_edit();
    }
}

}  // namespace orvanta::ui
