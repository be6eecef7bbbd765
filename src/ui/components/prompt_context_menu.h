#pragma once

// The prompt editor's edit menu, opened by a right click or the menu key. It only holds the
// entries: the editor's section connects them to the same edits its keyboard shortcuts run.

class QAction;
class QMenu;
class QWidget;

namespace orvanta::ui {

struct PromptContextMenu {
    QMenu* menu = nullptr;
    // The entries in order.
    QAction* undo = nullptr;
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* delete_selection = nullptr;
    QAction* select_all = nullptr;
};

// The menu as a child of `parent`, a separator after Undo and another before Select All.
PromptContextMenu make_prompt_context_menu(QWidget* parent);

}  // namespace orvanta::ui
