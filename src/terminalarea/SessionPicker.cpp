// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/SessionPicker.h"

#include "sidebar/SidebarRows.h"
#include "store/Store.h"
#include "base/L10n.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalWorkspace.h"

// Turns the store's session list into picker rows and hands a pick back to the store. Rows are
// built from the filtered, capped list and carry their own copy of the session; both ways of
// opening end in the same openTerminal call.
QString SessionPicker::placeholder()
{
    return tr_("Buscar sesión…");
}

QString SessionPicker::emptyText()
{
    return tr_("No hay sesiones que coincidan.");
}

QList<SessionInfo> SessionPicker::sessions(Store& store, const QString& query)
{
    // Positions first, and only as many as are shown: only those are put
    // in order and copied.
    QList<SessionInfo> list;
    const QList<SessionInfo>& all = store.sessions();
    const auto tools = [](const SessionInfo& s) { return s.source != Source::chatgpt; };
    // The limit and the tool test go in together: cutting to kLimit first and dropping ChatGPT
    // sessions afterwards could list fewer than 80 while more match.
    for (const SessionList::Listed& listed : store.listed(Filter::all(), query, kLimit, tools))
        list << all.at(listed.index);
    return list;
}

SessionPicker::Row SessionPicker::row(const Store& store, const SessionInfo& session)
{
    Row r;
    r.session = session;
    // Having a terminal and running it are asked separately, so a terminal that is not running
    // gives "terminal.fill" in "secondary".
    r.icon = store.hasTerminal(session.id) ? QStringLiteral("terminal.fill") : QStringLiteral("bubble.left");
    r.iconColour = store.terminalRunning(session.id) ? QStringLiteral("green") : QStringLiteral("secondary");
    r.name = SidebarRows::sessionName(store, session);
    r.project = session.projectName();
    return r;
}

QList<SessionPicker::Row> SessionPicker::rows(Store& store, const QString& query)
{
    QList<Row> list;
    for (const SessionInfo& s : sessions(store, query))
        list << row(store, s);
    return list;
}

void SessionPicker::open(Store& store, const SessionInfo& session)
{
    store.openTerminal(session, false, false, QString());
}

void SessionPicker::openInPane(Store& store, TerminalWorkspace& workspace, int pane, const SessionInfo& session)
{
    // A pane outside 0 to count - 1 leaves the focus alone, and the session still opens.
    workspace.changeLayout([pane](PaneLayout& layout) {
        if (pane >= 0 && pane < layout.count)
            layout.focus = pane;
    });
    store.openTerminal(session, false, false, QString());
}
