// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "catalogue/SessionInfo.h"

class Store;
class TerminalWorkspace;

// The small searchable list from which a listed session is picked to run
// in a terminal (the popovers of an empty pane and of the tab bar's new-tab
// button), as data a widget binds to. The search text is the widget's own
// state and starts empty with every picker; the list is computed anew on
// every redraw (each edit of the text, each change the store announces).
namespace SessionPicker {

// At most this many sessions are listed; the rest are not shown.
inline constexpr int kLimit = 80;

QString placeholder(); // "Buscar sesión…"
QString emptyText();   // "No hay sesiones que coincidan."

// The sessions the main list shows under the filter `all` for `query`, in
// its order (pinned first, then newest first), without ChatGPT
// conversations, the first kLimit of them.
QList<SessionInfo> sessions(Store& store, const QString& query);

struct Row
{
    SessionInfo session;
    QString icon;       // "terminal.fill" with a terminal, else "bubble.left"
    QString iconColour; // "green" while that terminal runs, else "secondary"
    QString name;       // the Org name when not empty, else displayTitle
    QString project;    // projectName
};
Row row(const Store& store, const SessionInfo& session);
QList<Row> rows(Store& store, const QString& query);

// What a pick does from the tab bar's popover: the session opens (or its
// terminal comes forward) in the active window, with the tool's default
// model, nothing replaced.
void open(Store& store, const SessionInfo& session);
// What a pick does from the popover of empty pane `pane` of `workspace`:
// that pane takes the focus first, so a newly opened terminal lands in it.
void openInPane(Store& store, TerminalWorkspace& workspace, int pane, const SessionInfo& session);

} // namespace SessionPicker
