// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "store/Filter.h"
#include "sidebar/SessionRef.h"
#include "sidebar/SidebarState.h"
#include "store/Status.h"
#include "catalogue/SessionInfo.h"

class PendingSession;
class SidebarIndex;
class SmartRunner;
class Store;

// What the sidebar of a window shows and how its rows behave, without any
// widget: the sections and their filter rows with counts, the live list of
// pending launches, smart runs and sessions, the search that narrows it,
// the footer, the header menu of "Nuevas", the arrow-key moves and the
// rename binding of the rows. Everything is computed afresh from the store
// on every call; the view redraws by calling again when the store changes.
namespace Sidebar {

// ---- the query ----

// The filter in force: the chosen one, or all when none is chosen.
Filter effectiveFilter(const SidebarState& state);

// The window's search text and the sidebar's own, each trimmed of spaces
// and tabs at both ends (line breaks stay), the empty ones left out, the
// rest joined with one blank (window text first).
QString query(const QString& search, const QString& localSearch);
QString query(const SidebarState& state);

// Every piece of the lower-cased query cut at U+0020 occurs in the
// lower-cased text; true for a query without pieces. Pending launches and
// smart runs are matched with this; sessions by Store::filtered.
bool matches(const QString& text, const QString& query);

// ---- the live list ----

struct LiveLists
{
    QList<PendingSession*> pending; // in the store's order; under every filter
    QList<SmartRunner*> smart;      // only under all and pinned
    QList<SessionRef> sessions;     // Store::filtered for the filter and the query
};

LiveLists liveLists(Store& store, const SidebarState& state);

// The ids of the live rows, top to bottom: the pending launches' ids, the
// smart sessions' list ids, the sessions' ids.
QStringList visibleIds(const LiveLists& lists);

// One row of the live list as a view lays it out.
struct LiveRow
{
    enum class Kind { pending, smart, session };
    Kind kind = Kind::session;
    QString id;                        // what a click selects
    PendingSession* pending = nullptr; // Kind::pending
    SmartRunner* runner = nullptr;     // Kind::smart
    SessionRef session;                // Kind::session: it has the row menu
    bool selected = false;             // highlighted: the selection equals the id

    bool hasMenu() const { return session != nullptr; }
};

QList<LiveRow> liveRows(const LiveLists& lists, const SidebarState& state);

// A click on a live row: selects its id and gives the list the focus. The
// accessibility action selects without moving the focus.
void clickRow(SidebarState& state, const QString& id);
void accessibilitySelect(SidebarState& state, const QString& id);

// ---- keyboard moves ----

enum class MoveDirection { up, down, left, right };

// Left, right or an empty list: nothing. No selection, or one not among
// the ids: the first id. Otherwise one step down or up, clamped to the
// ends (no wrap-around). Whether the selection was written.
bool move(SidebarState& state, MoveDirection direction, const QStringList& ids);

// ---- the rename binding of a session row ----

bool isRenaming(const SidebarState& state, const QString& sessionId);
// Writing true takes the editor; writing false gives it up only when this
// row still holds it, so another row that started editing keeps its editor.
void setRenaming(SidebarState& state, const QString& sessionId, bool editing);

// ---- filter rows and sections ----

// Whether the row of `row` is highlighted: the chosen filter equals it; no
// chosen filter highlights no row.
bool filterRowSelected(const std::optional<Filter>& chosen, const Filter& row);
// A tap on a filter row chooses its filter; it never clears the filter.
void tapFilterRow(SidebarState& state, const Filter& row);

struct FilterRow
{
    QString title;  // shown as it is
    QString symbol; // system symbol name
    QString tint;   // colour name: "accent", "orange", "blue", "red", "green", "gray"
    Filter filter;
    std::optional<Family> family; // "Origen" rows show this family's badge instead of a label
    QString tooltip;              // of the whole row; may be empty
    int count = 0;                // Store::filtered for the filter and an empty search
    bool selected = false;
    QString countText() const { return QString::number(count); }
};

struct Section
{
    enum class Kind { sessions, live, origin, status, projects, tags };
    Kind kind = Kind::sessions;
    QString header;        // "Nuevas" for the live section
    QList<FilterRow> rows; // none for the live section
};

// The content of "Nuevas" while it is expanded.
struct LiveSection
{
    bool expanded = true;
    bool showsSearchField = false; // the store lists sessions or pending launches
    bool showsClearButton = false; // the field holds text
    bool showsList = false;        // the visible ids are not empty
    bool showsEmptyView = false;   // exactly when the list is absent
    int limit = 3;
    int height = 230; // 440 while the query is not empty
    QStringList ids;
    std::optional<QString> selected;
    QList<LiveRow> rows;
    Filter filter; // for the empty view
    QString query;
};

struct Footer
{
    QString backedUp;                  // "<n> sesiones respaldadas", "1 sesión respaldada"
    std::optional<QString> lastBackup; // "Último respaldo: <time of day>"
};

struct Layout
{
    QList<Section> sections; // "Sesiones", "Nuevas", "Origen", "Estado", "Proyectos", then "Etiquetas" when tagged
    LiveSection live;
    Footer footer;
    // The ScrollBox of "Proyectos".
    int projectsLimit = 6;
    int projectsHeight = 190;
};

// The appearance of a status in the "Estado" rows and as a row's mark.
struct StatusLook
{
    QString title; // Status.label
    QString symbol;
    QString colour;
    friend bool operator==(const StatusLook&, const StatusLook&) = default;
};
StatusLook statusLook(Status status);

// The number of sessions Store::filtered lists for the filter and an empty
// search.
int count(Store& store, const Filter& filter);

// The same numbers for every filter a row of the sidebar can carry (all,
// pinned, onlyArchive, each status, family, project and tag), found in one
// pass over the sessions instead of one filtering per row; a filter that is
// not in it counts 0.
QHash<Filter, int> counts(const Store& store, const QDateTime& now = QDateTime::currentDateTimeUtc());

FilterRow row(Store& store, const SidebarState& state, const QString& title, const QString& symbol,
              const Filter& filter, const QString& tint);
// A row whose count is taken from `counts`.
FilterRow row(const QHash<Filter, int>& counts, const SidebarState& state, const QString& title, const QString& symbol,
              const Filter& filter, const QString& tint);
Footer footer(const Store& store);
Footer footer(qsizetype sessions, const std::optional<QDateTime>& lastBackup);
Layout layout(Store& store, const SidebarState& state);
// The same layout from a window's index (built for the state's filter and
// query): its counts, projects and sessions instead of a pass over the
// store. The live section's ids stay empty (its rows carry them); without
// `liveRows` its rows are only those of the launches and smart runs (a list
// that takes the index's sessions as they are needs no rows made of them).
Layout layout(Store& store, const SidebarState& state, const SidebarIndex& index, bool liveRows = true);

// ---- the header menu of "Nuevas" ----

struct HeaderMenu
{
    // The session the parallel copy is made of; none: only the inactive
    // text is offered.
    std::optional<SessionInfo> session;
    QString title; // the button, or the inactive text
    bool enabled = false;
};
HeaderMenu headerMenu(const Store& store, const SidebarState& state);
// The button's action: a parallel copy without a model; the selection stays.
void openParallelFromHeader(Store& store, const HeaderMenu& menu);

} // namespace Sidebar
