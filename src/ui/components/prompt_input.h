#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFrame>
#include <QString>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;

namespace orvanta::platform {
class FileDialogs;
class MessageDialogs;
}  // namespace orvanta::platform

namespace orvanta::ui {

class PromptTextBox;

// The left half of the window: the editor where the user pastes, types, imports and clears
// the prompts of a batch, with a live prompt counter (and the price quote the window puts
// beside the title). It keeps no prompt list of its own: the prompts are whatever the
// editor's text holds at the moment of asking.
class PromptInputSection : public QFrame {
    Q_OBJECT
  public:
    using ChangeCallback = std::function<void(int)>;
    using ClearCallback = std::function<void()>;
    using StatusCallback = std::function<void(const QString&)>;

    // Null dialogs: the native open-file dialog and the application's own message windows.
    explicit PromptInputSection(
        QWidget* master, ChangeCallback on_change = {}, ClearCallback on_clear = {},
        StatusCallback on_status = {},
        std::shared_ptr<platform::FileDialogs> file_dialogs = nullptr,
        std::shared_ptr<platform::MessageDialogs> message_dialogs = nullptr);

    // Empty while the placeholder shows; otherwise the whole text, trimmed at both ends.
    QString get_prompts_text() const;
    // The prompts in the editor now, in order.
    std::vector<std::string> get_prompts() const;
    // How many prompts get_prompts() would return, without reading the text.
    int prompt_count() const;
    // Grows with every change of the content (typing, pasting, undo, a new text), never with
    // the placeholder or the cursor: while it stays the same, so do the prompts.
    quint64 content_edits() const { return _content_edits; }
    // Replaces the whole content (it stays one undo step) and runs the change notification.
    void set_prompts_text(const QString& text);
    // The counter's text and colour only; no callback.
    void set_prompt_count(int count);
    // The price quote shown right of the title; empty shows none.
    void set_quote_text(const QString& text);
    // The content's length in characters (line breaks included), without reading the text.
    int content_characters() const;

    bool placeholder_active() const { return _placeholder_active; }
    // The counter's colour now, as "#RRGGBB".
    QString counter_color() const { return QString::fromLatin1(_counter_color); }

    QFrame* header = nullptr;
    QLabel* label = nullptr;
    QFrame* toolbar = nullptr;
    QLabel* counter_label = nullptr;
    // What the prompts would cost as the window's choices stand, right of the title. It takes
    // the room the title leaves, never more: a long quote is cut short with "…" (its whole text
    // stays the label's text and tooltip).
    QLabel* quote_label = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* clear_button = nullptr;
    QFrame* editor_frame = nullptr;
    PromptTextBox* textbox = nullptr;
    QLabel* caption_label = nullptr;
    QMenu* context_menu = nullptr;
    // The menu's entries in order: Undo, Cut, Copy, Paste, Delete, Select All.
    QAction* undo_action = nullptr;
    QAction* cut_action = nullptr;
    QAction* copy_action = nullptr;
    QAction* paste_action = nullptr;
    QAction* delete_action = nullptr;
    QAction* select_all_action = nullptr;

  private:
    void _build_header();
    void _build_editor();
    void _build_context_menu();
    void _install_bindings();

    // Placeholder.
    void _show_placeholder(bool notify = true);
    void _clear_placeholder();
    void _prepare_for_edit();
    bool _content_is_blank() const;

    // Notification.
    void _notify_change();

    // Events of the editor.
    bool _on_key_press(QKeyEvent* event);
    void _on_key_release();
    void _on_focus_in();
    void _on_focus_out();
    void _show_context_menu(const QPoint& screen_position);
    void _apply_editor_look();

    // Edit actions.
    void _undo();
    void _cut();
    void _copy();
    void _paste();
    void _delete_selection();
    void _delete_event();
    void _select_all();

    // Toolbar.
    void _on_import_click();
    void _on_clear_all_click();
    void _clear_all();
    bool _confirm_clear();
    void _show_error_dialog(const QString& message);

    ChangeCallback _on_change;
    ClearCallback _on_clear;
    StatusCallback _on_status;
    std::shared_ptr<platform::FileDialogs> _file_dialogs;
    std::shared_ptr<platform::MessageDialogs> _message_dialogs;
    bool _placeholder_active = true;
    bool _editor_focused = false;
    int _shown_count = -1;
    quint64 _content_edits = 0;
    const char* _counter_color = nullptr;
};

}  // namespace orvanta::ui
