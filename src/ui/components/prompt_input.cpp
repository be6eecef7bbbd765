/*
 * Builds the prompt section: a header with the title, an elided price quote and a toolbar holding
 * the counter and the Import and Clear All buttons, then a framed PromptTextBox and a caption.
 * While the editor shows its placeholder, _placeholder_active is set, and every reader (text,
 * prompts, count, characters) answers as if empty. The text box reports keys, focus, context-menu
 * requests and edits through hooks. Most edit paths first clear the placeholder through
 * _prepare_for_edit and end with _notify_change, which refreshes the counter and calls the change
 * callback. Imports and the clear confirmation go through injected dialog services, falling back
 * to native file dialogs and the styled message dialogs when none are given.
 */
#include "ui/components/prompt_input.h"

#include <string_view>

#include <QAction>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/prompts/prompt_import.h"
#include "core/prompts/prompt_parser.h"
#include "core/text/unicode.h"
#include "platform/dialogs.h"
#include "ui/components/message_dialogs.h"
#include "ui/components/prompt_context_menu.h"
#include "ui/components/prompt_placeholder.h"
#include "ui/components/prompt_text_box.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

constexpr int IMPORT_BUTTON_WIDTH = 92;
constexpr int CLEAR_BUTTON_WIDTH = 82;
constexpr int TOOLBAR_BUTTON_HEIGHT = 28;
constexpr int TOOLBAR_BUTTON_GAP = 6;
constexpr int CAPTION_GAP = 6;
// Least room between the title and the quote beside it.
constexpr int QUOTE_GAP = 14;
// Room between the editor frame's outer edge and the text area.
constexpr int EDITOR_FRAME_PADDING = 3;

// The title's text also serves as the editor's accessible name.
const QString TITLE_TEXT = QStringLiteral("Paste your prompts");
const QString CAPTION_TEXT = QStringLiteral("Separate prompts with one blank line.");
const QString IMPORT_TITLE = QStringLiteral("Import prompts");
const QString IMPORT_FILTER = QStringLiteral("Text files (*.txt)");
const QString IMPORT_FAILED_TITLE = QStringLiteral("Import failed");
const QString NO_PROMPTS_TEXT = QStringLiteral("No prompts found.");

// A frame with its object name and an empty-style rule: it exists only to hold a layout.
QFrame* transparent_frame(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(frame_style(name, {}));
    return frame;
}

// A one-line label that shows as much of its text as its width allows, ending in "…" when
// cut. It asks for no width of its own, so a long text never widens its row.
class ElidedLabel : public QLabel {
  public:
    // Ignored horizontally, so a layout may shrink it down to no width; Preferred vertically, so
    // it keeps its font's height.
    explicit ElidedLabel(QWidget* parent) : QLabel(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

  protected:
    // This replaces QLabel's own painting: the text is elided to the contents width on every
    // paint, so a resize moves the cut without a new setText. The label's alignment, palette,
    // enabled state and foreground role are kept.
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                              shown, foregroundRole());
    }
};

QPushButton* toolbar_button(QWidget* parent, const QString& text, const QString& name, int width) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFont(make_font(theme::FONT_CAPTION));
    button->setFixedSize(width, TOOLBAR_BUTTON_HEIGHT);
    button->setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a click leaves the keyboard focus in the editor.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(
        button_style(name, {theme::BG_ELEVATED, theme::HOVER_ELEVATED, theme::TEXT_SECONDARY,
                            theme::BORDER, 1, theme::CORNER_RADIUS_BUTTON}) +
        QLatin1Char(' ') + button_focus_style(name));
    return button;
}

// Keys that type nothing on their own. A press of one of them leaves the placeholder in place.
bool is_modifier_key(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
    }
}

// On Windows, the wide string keeps the UTF-16 name as it is.
std::filesystem::path to_path(const QString& text) {
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    // The bytes the file system knows the name by, whatever their encoding.
    const QByteArray name = QFile::encodeName(text);
    return std::filesystem::path(std::string(name.constData(), name.size()));
#endif
}

}  // namespace

PromptInputSection::PromptInputSection(QWidget* master, ChangeCallback on_change,
                                       ClearCallback on_clear, StatusCallback on_status,
                                       std::shared_ptr<platform::FileDialogs> file_dialogs,
                                       std::shared_ptr<platform::MessageDialogs> message_dialogs)
    : QFrame(master),
      _on_change(std::move(on_change)),
      _on_clear(std::move(on_clear)),
      _on_status(std::move(on_status)),
      _file_dialogs(file_dialogs ? std::move(file_dialogs)
                                 : std::make_shared<platform::NativeFileDialogs>()),
      _message_dialogs(message_dialogs ? std::move(message_dialogs)
                                       : std::make_shared<StyledMessageDialogs>()) {
    setObjectName(QStringLiteral("prompt_input"));
    setStyleSheet(frame_style(objectName(), {}));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _build_header();
    layout->addWidget(header);
    layout->addSpacing(theme::PROMPT_HEADER_EDITOR_GAP);

    _build_editor();
    // Counts each contentsChange of the content document.
    connect(textbox->content_document(), &QTextDocument::contentsChange, this,
            [this] { ++_content_edits; });
    layout->addWidget(editor_frame, 1);
    layout->addSpacing(CAPTION_GAP);

    caption_label = new QLabel(CAPTION_TEXT, this);
    caption_label->setObjectName(QStringLiteral("prompt_caption_label"));
    caption_label->setAccessibleName(CAPTION_TEXT);
    caption_label->setFont(make_font(theme::FONT_CAPTION));
    caption_label->setStyleSheet(label_style(theme::TEXT_MUTED));
    caption_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(caption_label, 0, Qt::AlignLeft);

    // The title's buddy is the editor, so the title's mnemonic moves the focus into it.
    label->setBuddy(textbox);
    // Tab goes from the editor to Import and then to Clear All; the toolbar buttons take the focus
    // only by Tab.
    setTabOrder(textbox, import_button);
    setTabOrder(import_button, clear_button);

    // The hooks are installed last, so any hook that fires finds the menu, the placeholder state
    // and the counter already in place.
    _build_context_menu();
    _placeholder_active = true;
    // false: building the section calls no change callback.
    _show_placeholder(false);
    set_prompt_count(0);
    _install_bindings();
}

void PromptInputSection::_build_header() {
    header = transparent_frame(this, QStringLiteral("prompt_header"));
    auto* header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(0, 0, 0, 0);
    header_layout->setSpacing(0);

    label = new QLabel(TITLE_TEXT, header);
    label->setObjectName(QStringLiteral("prompt_title_label"));
    label->setAccessibleName(TITLE_TEXT);
    label->setFont(make_font(theme::FONT_SECTION));
    label->setStyleSheet(label_style(theme::TEXT_PRIMARY));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The quote shares the title's line, in the room right of the title: the toolbar below has
    // little to spare beside its buttons. Its text is smaller than the title's, so the line
    // keeps the title's height and nothing below moves.
    quote_label = new ElidedLabel(header);
    quote_label->setObjectName(QStringLiteral("prompt_quote_label"));
    quote_label->setFont(make_font(theme::FONT_COUNTER));
    quote_label->setStyleSheet(label_style(theme::TEXT_SECONDARY));
    // Right-aligned, so the quote sits at the far end of the title's line.
    quote_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    quote_label->setTextFormat(Qt::PlainText);
    quote_label->setAccessibleDescription(QStringLiteral("Price quote"));
    auto* title_row = new QHBoxLayout();
    title_row->setContentsMargins(0, 0, 0, 0);
    title_row->setSpacing(0);
    title_row->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    title_row->addSpacing(QUOTE_GAP);
    // Stretch 1 gives the quote all the width left after the title and the gap; too little width
    // elides it instead of widening the row.
    title_row->addWidget(quote_label, 1);
    header_layout->addLayout(title_row);
    header_layout->addSpacing(theme::PROMPT_HEADER_TITLE_GAP);

    toolbar = transparent_frame(header, QStringLiteral("prompt_toolbar"));
    toolbar->setFixedHeight(theme::PROMPT_TOOLBAR_HEIGHT);
    header_layout->addWidget(toolbar);
    auto* toolbar_layout = new QHBoxLayout(toolbar);
    toolbar_layout->setContentsMargins(0, 0, 0, 0);
    toolbar_layout->setSpacing(0);

    counter_label = new QLabel(toolbar);
    counter_label->setObjectName(QStringLiteral("prompt_counter_label"));
    counter_label->setFont(make_font(theme::FONT_COUNTER));
    counter_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    counter_label->setAccessibleDescription(QStringLiteral("Prompt count"));
    toolbar_layout->addWidget(counter_label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch pushes both buttons to the right, with the counter on the left.
    toolbar_layout->addStretch(1);

    import_button = toolbar_button(toolbar, QStringLiteral("Import .txt"),
                                   QStringLiteral("prompt_import_button"), IMPORT_BUTTON_WIDTH);
    toolbar_layout->addWidget(import_button, 0, Qt::AlignRight | Qt::AlignVCenter);
    toolbar_layout->addSpacing(TOOLBAR_BUTTON_GAP);
    clear_button = toolbar_button(toolbar, QStringLiteral("Clear All"),
                                  QStringLiteral("prompt_clear_button"), CLEAR_BUTTON_WIDTH);
    toolbar_layout->addWidget(clear_button, 0, Qt::AlignRight | Qt::AlignVCenter);

    connect(import_button, &QPushButton::clicked, this, [this] { _on_import_click(); });
    connect(clear_button, &QPushButton::clicked, this, [this] { _on_clear_all_click(); });
}

void PromptInputSection::_build_editor() {
    editor_frame = new QFrame(this);
    editor_frame->setObjectName(QStringLiteral("prompt_editor_frame"));
    // The dynamic "focused" property selects between the two rules of the style sheet below, and
    // it starts as unfocused.
    editor_frame->setProperty("focused", false);
    editor_frame->setStyleSheet(
        frame_style(editor_frame->objectName(),
                    {theme::BG_SURFACE, theme::CORNER_RADIUS_LARGE, 1, theme::BORDER_SUBTLE}) +
        QLatin1Char(' ') +
        frame_style(editor_frame->objectName() + QStringLiteral("[focused=\"true\"]"),
                    {theme::BG_SURFACE, theme::CORNER_RADIUS_LARGE, 1, theme::BORDER_FOCUS}));
    // With EDITOR_FRAME_PADDING at 3, margins of 2 plus the 1 px border put the text area 3 px in
    // from the frame's outer edge.
    auto* frame_layout = new QGridLayout(editor_frame);
    // The frame's 1 px border lies inside its contents margins; the padding counts from the
    // frame's outer edge.
    frame_layout->setContentsMargins(EDITOR_FRAME_PADDING - 1, EDITOR_FRAME_PADDING - 1,
                                     EDITOR_FRAME_PADDING - 1, EDITOR_FRAME_PADDING - 1);
    frame_layout->setSpacing(0);

    textbox = new PromptTextBox(editor_frame);
    textbox->setObjectName(QStringLiteral("prompt_textbox"));
    textbox->setAccessibleName(TITLE_TEXT);
    textbox->setFont(make_font(theme::FONT_PROMPT));
    frame_layout->addWidget(textbox, 0, 0);
}

void PromptInputSection::_build_context_menu() {
    // The entries are connected to the same handlers the keyboard shortcuts in _on_key_press call.
    const PromptContextMenu menu = make_prompt_context_menu(this);
    context_menu = menu.menu;
    undo_action = menu.undo;
    cut_action = menu.cut;
    copy_action = menu.copy;
    paste_action = menu.paste;
    delete_action = menu.delete_selection;
    select_all_action = menu.select_all;

    connect(undo_action, &QAction::triggered, this, [this] { _undo(); });
    connect(cut_action, &QAction::triggered, this, [this] { _cut(); });
    connect(copy_action, &QAction::triggered, this, [this] { _copy(); });
    connect(paste_action, &QAction::triggered, this, [this] { _paste(); });
    connect(delete_action, &QAction::triggered, this, [this] { _delete_selection(); });
    connect(select_all_action, &QAction::triggered, this, [this] { _select_all(); });
}

void PromptInputSection::_install_bindings() {
    PromptTextBox::Hooks hooks;
    // The hook returns _on_key_press's answer: true for the shortcuts and plain Delete, which the
    // section handles itself.
    hooks.key_press = [this](QKeyEvent* event) { return _on_key_press(event); };
    hooks.key_release = [this](QKeyEvent*) { _on_key_release(); };
    hooks.focus_in = [this] { _on_focus_in(); };
    hooks.focus_out = [this] { _on_focus_out(); };
    hooks.context_menu = [this](const QPoint& position) { _show_context_menu(position); };
    hooks.before_edit = [this] { _prepare_for_edit(); };
    hooks.after_edit = [this] { _notify_change(); };
    textbox->set_hooks(std::move(hooks));
}

// ---- Reading and counting ---------------------------------------------------------------

QString PromptInputSection::get_prompts_text() const {
    // While the placeholder shows, nothing has been typed, so the answer is empty.
    if (_placeholder_active) {
        return {};
    }
    // unicode::trim works on UTF-8 and returns a view, so the QString is built from the view's
    // pointer and explicit length.
    const std::string_view trimmed = unicode::trim(textbox->content_utf8());
    return QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
}

std::vector<std::string> PromptInputSection::get_prompts() const {
    if (_placeholder_active) {
        return {};
    }
    // The untrimmed UTF-8 content goes to parse_prompts, which splits it into prompts.
    return parse_prompts(textbox->content_utf8());
}

int PromptInputSection::prompt_count() const {
    // The count the text box keeps edit by edit; 0 while the placeholder shows.
    return _placeholder_active ? 0 : static_cast<int>(textbox->content_prompt_count());
}

void PromptInputSection::set_prompts_text(const QString& text) {
    // Cleared first, so the new text goes into the content document and not over the placeholder.
    _clear_placeholder();
    // One edit block: the replaced content comes back with a single undo step.
    QTextCursor cursor(textbox->content_document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    // The cursor goes back to the start, so the view shows the first prompt rather than the end of
    // the inserted text.
    textbox->moveCursor(QTextCursor::Start);
    textbox->ensureCursorVisible();
    _notify_change();
}

void PromptInputSection::set_prompt_count(int count) {
    // The text is rewritten only when the count changes; _shown_count remembers the last count
    // written.
    if (count != _shown_count) {
        const QString text = QString::fromStdString(format_prompt_count(count));
        counter_label->setText(text);
        counter_label->setAccessibleName(text);
        _shown_count = count;
    }
    // The colours are compared by pointer, which works because the same theme constant is passed
    // each time.
    const char* color = count > 0 ? theme::TEXT_ACCENT : theme::TEXT_MUTED;
    // Re-styling costs far more than a keystroke should; only a new colour is applied.
    if (color != _counter_color) {
        counter_label->setStyleSheet(label_style(color));
        _counter_color = color;
    }
}

void PromptInputSection::set_quote_text(const QString& text) {
    // Unchanged text returns early, so a repeated quote does not reset the label's text,
    // accessible name or tooltip.
    if (text == quote_label->text()) {
        return;
    }
    quote_label->setText(text);
    quote_label->setAccessibleName(text);
    quote_label->setToolTip(text);
}

int PromptInputSection::content_characters() const {
    // QTextDocument's characterCount includes the final paragraph separator, so an empty editor
    // without the placeholder counts 1.
    return _placeholder_active ? 0 : textbox->content_document()->characterCount();
}

void PromptInputSection::_notify_change() {
    // Runs on every key release: the count kept edit by edit, never a read of the whole text.
    const int count = prompt_count();
    // The counter and the callback get the same count, so the callback sees the number that is
    // shown.
    set_prompt_count(count);
    if (_on_change) {
        _on_change(count);
    }
}

// ---- Placeholder ------------------------------------------------------------------------

void PromptInputSection::_show_placeholder(bool notify) {
    // The state is set before show_placeholder, so _apply_editor_look styles the editor as a
    // placeholder.
    _placeholder_active = true;
    show_placeholder(*textbox);
    _apply_editor_look();
    // Only the focus-out path asks for notification here; the constructor and Clear All pass
    // false.
    if (notify) {
        _notify_change();
    }
}

void PromptInputSection::_clear_placeholder() {
    // Returns early once the placeholder is gone, so every edit path may call this freely.
    if (!_placeholder_active) {
        return;
    }
    _placeholder_active = false;
    // The content behind the placeholder is empty already; showing it removes the
    // placeholder without an undo step.
    textbox->show_content();
    _apply_editor_look();
}

void PromptInputSection::_prepare_for_edit() {
    _clear_placeholder();
}

// While the placeholder shows, prompt_count is 0, so the editor counts as blank then too.
bool PromptInputSection::_content_is_blank() const {
    // Text with no prompt is white space only.
    return prompt_count() == 0;
}

void PromptInputSection::_apply_editor_look() {
    textbox->set_look(_placeholder_active, _editor_focused);
    // The frame is re-polished only when the focus state actually changes, because an attribute
    // selector is re-evaluated only after unpolish and polish.
    if (editor_frame->property("focused").toBool() != _editor_focused) {
        // One style sheet holds both borders; re-polishing the frame alone leaves the editor
        // inside it untouched.
        editor_frame->setProperty("focused", _editor_focused);
        editor_frame->style()->unpolish(editor_frame);
        editor_frame->style()->polish(editor_frame);
        editor_frame->update();
    }
}

// ---- Events of the editor ---------------------------------------------------------------

bool PromptInputSection::_on_key_press(QKeyEvent* event) {
    // The keypad modifier is dropped, so Ctrl with a keypad key counts like the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Shift and Caps Lock change the letter's case, not the shortcut.
    if ((modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier) {
        // Matches Ctrl and Ctrl+Shift: Ctrl+Shift+V pastes, but Ctrl+Alt+V leaves Ctrl|Alt after
        // Shift is removed and so goes on to the text box.
        switch (event->key()) {
            case Qt::Key_A:
                _select_all();
                return true;
            case Qt::Key_C:
                _copy();
                return true;
            case Qt::Key_X:
                _cut();
                return true;
            case Qt::Key_V:
                _paste();
                return true;
            default:
                break;
        }
    }
    // Only plain Delete is handled here; Shift+Delete and other combinations fall through to the
    // text box.
    if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        _delete_event();
        return true;
    }
    // A key typed into a visible placeholder replaces it and stays.
    if (!is_modifier_key(event->key())) {
        _prepare_for_edit();
    }
    // false: the text box handles the key itself.
    return false;
}

void PromptInputSection::_on_key_release() {
    // A release also clears the placeholder, so a key whose press went elsewhere still leaves the
    // editor in edit mode before the count refresh.
    _prepare_for_edit();
    _notify_change();
}

void PromptInputSection::_on_focus_in() {
    _editor_focused = true;
    // Focusing clears the placeholder, so a focused editor never shows it.
    _clear_placeholder();
    _apply_editor_look();
}

void PromptInputSection::_on_focus_out() {
    _editor_focused = false;
    // Text of white space only counts as blank: the placeholder comes back, and the callback is
    // told 0 prompts.
    if (_content_is_blank()) {
        _show_placeholder(true);
        return;
    }
    _apply_editor_look();
    _notify_change();
}

void PromptInputSection::_show_context_menu(const QPoint& screen_position) {
    // popup opens the menu at the screen position and returns without waiting for a choice.
    context_menu->popup(screen_position);
}

// ---- Edit actions -----------------------------------------------------------------------

void PromptInputSection::_undo() {
    _prepare_for_edit();
    textbox->undo();
    _notify_change();
}

void PromptInputSection::_cut() {
    _prepare_for_edit();
    // Cut runs only with a selection, but the count is refreshed either way.
    if (textbox->textCursor().hasSelection()) {
        textbox->cut();
    }
    _notify_change();
}

void PromptInputSection::_copy() {
    // While the placeholder shows, there is no content to copy, and the clipboard keeps what it
    // held.
    if (_placeholder_active) {
        return;
    }
    textbox->copy();
}

void PromptInputSection::_paste() {
    _prepare_for_edit();
    textbox->paste();
    _notify_change();
}

void PromptInputSection::_delete_selection() {
    _prepare_for_edit();
    QTextCursor cursor = textbox->textCursor();
    // Without a selection, nothing changes and no change is reported.
    if (!cursor.hasSelection()) {
        return;
    }
    cursor.removeSelectedText();
    textbox->setTextCursor(cursor);
    _notify_change();
}

void PromptInputSection::_delete_event() {
    _prepare_for_edit();
    QTextCursor cursor = textbox->textCursor();
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
    } else if (!cursor.atEnd()) {
        cursor.deleteChar();
    }
    // The widget's cursor takes the edited cursor's position, and the view scrolls so the cursor
    // stays in sight.
    textbox->setTextCursor(cursor);
    textbox->ensureCursorVisible();
    _notify_change();
}

void PromptInputSection::_select_all() {
    // Cleared first, so Select All selects the content and never the placeholder's text.
    _prepare_for_edit();
    // Selects from the start and leaves the cursor at the end.
    textbox->selectAll();
    textbox->ensureCursorVisible();
}

// ---- Toolbar ----------------------------------------------------------------------------

void PromptInputSection::_on_import_click() {
    // The file dialog is parented to the top-level window; an empty result means the user
    // cancelled.
    const QString chosen = _file_dialogs->choose_open_file(window(), IMPORT_TITLE, IMPORT_FILTER);
    if (chosen.isEmpty()) {
        return;
    }
    const PromptFileImport result = import_prompt_file(to_path(chosen));
    switch (result.outcome) {
        case PromptFileImport::Outcome::unreadable:
            // An unreadable file gets an error window with the message from import_prompt_file;
            // the editor keeps its text.
            _show_error_dialog(QStringLiteral("Could not open file:\n") +
                               QString::fromStdString(result.error));
            return;
        case PromptFileImport::Outcome::no_prompts:
            // A readable file without prompts changes nothing in the editor and only reports to
            // the status callback, if there is one.
            if (_on_status) {
                _on_status(NO_PROMPTS_TEXT);
            }
            return;
        case PromptFileImport::Outcome::loaded:
            // Loading goes through set_prompts_text, so the imported prompts replace the old text
            // in one undo step and are counted.
            set_prompts_text(QString::fromStdString(format_prompts_for_editor(result.prompts)));
            return;
    }
}

void PromptInputSection::_on_clear_all_click() {
    // A blank editor returns early, so there is nothing to confirm and no dialog appears.
    if (_content_is_blank()) {
        return;
    }
    if (!_confirm_clear()) {
        return;
    }
    _clear_all();
}

void PromptInputSection::_clear_all() {
    // The placeholder comes back without a change notification, and the counter is zeroed
    // directly; the clear callback below reports the change.
    _show_placeholder(false);
    set_prompt_count(0);
    const bool had_focus = textbox->hasFocus();
    // The focus returns to the editor after the confirmation window closes.
    textbox->setFocus(Qt::OtherFocusReason);
    // An editor that has the focus already gets no new focus-in; its rule applies now, so
    // the placeholder never stands in a focused editor.
    if (had_focus) {
        _on_focus_in();
    }
    // When a clear callback is set, it takes the place of the change notification rather than
    // adding to it.
    if (_on_clear) {
        _on_clear();
    } else {
        _notify_change();
    }
}

bool PromptInputSection::_confirm_clear() {
    // True only when the confirming "Clear" button is chosen; with the styled dialogs, Enter
    // answers Cancel.
    return _message_dialogs->confirm(this, QStringLiteral("Clear prompts"),
                                     QStringLiteral("Remove all prompts?"),
                                     QStringLiteral("Clear"));
}

void PromptInputSection::_show_error_dialog(const QString& message) {
    // Every error shown from this section carries the import failure title, since imports are its
    // only source of errors.
    _message_dialogs->show_error(this, IMPORT_FAILED_TITLE, message);
}

}  // namespace orvanta::ui
