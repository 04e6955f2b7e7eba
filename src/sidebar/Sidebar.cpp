// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/Sidebar.h"

#include <algorithm>
#include <functional>

#include <QLocale>

#include "sidebar/SidebarIndex.h"
#include "base/Text.h"
#include "store/SessionList.h"
#include "store/Store.h"
#include "base/L10n.h"
#include "launch/PendingSession.h"
#include "smart/SmartRunner.h"

namespace {

// Spaces and tabs only: a line break typed into a field stays part of it.
QString trimBlanks(const QString& text)
{
    return Text::trimBlanks(text).toString();
}

} // namespace

Filter Sidebar::effectiveFilter(const SidebarState& state)
{
    return state.filter.value_or(Filter::all());
}

QString Sidebar::query(const QString& search, const QString& localSearch)
{
    QStringList parts;
    for (const QString& part : {trimBlanks(search), trimBlanks(localSearch)})
        if (!part.isEmpty())
            parts << part;
    return parts.join(u' ');
}

QString Sidebar::query(const SidebarState& state)
{
    return query(state.search, state.localSearch);
}

bool Sidebar::matches(const QString& text, const QString& query)
{
    const QString haystack = text.toLower();
    const QStringList pieces = query.toLower().split(u' ', Qt::SkipEmptyParts);
    return std::all_of(pieces.begin(), pieces.end(), [&](const QString& piece) { return haystack.contains(piece); });
}

namespace {

// The pending launches and smart runs of the live list; the sessions are
// the caller's.
Sidebar::LiveLists launchesAndRuns(Store& store, const SidebarState& state)
{
    using namespace Sidebar;
    const Filter filter = effectiveFilter(state);
    const QString q = query(state);
    LiveLists lists;
    for (PendingSession* p : store.pending()) {
        if (q.isEmpty() || matches(p->record().name + u' ' + p->record().cwd, q))
            lists.pending << p;
    }
    if (filter.kind == Filter::Kind::all || filter.kind == Filter::Kind::pinned) {
        for (SmartRunner* r : store.smart()) {
            const SmartSession& s = r->session();
            const QString last = s.turns.isEmpty() ? QString() : s.turns.last().prompt;
            if (q.isEmpty() || matches(s.name + u' ' + last, q))
                lists.smart << r;
        }
    }
    return lists;
}

} // namespace

Sidebar::LiveLists Sidebar::liveLists(Store& store, const SidebarState& state)
{
    LiveLists lists = launchesAndRuns(store, state);
    SessionSnapshot snapshot;
    snapshot.take(store.sessions());
    for (const SessionList::Listed& l : store.listed(effectiveFilter(state), query(state)))
        lists.sessions << snapshot.at(l.index);
    return lists;
}

QStringList Sidebar::visibleIds(const LiveLists& lists)
{
    QStringList ids;
    ids.reserve(lists.pending.size() + lists.smart.size() + lists.sessions.size());
    for (const PendingSession* p : lists.pending)
        ids << p->id();
    for (const SmartRunner* r : lists.smart)
        ids << r->session().listId();
    for (const SessionRef& s : lists.sessions)
        ids << s->id;
    return ids;
}

QList<Sidebar::LiveRow> Sidebar::liveRows(const LiveLists& lists, const SidebarState& state)
{
    QList<LiveRow> rows;
    rows.reserve(lists.pending.size() + lists.smart.size() + lists.sessions.size());
    const auto selected = [&](const QString& id) { return state.selection && *state.selection == id; };
    for (PendingSession* p : lists.pending) {
        LiveRow r;
        r.kind = LiveRow::Kind::pending;
        r.id = p->id();
        r.pending = p;
        r.selected = selected(r.id);
        rows << std::move(r);
    }
    for (SmartRunner* runner : lists.smart) {
        LiveRow r;
        r.kind = LiveRow::Kind::smart;
        r.id = runner->session().listId();
        r.runner = runner;
        r.selected = selected(r.id);
        rows << std::move(r);
    }
    for (const SessionRef& s : lists.sessions) {
        LiveRow r;
        r.kind = LiveRow::Kind::session;
        r.id = s->id;
        r.session = s;
        r.selected = selected(r.id);
        rows << std::move(r);
    }
    return rows;
}

void Sidebar::clickRow(SidebarState& state, const QString& id)
{
    state.selection = id;
    state.sessionsFocused = true;
}

void Sidebar::accessibilitySelect(SidebarState& state, const QString& id)
{
    state.selection = id;
}

bool Sidebar::move(SidebarState& state, MoveDirection direction, const QStringList& ids)
{
    if (ids.isEmpty() || direction == MoveDirection::left || direction == MoveDirection::right)
        return false;
    const qsizetype at = state.selection ? ids.indexOf(*state.selection) : -1;
    if (at < 0) {
        state.selection = ids.first();
        return true;
    }
    const qsizetype next = direction == MoveDirection::down ? at + 1 : at - 1;
    state.selection = ids.at(std::clamp<qsizetype>(next, 0, ids.size() - 1));
    return true;
}

bool Sidebar::isRenaming(const SidebarState& state, const QString& sessionId)
{
    return state.renaming && *state.renaming == sessionId;
}

void Sidebar::setRenaming(SidebarState& state, const QString& sessionId, bool editing)
{
    if (editing)
        state.renaming = sessionId;
    else if (isRenaming(state, sessionId))
        state.renaming.reset();
}

bool Sidebar::filterRowSelected(const std::optional<Filter>& chosen, const Filter& row)
{
    return chosen && *chosen == row;
}

void Sidebar::tapFilterRow(SidebarState& state, const Filter& row)
{
    state.filter = row;
}

Sidebar::StatusLook Sidebar::statusLook(Status status)
{
    switch (status) {
    case Status::pendiente:
        return {statusLabel(status), QStringLiteral("circle"), QStringLiteral("orange")};
    case Status::enCurso:
        return {statusLabel(status), QStringLiteral("circle.lefthalf.filled"), QStringLiteral("blue")};
    case Status::bloqueada:
        return {statusLabel(status), QStringLiteral("exclamationmark.octagon"), QStringLiteral("red")};
    case Status::terminada:
        return {statusLabel(status), QStringLiteral("checkmark.circle.fill"), QStringLiteral("green")};
    case Status::archivada:
        return {statusLabel(status), QStringLiteral("archivebox"), QStringLiteral("gray")};
    }
    return {};
}

int Sidebar::count(Store& store, const Filter& filter)
{
    return static_cast<int>(store.filtered(filter, QString()).size());
}

QHash<Filter, int> Sidebar::counts(const Store& store, const QDateTime& now)
{
    QHash<Filter, int> out;
    const QSet<QString> owned = store.smartOwned();
    const OrgMap& orgs = store.org();
    QList<Filter> fixed{Filter::all(), Filter::pinnedOnly(), Filter::onlyArchive()};
    for (Status s : allStatuses())
        fixed << Filter::ofStatus(s);
    for (Family f : allFamilies())
        fixed << Filter::ofFamily(f);
    for (const Filter& f : fixed)
        out.insert(f, 0);
    const Org none;
    for (const SessionInfo& s : store.sessions()) {
        if (owned.contains(s.id))
            continue;
        const auto it = orgs.constFind(s.id);
        const Org& org = it == orgs.cend() ? none : *it;
        // The fixed filters by the list's own rule; projects and tags by
        // their value, each value a filter of its own.
        for (const Filter& f : fixed)
            if (SessionList::keeps(f, s, org, now))
                ++out[f];
        const Filter project = Filter::ofProject(s.projectName());
        if (SessionList::keeps(project, s, org, now))
            ++out[project];
        QSet<QString> seen;
        for (const QString& tag : org.tags) {
            if (seen.contains(tag))
                continue;
            seen.insert(tag);
            const Filter tagged = Filter::ofTag(tag);
            if (SessionList::keeps(tagged, s, org, now))
                ++out[tagged];
        }
    }
    return out;
}

Sidebar::FilterRow Sidebar::row(Store& store, const SidebarState& state, const QString& title, const QString& symbol,
                                const Filter& filter, const QString& tint)
{
    return row(QHash<Filter, int>{{filter, count(store, filter)}}, state, title, symbol, filter, tint);
}

Sidebar::FilterRow Sidebar::row(const QHash<Filter, int>& counts, const SidebarState& state, const QString& title,
                                const QString& symbol, const Filter& filter, const QString& tint)
{
    FilterRow r;
    r.title = title;
    r.symbol = symbol;
    r.tint = tint;
    r.filter = filter;
    r.count = counts.value(filter, 0);
    r.selected = filterRowSelected(state.filter, filter);
    return r;
}

Sidebar::Footer Sidebar::footer(const Store& store)
{
    return footer(store.sessions().size(), store.lastBackup());
}

Sidebar::Footer Sidebar::footer(qsizetype sessions, const std::optional<QDateTime>& lastBackup)
{
    Footer f;
    f.backedUp = sessions == 1 ? tr_("1 sesión respaldada") : QString::number(sessions) + tr_(" sesiones respaldadas");
    if (lastBackup)
        f.lastBackup =
            tr_("Último respaldo: ") + QLocale().toString(lastBackup->toLocalTime().time(), QLocale::ShortFormat);
    return f;
}

namespace {

// What a layout is made of, however it was found.
struct LayoutParts
{
    QHash<Filter, int> counts;
    QStringList projects;
    qsizetype total = 0;
    qsizetype sessionsListed = 0; // when the live rows are not made
};

Sidebar::Layout layoutFrom(Store& store, const SidebarState& state, const LayoutParts& parts,
                           const std::function<Sidebar::LiveLists()>& lists, bool liveRows, bool ids);

} // namespace

Sidebar::Layout Sidebar::layout(Store& store, const SidebarState& state)
{
    const LayoutParts parts{counts(store), store.allProjects(), store.sessions().size(), 0};
    return layoutFrom(
        store, state, parts, [&] { return liveLists(store, state); }, true, true);
}

Sidebar::Layout Sidebar::layout(Store& store, const SidebarState& state, const SidebarIndex& index, bool liveRows)
{
    const LayoutParts parts{index.counts(), index.projects(), index.total(), index.sessions().size()};
    return layoutFrom(
        store, state, parts,
        [&] {
            LiveLists lists = launchesAndRuns(store, state);
            if (liveRows)
                lists.sessions = index.sessions();
            return lists;
        },
        liveRows, false);
}

namespace {

Sidebar::Layout layoutFrom(Store& store, const SidebarState& state, const LayoutParts& parts,
                           const std::function<Sidebar::LiveLists()>& makeLists, bool liveRows, bool ids)
{
    using namespace Sidebar;
    const QString accent = QStringLiteral("accent");
    const QHash<Filter, int>& n = parts.counts;
    Layout out;

    Section sessions{Section::Kind::sessions, tr_("Sesiones"), {}};
    sessions.rows << row(n, state, tr_("Todas"), QStringLiteral("tray.full"), Filter::all(), accent);
    sessions.rows << row(n, state, tr_("Fijadas"), QStringLiteral("pin.fill"), Filter::pinnedOnly(), accent);
    FilterRow only = row(n, state, tr_("Solo en el archivo"), QStringLiteral("externaldrive.badge.checkmark"),
                         Filter::onlyArchive(), accent);
    only.tooltip = tr_("Sesiones que la herramienta ya borró pero que esta app guardó");
    sessions.rows << only;
    out.sections << sessions;

    out.sections << Section{Section::Kind::live, tr_("Nuevas"), {}};
    LiveSection& live = out.live;
    live.expanded = state.showSessions;
    live.filter = effectiveFilter(state);
    live.query = query(state);
    live.selected = state.selection;
    if (live.expanded) {
        const LiveLists lists = makeLists();
        bool empty = true;
        if (liveRows) {
            if (ids)
                live.ids = visibleIds(lists);
            live.rows = Sidebar::liveRows(lists, state);
            empty = live.rows.isEmpty();
        } else {
            // The session rows stay with the caller's list: the launches'
            // and smart runs' rows only, and whether there are any rows.
            live.rows = Sidebar::liveRows(lists, state);
            empty = live.rows.isEmpty() && parts.sessionsListed == 0;
        }
        live.showsSearchField = parts.total > 0 || !store.pending().isEmpty();
        live.showsClearButton = live.showsSearchField && !state.localSearch.isEmpty();
        live.showsList = !empty;
        live.showsEmptyView = empty;
        live.height = live.query.isEmpty() ? 230 : 440;
    }

    Section origin{Section::Kind::origin, tr_("Origen"), {}};
    for (Family family : allFamilies()) {
        FilterRow r = row(n, state, QString(), QString(), Filter::ofFamily(family), QString());
        r.family = family;
        origin.rows << r;
    }
    out.sections << origin;

    Section status{Section::Kind::status, tr_("Estado"), {}};
    for (Status s : allStatuses()) {
        const StatusLook look = statusLook(s);
        status.rows << row(n, state, look.title, look.symbol, Filter::ofStatus(s), look.colour);
    }
    out.sections << status;

    Section projects{Section::Kind::projects, tr_("Proyectos"), {}};
    for (const QString& name : parts.projects)
        projects.rows << row(n, state, name, QStringLiteral("folder"), Filter::ofProject(name), accent);
    out.sections << projects;

    const QStringList tags = store.allTags();
    if (!tags.isEmpty()) {
        Section tagSection{Section::Kind::tags, tr_("Etiquetas"), {}};
        for (const QString& tag : tags)
            tagSection.rows << row(n, state, tag, QStringLiteral("tag"), Filter::ofTag(tag), accent);
        out.sections << tagSection;
    }

    out.footer = footer(parts.total, store.lastBackup());
    return out;
}

} // namespace

Sidebar::HeaderMenu Sidebar::headerMenu(const Store& store, const SidebarState& state)
{
    HeaderMenu menu;
    if (state.selection) {
        if (const SessionInfo* s = store.find(*state.selection); s && s->source != Source::chatgpt)
            menu.session = *s;
    }
    if (menu.session) {
        menu.title = tr_("Abrir otra en paralelo (mismo contexto)");
        menu.enabled = true;
    } else {
        menu.title = tr_("Elige una sesión para duplicarla en paralelo");
    }
    return menu;
}

void Sidebar::openParallelFromHeader(Store& store, const HeaderMenu& menu)
{
    if (menu.session)
        store.openParallel(*menu.session, QString());
}
