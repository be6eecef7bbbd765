/*
 * Empties the editor's content through a cursor edit, which Undo can reverse, then switches the
 * view to the separate placeholder document.
 */
#include "ui/components/prompt_placeholder.h"

#include <QTextCursor>
#include <QTextDocument>

#include "ui/components/prompt_text_box.h"

namespace orvanta::ui {

void show_placeholder(PromptTextBox& textbox) {
    QTextDocument* content = textbox.content_document();
    // An empty content document is left as it is.
    if (!content->isEmpty()) {
        QTextCursor cursor(content);
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
    }
    textbox.show_placeholder_text(PLACEHOLDER);
}

}  // namespace orvanta::ui
