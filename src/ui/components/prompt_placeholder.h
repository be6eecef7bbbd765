#pragma once

// The hint that stands in the empty prompt editor. The editor shows it in a document of its own,
// so it never becomes content and no undo step ever brings it back.

#include <QString>

namespace orvanta::ui {

class PromptTextBox;

// Stands in the empty editor.
inline const QString PLACEHOLDER =
    QStringLiteral("Paste all your prompts here.\n\nSeparate each prompt with one blank line.");

// Shows the hint in place of the content. Content still there is removed first as an ordinary
// edit, so Undo brings back what "Clear All" took away.
void show_placeholder(PromptTextBox& textbox);

}  // namespace orvanta::ui
