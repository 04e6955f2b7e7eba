// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "sidebar/SidebarState.h"
#include "catalogue/SessionInfo.h"

class Store;

// One entry of a row's context menu, built anew at every opening from the
// data of that moment. A widget turns each into a platform menu item whose
// action calls `run`; every entry is enabled and has no key equivalent or
// check mark.
struct SidebarMenuItem
{
    enum class Kind { action, separator, submenu };
    Kind kind = Kind::action;
    QString title;
    QList<SidebarMenuItem> children; // Kind::submenu
    std::function<void()> run;       // Kind::action
    bool enabled = true;

    static SidebarMenuItem separator() { return {Kind::separator, {}, {}, {}}; }
};

namespace Sidebar {

// The right-click menu of a listed session's row. The actions hold the
// store, the state (the sidebar's bindings, which must outlive the menu)
// and their own copy of the session; the organisation entries read the
// session's Org afresh when they run.
QList<SidebarMenuItem> rowMenu(Store& store, SidebarState& state, const SessionInfo& session);

// The titles of a menu, one per entry ("-" for a separator), for checks.
QStringList titles(const QList<SidebarMenuItem>& menu);

// The delete confirmation: asks through the store's platform and, on the
// first button (whenever the answer comes), empties the selection when it is
// this session and deletes it.
void confirmDelete(Store& store, SidebarState& state, const SessionInfo& session);

// The confirmation's texts.
QString deleteMessage();
QString deleteInformative(Source source);
QStringList deleteButtons();

} // namespace Sidebar
