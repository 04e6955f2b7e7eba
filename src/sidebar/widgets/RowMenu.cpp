// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/widgets/RowMenu.h"

#include <QAction>
#include <QMenu>

// Walks the items in order and recurses into submenus with the same `afterRun`, so a choice at any
// depth ends in the same callback. An action's enabled state is read here once; a later change of
// the item does not reach the menu.
void RowMenu::fill(QMenu* menu, const QList<SidebarMenuItem>& items, const std::function<void()>& afterRun)
{
    for (const SidebarMenuItem& item : items) {
        switch (item.kind) {
        case SidebarMenuItem::Kind::separator:
            menu->addSeparator();
            break;
        case SidebarMenuItem::Kind::submenu: {
            QMenu* sub = menu->addMenu(item.title);
            // Read by its title when it opens.
            sub->setAccessibleName(QString(item.title).remove(u'&'));
            fill(sub, item.children, afterRun);
            break;
        }
        case SidebarMenuItem::Kind::action: {
            QAction* a = menu->addAction(item.title);
            a->setEnabled(item.enabled);
            // Both functions are copied into the connection, so the caller's list may go once fill
            // returns.
            QObject::connect(a, &QAction::triggered, menu, [run = item.run, afterRun] {
                if (run)
                    run();
                if (afterRun)
                    afterRun();
            });
            break;
        }
        }
    }
}
