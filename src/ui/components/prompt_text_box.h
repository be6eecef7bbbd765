#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QPlainTextEdit>
#include <QPoint>
#include <QString>

#include "core/prompts/prompt_block_count.h"

class QTextDocument;

namespace orvanta::ui {

// The prompt editor's text area: a plain-text editor that reports its key, focus and mouse
// edits to its section, and that can show a placeholder text without touching the user's
// content or its undo history.
class PromptTextBox : public QPlainTextEdit {
    Q_OBJECT
  public:
    struct Hooks {
        // Before the editor's own handling; returning true suppresses it.
        std::function<bool(QKeyEvent*)> key_press;
        std::function<void(QKeyEvent*)> key_release;
        // Real focus changes only: a popup such as the context menu leaves the focus where
        // it is as far as the section is concerned.
        std::function<void()> focus_in;
        std::function<void()> focus_out;
        // A request for the context menu at a screen position.
        std::function<void(const QPoint&)> context_menu;
        // Around an edit made without a key: a drop, a middle-click paste, an input method.
        std::function<void()> before_edit;
        std::function<void()> after_edit;
    };

    explicit PromptTextBox(QWidget* parent);
    ~PromptTextBox() override;

    void set_hooks(Hooks hooks) { _hooks = std::move(hooks); }

    // The user's content. It stays the same document while a placeholder is shown.
    QTextDocument* content_document() const { return _content; }
    bool showing_placeholder() const { return document() == _placeholder; }
    // Shows `text` in place of the content. It lives in a document of its own that keeps no
    // undo history, so no undo step ever brings it back as content.
    void show_placeholder_text(const QString& text);
    void show_content();

    // The whole content (never the placeholder) as UTF-8, every line break as LF. The text is
    // read anew on every call into a buffer the editor keeps, so the view stays valid until the
    // next call only.
    std::string_view content_utf8() const;

    // The number of prompts in the content, as parse_prompts(content_utf8()) would find them.
    // It is kept up to date edit by edit (typing, pasting, undo, a new text), each edit
    // measuring only the paragraphs it touched, so reading it costs nothing.
    std::size_t content_prompt_count() const { return _prompt_blocks.count(); }
    // How many paragraphs of the content the count has measured so far: what the edits cost.
    std::size_t paragraphs_measured() const { return _paragraphs_measured; }

    // The placeholder's text colour or the ordinary one, and the focus border or the normal.
    void set_look(bool placeholder, bool focused);
    // The text colour in effect, as "#RRGGBB".
    QString text_color() const;
    bool has_focus_look() const { return _focused_look; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    void _show_document(QTextDocument* document);
    // The content changed at `position`, `added` characters now standing there.
    void _count_change(int position, int added);

    Hooks _hooks;
    QTextDocument* _content = nullptr;
    QTextDocument* _placeholder = nullptr;
    // Reused from keystroke to keystroke: a fresh megabyte per key would cost more than the
    // conversion itself.
    mutable std::unique_ptr<char[]> _utf8;
    mutable std::size_t _utf8_capacity = 0;
    // One shape per paragraph of the content, in the content's order.
    PromptBlockCount _prompt_blocks;
    std::vector<ParagraphShape> _measured;
    std::size_t _paragraphs_measured = 0;
    bool _styled = false;
    bool _placeholder_look = false;
    bool _focused_look = false;
};

}  // namespace orvanta::ui
