// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QList>

#include "sidebar/SidebarMenu.h"

class QMenu;

// The platform menu of a row: each SidebarMenuItem becomes an entry of
// `menu` (separators and submenus as such); picking an action entry runs
// the item's own `run`, then `afterRun` when given.
namespace RowMenu {
void fill(QMenu* menu, const QList<SidebarMenuItem>& items, const std::function<void()>& afterRun = {});
} // namespace RowMenu
