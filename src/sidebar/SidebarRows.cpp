// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/SidebarRows.h"

#include <cmath>

#include "store/SessionList.h"
#include "sidebar/Sidebar.h"
#include "store/Status.h"
#include "store/Store.h"
#include "base/L10n.h"
#include "base/RelativeTime.h"

using namespace Qt::StringLiterals;
#include "launch/PendingSession.h"
#include "smart/EngineNames.h"
#include "smart/SmartRunner.h"
#include "terminals/TerminalSession.h"

// Turns sessions, smart runs, pending launches and empty lists into plain records that a view can
// draw without asking the store again. Each function reads its source at the moment of the call
// and keeps nothing, so a record grows stale as soon as the store, the runner or the launch
// changes and has to be built anew. sessionRow() is the widest: it joins the session with its Org,
// and the Org's name and next step win over the session's own title and first prompt.
SidebarRows::StatusMark SidebarRows::statusMark(Status status)
{
    const Sidebar::StatusLook look = Sidebar::statusLook(status);
    return {look.symbol, look.colour, look.title};
}

QString SidebarRows::relativeTime(const QDateTime& date, const QDateTime& now)
{
    return RelativeTime::of(date, now);
}

// The rename editor starts from this text, so it has to follow the same fallback as the name in
// sessionRow(): change both together.
QString SidebarRows::sessionName(const Store& store, const SessionInfo& session)
{
    const Org org = store.orgFor(session.id);
    return org.name.isEmpty() ? session.displayTitle() : org.name;
}

bool SidebarRows::commitRename(Store& store, const SessionInfo& session, bool& editing, const QString& draft)
{
    if (!editing)
        return false;
    editing = false;
    // The draft goes to the store as typed, even when empty.
    store.rename(session, draft);
    return true;
}

SidebarRows::SessionRow SidebarRows::sessionRow(const Store& store, const SessionInfo& session, bool selected,
                                                bool hovering, const QDateTime& now)
{
    // One copy of the Org feeds the status, name, pin, next step and tags, so they agree within a
    // row.
    const Org org = store.orgFor(session.id);
    SessionRow r;
    r.status = SessionList::effectiveStatus(session, org, now);
    r.mark = statusMark(r.status);
    r.name = org.name.isEmpty() ? session.displayTitle() : org.name;
    r.showPencil = selected || hovering;
    r.hasTerminal = store.hasTerminal(session.id);
    // Without a terminal the colour and tool tip stay empty; a view has to test hasTerminal before
    // it uses them.
    if (r.hasTerminal) {
        r.terminalRunning = store.terminalRunning(session.id);
        r.terminalColour = r.terminalRunning ? QStringLiteral("green") : QStringLiteral("secondary");
        // The tool tip names the session's own tool.
        r.terminalTooltip =
            r.terminalRunning
                ? tr_("%1 abierto en la app").arg(session.source == Source::codex ? u"Codex"_s : u"Claude"_s)
                : tr_("Terminal cerrada");
    }
    r.pinned = org.pinned;
    // A ChatGPT session is left out whatever inOrigin says: its chats reach the app through an
    // imported export.
    r.archiveOnly = !session.inOrigin && session.source != Source::chatgpt;
    if (r.archiveOnly)
        r.archiveOnlyTooltip = tr_("Solo existe en el archivo");
    r.detailIsNextStep = !org.nextStep.isEmpty();
    r.detail = r.detailIsNextStep ? QStringLiteral("→ ") + org.nextStep : session.firstPrompt;
    r.source = Badges::sourceBadge(session.source, true);
    r.project = session.projectName();
    // A session without an end is dated by its mtime, against the same `now` the status was worked
    // out with.
    r.when = relativeTime(session.end.value_or(session.mtime), now);
    r.messages = tr_("%1 msj").arg(session.userCount);
    r.tags = org.tags;
    return r;
}

SidebarRows::SmartRow SidebarRows::smartRow(const SmartRunner& runner)
{
    const SmartSession& s = runner.session();
    SmartRow r;
    const bool saving = s.mode == SmartMode::ahorro;
    r.symbol = saving ? QStringLiteral("leaf.fill") : QStringLiteral("arrow.triangle.swap");
    r.colour = saving ? QStringLiteral("green") : QStringLiteral("purple");
    r.name = s.name;
    r.spinning = runner.running();
    // last() must not be called on an empty list, so a run without turns is told apart first.
    r.prompt = s.turns.isEmpty() ? tr_("Sin mensajes todavía") : s.turns.last().prompt;
    r.modeLabel = smartModeLabel(s.mode);
    r.complex = s.complex;
    r.simple = s.simple;
    r.complexName = EngineNames::shared().name(s.complex);
    r.simpleName = EngineNames::shared().name(s.simple);
    return r;
}

QString SidebarRows::liveLabel(bool running)
{
    return running ? tr_("Esperando el primer mensaje…") : tr_("Terminal cerrada");
}

QString SidebarRows::pendingStatus(const PendingSession& pending)
{
    if (const TerminalSession* t = pending.terminal())
        return liveLabel(t->running());
    return tr_("Archivos en la carpeta · terminal cerrada");
}

SidebarRows::PendingRow SidebarRows::pendingRow(const PendingSession& pending)
{
    return {QStringLiteral("sparkles"), pending.record().name, Badges::sourceBadge(pending.record().source, true),
            pendingStatus(pending)};
}

SidebarRows::EmptyList SidebarRows::emptyList(const Filter& filter, const QString& search)
{
    EmptyList e;
    e.search = search;
    // The help needs both conditions: with a search typed under the same family filter, the next
    // test answers instead.
    if (search.isEmpty() && filter == Filter::ofFamily(Family::openai)) {
        e.chatGPTHelp = true;
        e.title = tr_("Sin sesiones de ChatGPT · Codex");
        e.description = tr_("Las tareas de Codex aparecen aquí automáticamente.");
        return e;
    }
    if (!search.isEmpty()) {
        e.title = tr_("Sin resultados para «%1»").arg(search);
        e.description = tr_("Revisa la ortografía o prueba con otra búsqueda.");
        return e;
    }
    // Nothing was searched: the list is empty because of its filter.
    e.title = tr_("Sin sesiones");
    // `filter.status` and `filter.text` are read just in the cases of their kind. A kind without a
    // case here would leave the description empty.
    switch (filter.kind) {
    case Filter::Kind::all:
        e.description = tr_("Las sesiones de tus herramientas aparecerán aquí.");
        break;
    case Filter::Kind::pinned:
        e.description = tr_("No has fijado ninguna sesión.");
        break;
    case Filter::Kind::status:
        e.description = tr_("Ninguna sesión tiene el estado «%1».").arg(statusLabel(filter.status));
        break;
    case Filter::Kind::project:
        e.description = tr_("Ninguna sesión es del proyecto «%1».").arg(filter.text);
        break;
    case Filter::Kind::tag:
        e.description = tr_("Ninguna sesión tiene la etiqueta «%1».").arg(filter.text);
        break;
    case Filter::Kind::onlyArchive:
        e.description = tr_("No hay sesiones archivadas.");
        break;
    case Filter::Kind::family:
        e.description = tr_("Ninguna sesión es de este origen.");
        break;
    }
    return e;
}
