#include "ui/components/prompt_text_box.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>

#include "ui/theme.h"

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

// UTF-16 to UTF-8 in one pass. The raw text keeps every character as typed (a no-break space
// stays one); only the document's own paragraph and line separators become line feeds. A lone
// surrogate becomes U+FFFD. Returns the number of bytes written to `out`.
std::size_t encode_lines_utf8(QStringView text, char* out) {
    char* o = out;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        // Runs of ASCII, four units at a time: the bulk of any prompt list.
        while (end - p >= 4) {
            std::uint64_t units;
            std::memcpy(&units, p, sizeof units);
            if ((units & 0xFF80FF80FF80FF80ULL) != 0) {
                break;
            }
            o[0] = static_cast<char>(p[0]);
            o[1] = static_cast<char>(p[1]);
            o[2] = static_cast<char>(p[2]);
            o[3] = static_cast<char>(p[3]);
            o += 4;
            p += 4;
        }
        if (p == end) {
            break;
        }
        char32_t c = *p++;
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            continue;
        }
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            *o++ = '\n';
            continue;
        }
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), *p++);
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        if (QChar::isSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        *o++ = static_cast<char>(0xE0 | (c >> 12));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return static_cast<std::size_t>(o - out);
}

QString text_area_style(const QString& object_name) {
    // Both looks take the focus border's room, the thinner border padding the difference, so
    // the text neither moves nor wraps anew when the focus comes or goes.
    const QString base =
        QStringLiteral(
            "QPlainTextEdit#%1 { background-color: %2; color: %3; "
            "border: 1px solid %4; border-radius: %5px; padding: %6px; "
            "selection-background-color: %7; selection-color: %8; }")
            .arg(object_name, QLatin1String(theme::BG_INPUT), QLatin1String(theme::TEXT_PRIMARY),
                 QLatin1String(theme::BORDER))
            .arg(theme::CORNER_RADIUS)
            .arg(TEXT_AREA_PADDING + FOCUS_BORDER_WIDTH - 1)
            .arg(QLatin1String(theme::ACCENT_PRESSED), QLatin1String(theme::TEXT_ON_ACCENT));
    const QString placeholder =
        QStringLiteral("QPlainTextEdit#%1[placeholder=\"true\"] { color: %2; }")
            .arg(object_name, QLatin1String(theme::TEXT_PLACEHOLDER));
    const QString focused =
        QStringLiteral(
            "QPlainTextEdit#%1[focused=\"true\"] { border: %2px solid %3; padding: %4px; }")
            .arg(object_name)
            .arg(FOCUS_BORDER_WIDTH)
            .arg(QLatin1String(theme::BORDER_FOCUS))
            .arg(TEXT_AREA_PADDING);
    return base + QLatin1Char(' ') + placeholder + QLatin1Char(' ') + focused;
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
    connect(_content, &QTextDocument::contentsChange, this,
            [this](int position, int /*removed*/, int added) { _count_change(position, added); });
}

PromptTextBox::~PromptTextBox() {
    // The documents outlive this class's members by a little, as children of the widget.
    _content->disconnect(this);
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

std::string_view PromptTextBox::content_utf8() const {
    const QString text = _content->toRawText();
    // Three bytes per UTF-16 unit is the most UTF-8 needs (a surrogate pair: four for two).
    const std::size_t needed = static_cast<std::size_t>(text.size()) * 3;
    if (needed > _utf8_capacity) {
        _utf8_capacity = std::max(needed, _utf8_capacity * 2);
        _utf8 = std::make_unique_for_overwrite<char[]>(_utf8_capacity);
    }
    const std::size_t length = encode_lines_utf8(text, _utf8.get());
    return {_utf8.get(), length};
}

void PromptTextBox::_count_change(int position, int added) {
    // Every paragraph an edit touched lies between the paragraph of its first changed
    // character and that of its last; those before are unchanged, and those after are
    // unchanged apart from where they stand. How many paragraphs the edit replaced follows
    // from how many the content gained or lost.
    QTextBlock first = _content->findBlock(position);
    QTextBlock last = _content->findBlock(position + added);
    if (!last.isValid()) {
        // A change that reaches the content's end counts its closing paragraph separator.
        last = _content->lastBlock();
    }
    const auto known = static_cast<std::ptrdiff_t>(_prompt_blocks.paragraph_count());
    std::ptrdiff_t first_index = first.isValid() ? first.blockNumber() : -1;
    const std::ptrdiff_t touched = last.blockNumber() - first_index + 1;
    std::ptrdiff_t replaced = touched - (_content->blockCount() - known);
    if (first_index < 0 || touched < 1 || replaced < 1 || first_index + replaced > known) {
        // Not a change this count can place: measured anew, whole.
        first = _content->begin();
        last = _content->lastBlock();
        first_index = 0;
        replaced = known;
    }
    _measured.clear();
    for (QTextBlock block = first;; block = block.next()) {
        const QString text = block.text();
        _measured.push_back(paragraph_shape(
            std::u16string_view(QStringView(text).utf16(), static_cast<std::size_t>(text.size()))));
        if (block == last) {
            break;
        }
    }
    _paragraphs_measured += _measured.size();
    _prompt_blocks.replace(static_cast<std::size_t>(first_index),
                           static_cast<std::size_t>(replaced), _measured);
}

void PromptTextBox::set_look(bool placeholder, bool focused) {
    if (_styled && _placeholder_look == placeholder && _focused_look == focused) {
        return;
    }
    if (!_styled) {
        setStyleSheet(text_area_style(objectName()));
        _styled = true;
    }
    _placeholder_look = placeholder;
    _focused_look = focused;
    // The looks are states of one style sheet: polishing this widget alone is far cheaper than
    // a new style sheet, which re-polishes the editor's children and relayouts a long text.
    setProperty("placeholder", placeholder);
    setProperty("focused", focused);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

QString PromptTextBox::text_color() const {
    return QString::fromLatin1(_placeholder_look ? theme::TEXT_PLACEHOLDER : theme::TEXT_PRIMARY);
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
