/*
 * Creates the prompt editor's edit menu as a QMenu child of the given widget. It returns the menu
 * together with pointers to its six actions, each with an object name so it can be found by name.
 * Nothing is connected here.
 */
#include "ui/components/prompt_context_menu.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace orvanta::ui {

namespace {

// addAction appends, so the order of the calls below is the order of the menu.
QAction* menu_entry(QMenu* menu, const QString& text, const QString& name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

}  // namespace

PromptContextMenu make_prompt_context_menu(QWidget* parent) {
    PromptContextMenu entries;
    QMenu* menu = new QMenu(parent);
    entries.menu = menu;
    menu->setObjectName(QStringLiteral("prompt_context_menu"));
    menu->setAccessibleName(QStringLiteral("Edit"));
    entries.undo = menu_entry(menu, QStringLiteral("Undo"), QStringLiteral("undo_action"));
    menu->addSeparator();
    entries.cut = menu_entry(menu, QStringLiteral("Cut"), QStringLiteral("cut_action"));
    entries.copy = menu_entry(menu, QStringLiteral("Copy"), QStringLiteral("copy_action"));
    entries.paste = menu_entry(menu, QStringLiteral("Paste"), QStringLiteral("paste_action"));
    entries.delete_selection =
        menu_entry(menu, QStringLiteral("Delete"), QStringLiteral("delete_action"));
    menu->addSeparator();
    entries.select_all =
        menu_entry(menu, QStringLiteral("Select All"), QStringLiteral("select_all_action"));
    // The struct holds only pointers: the actions belong to the menu, and the menu belongs to
    // `parent`.
    return entries;
}

}  // namespace orvanta::ui
