// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/widgets/LiveList.h"
#include "sidebar/widgets/RowMenu.h"

#include <algorithm>
#include <optional>
#include <type_traits>

#include <QApplication>
#include <QSet>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStaticText>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>

#include "base/L10n.h"
#include "base/Pools.h"
#include "launch/PendingSession.h"
#include "sidebar/SidebarMenu.h"
#include "sidebar/SidebarRows.h"
#include "smart/EngineNames.h"
#include "sidebar/widgets/RowPixmaps.h"
#include "smart/SmartRunner.h"
#include "store/Store.h"
#include "ui/widgets/BadgeView.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "ui/widgets/TagChip.h"
#include "base/Text.h"

using namespace Qt::StringLiterals;

// ---- model ----

LiveListModel::LiveListModel(QObject* parent) : QAbstractListModel(parent) {}

LiveListModel::~LiveListModel() = default;

namespace {

// More row signals than this and a reset is cheaper for every view.
constexpr int kMaxRowSignals = 64;

// The two overloads let follow() read the id of either kind of row in the same way. They return a
// reference into the row, so comparing ids copies no string; a session reference must not be null.
const QString& idOf(const Sidebar::LiveRow& r)
{
    return r.id;
}

const QString& idOf(const SessionRef& s)
{
    return s->id;
}

// One row in two lists: the same record, else the same id.
bool sameEntry(const Sidebar::LiveRow& a, const Sidebar::LiveRow& b)
{
    return a.id == b.id;
}

// The pointers are compared first: where both lists share a record, its id is not read at all.
bool sameEntry(const SessionRef& a, const SessionRef& b)
{
    return a == b || a->id == b->id;
}

// The runs of `from` that `to` lacks when `to` is `from` with rows left
// out (in order); none when it is not.
std::optional<QList<std::pair<int, int>>> leftOut(const QList<SessionRef>& from, const QList<SessionRef>& to)
{
    // Walks both lists at once, with `j` on the next row of `to` still to be met. From A B C D E
    // to A D E, rows 1 and 2 find no partner and become the run (1, 2).
    QList<std::pair<int, int>> runs; // first, last
    qsizetype j = 0;
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (j < to.size() && sameEntry(from[i], to[j])) {
            ++j;
            continue;
        }
        if (!runs.isEmpty() && runs.last().second == i - 1)
            runs.last().second = int(i);
        else
            runs << std::pair{int(i), int(i)};
    }
    // Rows of `to` left unmet mean that it holds a new row or another order. From A B C D E to A E
    // D the walk ends with D still waiting, so the answer is none.
    if (j != to.size())
        return std::nullopt;
    return runs;
}

} // namespace

void LiveListModel::reset(const QList<Sidebar::LiveRow>& head, const QList<SessionRef>& sessions)
{
    beginResetModel();
    m_head = head;
    // The rows let go may hold the last copies of thousands of records:
    // they are freed on the pool, not on the GUI thread.
    Pools::release(std::exchange(m_sessions, sessions));
    // Just the remembered row number is dropped. The selected id stays, and selectedRow() looks
    // its row up again when asked.
    m_selectedRow = -1;
    endResetModel();
}

void LiveListModel::contentChanged(const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    // When more than half of the rows differ, one signal covers the whole list. Of 30 rows, 16
    // that differ give a single signal for rows 0 to 29, while 15 give a signal each.
    if (rows.size() * 2 > rowCount()) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    for (int row : rows)
        Q_EMIT dataChanged(index(row), index(row));
}

// Turns `now` into `next` through row signals, so that the view keeps its scroll position and
// current row. Rows are matched by id alone: a kept row still holds its old record, which
// setRows() needs afterwards to see what differs. `offset` is the number of model rows before this
// part. False means the caller must reset, and `now` may by then be changed halfway.
template <typename T>
bool LiveListModel::follow(QList<T>& now, const QList<T>& next, int offset)
{
    // The usual case, the same ids in the same order, needs no signal and builds no set.
    if (now.size() == next.size()) {
        bool same = true;
        for (qsizetype i = 0; same && i < now.size(); ++i)
            same = sameEntry(now[i], next[i]);
        if (same)
            return true;
    }
    if constexpr (std::is_same_v<T, SessionRef>) {
        // A narrower search leaves rows out; a wider one brings them back:
        // runs of removed or inserted rows, found without hashing an id.
        if (next.size() <= now.size()) {
            if (const auto gone = leftOut(now, next)) {
                if (gone->size() > kMaxRowSignals)
                    return false;
                // From the last run to the first, so that the row numbers of the runs still to go
                // stay right. With the runs (1, 2) and (5, 5), row 5 goes first and rows 1 and 2
                // are still where they were counted.
                for (qsizetype g = gone->size() - 1; g >= 0; --g) {
                    const auto [first, last] = gone->at(g);
                    beginRemoveRows({}, offset + first, offset + last);
                    now.remove(first, last - first + 1);
                    endRemoveRows();
                }
                return true;
            }
        } else if (const auto came = leftOut(next, now)) {
            if (came->size() > kMaxRowSignals)
                return false;
            // From the first run to the last: the numbers are rows of `next`, and they fit `now`
            // once the runs before them are in. From A D to A B C D the run (1, 2) puts B and C
            // before D.
            for (const auto& [first, last] : *came) {
                beginInsertRows({}, offset + first, offset + last);
                for (int k = first; k <= last; ++k)
                    now.insert(k, next[k]);
                endInsertRows();
            }
            return true;
        }
    }
    // The general way, for rows that came, went and changed places in one step: first the rows
    // that go, then one pass over `next` that moves or inserts.
    QSet<QString> incoming;
    incoming.reserve(next.size());
    for (const T& r : next)
        incoming.insert(idOf(r));
    if (incoming.size() != next.size())
        return false; // an id twice: rows cannot be told apart
    // The runs of rows that go, counted first: too many and it resets.
    QList<std::pair<int, int>> gone; // first, last
    for (int i = 0; i < now.size(); ++i) {
        if (incoming.contains(idOf(now[i])))
            continue;
        if (!gone.isEmpty() && gone.last().second == i - 1)
            gone.last().second = i;
        else
            gone << std::pair{i, i};
    }
    if (gone.size() > kMaxRowSignals)
        return false;
    // Last run first again, so that removing one does not shift the numbers of the others.
    for (qsizetype g = gone.size() - 1; g >= 0; --g) {
        beginRemoveRows({}, offset + gone[g].first, offset + gone[g].second);
        now.remove(gone[g].first, gone[g].second - gone[g].first + 1);
        endRemoveRows();
    }
    // Taken after the removals, so it holds the ids that are in both lists: those are moved, the
    // others are inserted.
    QSet<QString> present;
    present.reserve(now.size());
    for (const T& r : std::as_const(now))
        present.insert(idOf(r));
    int signalsSent = 0;
    // Before each turn the rows ahead of `i` are already those of `next`. From A B C to C A B, the
    // first turn moves C from row 2 to row 0, and the other two turns find their rows in place.
    for (int i = 0; i < next.size(); ++i) {
        if (i < now.size() && idOf(now[i]) == idOf(next[i]))
            continue;
        // Moves and inserted runs share this count, which is separate from that of the removals.
        // Past the limit the rows are left as they are by then, and the caller resets.
        if (++signalsSent > kMaxRowSignals)
            return false;
        if (present.contains(idOf(next[i]))) {
            // Further down now: moved up to its place.
            int from = i + 1;
            while (from < now.size() && idOf(now[from]) != idOf(next[i]))
                ++from;
            if (from >= now.size())
                return false;
            // The row moves up, from a greater number to a smaller one, so the target that Qt
            // expects is plainly `i`. A move down would have to name the row after its new place.
            beginMoveRows({}, offset + from, offset + from, {}, offset + i);
            now.move(from, i);
            endMoveRows();
            continue;
        }
        // New rows that follow one another go in under a single signal; the run ends before a row
        // that is already in the list.
        int last = i;
        while (last + 1 < next.size() && !present.contains(idOf(next[last + 1]))
               && (last + 1 >= now.size() || idOf(now[last + 1]) != idOf(next[last + 1])))
            ++last;
        beginInsertRows({}, offset + i, offset + last);
        for (int k = i; k <= last; ++k)
            now.insert(k, next[k]);
        endInsertRows();
        // The loop's own step then goes on with the row after the run.
        i = last;
    }
    // An id held twice by the old list would leave a row over at the end; the lengths then differ
    // and the caller resets.
    return now.size() == next.size();
}

// Splits a mixed list into the two parts the model keeps. Session rows end up after all others
// whatever their place in `rows`, a session row without a record is dropped, and the first row
// marked as selected gives the selection.
void LiveListModel::setRows(const QList<Sidebar::LiveRow>& rows)
{
    QList<Sidebar::LiveRow> head;
    QList<SessionRef> sessions;
    std::optional<QString> selection;
    for (const Sidebar::LiveRow& r : rows) {
        if (r.selected && !selection)
            selection = r.id;
        if (r.kind == Sidebar::LiveRow::Kind::session && r.session)
            sessions << r.session;
        else if (r.kind != Sidebar::LiveRow::Kind::session)
            head << r;
    }
    setRows(head, sessions, selection);
}

// Brings the model to the given rows with as few signals as it can: first the ids and their order,
// then the contents of the kept rows, then the highlight. With `sessionsCurrent` the caller
// vouches that no kept session differs in content, and the comparison of whole records is skipped.
void LiveListModel::setRows(const QList<Sidebar::LiveRow>& head, const QList<SessionRef>& sessions,
                            const std::optional<QString>& selection, bool sessionsCurrent)
{
    const std::optional<QString> selectedBefore = m_selected;
    m_selected = selection;
    m_selectedRow = -1;
    // From or to an empty list there is nothing to keep in place, so it resets; when both are
    // empty, no signal is sent.
    if (rowCount() == 0 || head.size() + sessions.size() == 0) {
        if (rowCount() != 0 || head.size() + sessions.size() != 0)
            reset(head, sessions);
        return;
    }
    // The launch and smart-run rows first, then the sessions after them.
    if (!follow(m_head, head, 0) || !follow(m_sessions, sessions, int(m_head.size()))) {
        // follow() may have stopped halfway with some rows already changed. A reset takes both
        // lists whole, whatever state they are in.
        reset(head, sessions);
        return;
    }
    // Launch and smart-run rows show objects that change in place: they
    // always repaint. A session row repaints when its record differs, and
    // the rows the highlight leaves and reaches.
    QList<int> differ;
    for (int i = 0; i < head.size(); ++i)
        differ << i;
    const int offset = int(head.size());
    for (int i = 0; i < sessions.size(); ++i) {
        // Since follow() succeeded, the same row holds the same id in both lists. Two references
        // to one record are equal at once, and the records themselves are compared just when the
        // references differ.
        const SessionRef& was = m_sessions[i];
        const SessionRef& is = sessions[i];
        if (was != is && !sessionsCurrent && !(*was == *is))
            differ << offset + i;
    }
    // The new references are taken even where the contents are equal, so that the next call can
    // again settle most rows by comparing pointers. Both lists must be in place before
    // contentChanged(), because views read the rows while they handle its signal.
    Pools::release(std::exchange(m_sessions, sessions));
    m_head = head;
    if (selectedBefore != m_selected) {
        // The row that was highlighted may be anywhere now: found by id.
        for (const std::optional<QString>& id : {selectedBefore, m_selected}) {
            const int row = id ? rowOf(*id) : -1;
            // A row that already repaints for its content is not listed a second time.
            if (row >= 0 && !differ.contains(row))
                differ << row;
        }
        std::sort(differ.begin(), differ.end());
    }
    contentChanged(differ);
}

int LiveListModel::firstSessionRow() const
{
    return int(m_head.size());
}

// Puts a row together on demand. A session row gets its kind, record, id and highlight, and its
// other fields keep their defaults. A number out of range gives a default row.
Sidebar::LiveRow LiveListModel::row(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    Sidebar::LiveRow r;
    if (row < m_head.size()) {
        r = m_head[row];
    } else {
        r.kind = Sidebar::LiveRow::Kind::session;
        r.session = m_sessions[row - m_head.size()];
        r.id = r.session->id;
    }
    // The model's own selection decides, not the flag a launch or smart-run row came with, which
    // may be older.
    r.selected = m_selected && *m_selected == r.id;
    return r;
}

QList<Sidebar::LiveRow> LiveListModel::rows() const
{
    QList<Sidebar::LiveRow> out;
    out.reserve(rowCount());
    for (int i = 0; i < rowCount(); ++i)
        out << row(i);
    return out;
}

// Returns a reference so that searching and comparing copy nothing; it holds until the rows
// change. Out of range it refers to a lasting empty string.
const QString& LiveListModel::idAt(int row) const
{
    static const QString none;
    if (row < 0 || row >= rowCount())
        return none;
    return row < m_head.size() ? m_head[row].id : m_sessions[row - m_head.size()]->id;
}

// Null for a launch or smart-run row and for any number out of range, -1 included, so callers can
// pass on the result of rowOf() and test just the session.
SessionRef LiveListModel::sessionAt(int row) const
{
    if (row < m_head.size() || row >= rowCount())
        return {};
    return m_sessions[row - m_head.size()];
}

bool LiveListModel::isSelected(int row) const
{
    return m_selected && row >= 0 && row < rowCount() && idAt(row) == *m_selected;
}

int LiveListModel::selectedRow() const
{
    if (!m_selected)
        return -1;
    // The remembered row is checked by its id instead of being updated with every insert or move.
    // After a row came in above, the id no longer matches and the row is searched again; a number
    // past the end reads as an empty id.
    if (m_selectedRow < 0 || idAt(m_selectedRow) != *m_selected)
        m_selectedRow = rowOf(*m_selected);
    return m_selectedRow;
}

// Applies edits one after another, without comparing lists. Each edit's row counts the sessions as
// the edits before it left them, so their order matters, and the launch and smart-run rows ahead
// are added as `offset`. An edit past the end is skipped.
void LiveListModel::replay(const QList<SidebarIndex::Edit>& edits, const std::optional<QString>& selection)
{
    using Kind = SidebarIndex::Edit::Kind;
    const int offset = firstSessionRow();
    const std::optional<QString> selectedBefore = m_selected;
    m_selected = selection;
    qsizetype updates = 0;
    // Counted beforehand to choose the signals: in a list of 10 rows, 6 updates send one signal
    // for the whole list at the end, while 5 send one each.
    for (const SidebarIndex::Edit& e : edits)
        updates += e.kind == Kind::update;
    // Most rows repaint: one signal for all of them at the end.
    const bool whole = updates * 2 > rowCount() && updates > 1;
    QSet<QString> touched; // rows that came or changed: painted anew anyway
    for (const SidebarIndex::Edit& e : edits) {
        const int row = offset + e.row;
        switch (e.kind) {
        case Kind::remove:
            if (e.row >= m_sessions.size())
                break;
            beginRemoveRows({}, row, row);
            m_sessions.removeAt(e.row);
            endRemoveRows();
            break;
        case Kind::insert:
            if (e.row > m_sessions.size())
                break;
            beginInsertRows({}, row, row);
            m_sessions.insert(e.row, e.session);
            endInsertRows();
            touched.insert(e.session->id);
            break;
        case Kind::update:
            if (e.row >= m_sessions.size())
                break;
            m_sessions[e.row] = e.session;
            touched.insert(e.session->id);
            if (!whole)
                Q_EMIT dataChanged(index(row), index(row));
            break;
        }
    }
    // The removals may have emptied the list, and then there is no first or last row to name. The
    // signal for the whole list also covers the rows the highlight left and reached.
    if (whole && rowCount() > 0) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    if (selectedBefore != m_selected) {
        for (const std::optional<QString>& id : {selectedBefore, m_selected}) {
            // A row that was inserted or updated above has been announced already, with its new
            // highlight, since the selection was set before the edits.
            const int row = id && !touched.contains(*id) ? rowOf(*id) : -1;
            if (row >= 0)
                Q_EMIT dataChanged(index(row), index(row));
        }
    }
}

void LiveListModel::setSelected(const std::optional<QString>& id)
{
    if (m_selected == id)
        return;
    // Looked up before `m_selected` changes, because selectedRow() searches for the id held there.
    // Either row may be -1 when its id is not listed.
    const int before = selectedRow();
    m_selected = id;
    m_selectedRow = -1;
    const int after = selectedRow();
    for (int row : {before, after}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row));
    }
}

int LiveListModel::rowOf(const QString& id) const
{
    // The remembered row answers a question about the selected id without a search, provided that
    // row still has that id. Any other id is searched from the top, launches and smart runs first.
    if (m_selected && m_selectedRow >= 0 && m_selectedRow < rowCount() && *m_selected == id
        && idAt(m_selectedRow) == id)
        return m_selectedRow;
    for (qsizetype i = 0; i < m_head.size(); ++i)
        if (m_head[i].id == id)
            return int(i);
    for (qsizetype i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i]->id == id)
            return int(m_head.size() + i);
    return -1;
}

int LiveListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_head.size() + m_sessions.size());
}

QVariant LiveListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Sidebar::LiveRow r = row(index.row());
    switch (role) {
    case IdRole:
        return r.id;
    case KindRole:
        return int(r.kind);
    case Qt::AccessibleTextRole:
    case Qt::AccessibleDescriptionRole: {
        // What the row shows: its name, then the facts beside it.
        QStringList facts;
        QString name;
        // Without a store the name and the facts of a session cannot be worked out: the text then
        // falls back to its display title and the description stays empty.
        if (r.session && m_store) {
            const SidebarRows::SessionRow s = SidebarRows::sessionRow(*m_store, *r.session, r.selected, false);
            name = s.name;
            facts << s.source.tooltip << s.project << s.when;
        } else if (r.pending) {
            const SidebarRows::PendingRow p = SidebarRows::pendingRow(*r.pending);
            name = p.name;
            facts << p.source.tooltip << p.status;
        } else if (r.runner) {
            const SidebarRows::SmartRow sm = SidebarRows::smartRow(*r.runner);
            name = sm.name;
            facts << sm.modeLabel << sm.prompt;
        }
        if (role == Qt::AccessibleDescriptionRole) {
            // An empty project or prompt would otherwise leave two commas in a row.
            facts.removeAll(QString());
            return facts.join(u", "_s);
        }
        if (!name.isEmpty())
            return name;
        return data(index, Qt::DisplayRole);
    }
    case Qt::DisplayRole:
        if (r.session)
            return r.session->displayTitle();
        if (r.pending)
            return r.pending->record().name;
        if (r.runner)
            return r.runner->session().name;
        return r.id;
    default:
        return {};
    }
}

// ---- delegate ----

namespace {

constexpr int kPadX = 6;
constexpr int kTrailing = 16;

// The system's colours come first, then the two names handled here. Any name left over is drawn as
// the text colour at 62 percent.
QColor named(const QString& name, const QPalette& pal)
{
    if (const std::optional<QColor> system = SystemColours::find(name, pal))
        return *system;
    if (name == u"accent"_s)
        return pal.color(QPalette::Highlight);
    if (name == u"tertiary"_s) {
        QColor c = pal.color(QPalette::WindowText);
        c.setAlphaF(0.45f);
        return c;
    }
    QColor c = pal.color(QPalette::WindowText);
    c.setAlphaF(0.62f);
    return c;
}

QFont sized(const QFont& base, double delta, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    // Small text stops at 7 points: a base of 13 with -3 gives 10, but a base of 9 gives 7 instead
    // of 6.
    f.setPointSizeF(qMax(7.0, base.pointSizeF() + delta));
    f.setWeight(weight);
    return f;
}

void drawSymbol(QPainter* p, const QString& name, const QRect& r, const QColor& colour)
{
    p->drawPixmap(r, RowPixmaps::symbol(name, r.size(), colour, p->device()->devicePixelRatioF()));
}

// The rows' texts laid out once: a repaint (a search, the box growing, a
// terminal mark, the highlight) draws glyphs already shaped instead of
// shaping every line again, and twice more to elide and measure it.
struct LineKey
{
    QString text;
    QFont font;
    int width = -1; // -1: the whole line, only measured
    friend bool operator==(const LineKey&, const LineKey&) = default;
};

size_t qHash(const LineKey& k, size_t seed = 0)
{
    // Covers the same three members as the comparison, so that equal keys land on equal hashes.
    return qHashMulti(seed, k.text, k.font, k.width);
}

struct ShapedLine
{
    QStaticText text; // elided to the width, plain text
    int advance = 0;  // of the whole line
};

// The reference points into the cache and holds until the next call, which may insert or clear.
// Both callers read what they need from it before they ask for another line. A line that is
// measured and then drawn takes two entries, one under the width -1 and one under its real width.
const ShapedLine& shaped(const QString& text, const QFont& font, int width)
{
    // Only the GUI thread paints; the texts of a few screens of rows.
    static QHash<LineKey, ShapedLine> cache;
    if (cache.size() > 4096)
        cache.clear();
    LineKey key{text, font, width};
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    const QFontMetrics fm(font);
    const QString line = Text::displayLine(text);
    ShapedLine out;
    // Measured before the text is shortened, so callers learn how much room the whole line would
    // have wanted.
    out.advance = fm.horizontalAdvance(line);
    if (width >= 0) {
        out.text.setTextFormat(Qt::PlainText);
        out.text.setPerformanceHint(QStaticText::AggressiveCaching);
        out.text.setText(fm.elidedText(line, Qt::ElideRight, width));
        // Lays the glyphs out now. Qt does it again when the painter's font differs from this one,
        // so drawLine() sets the same font before it draws.
        out.text.prepare(QTransform(), font);
    }
    return *cache.insert(std::move(key), std::move(out));
}

// The advance of a line (line breaks read as blanks) in `font`.
int advance(const QString& text, const QFont& font)
{
    return shaped(text, font, -1).advance;
}

// One line of text, elided, in plain text.
int drawLine(QPainter* p, const QRect& r, const QString& text, const QFont& font, const QColor& colour)
{
    const ShapedLine& line = shaped(text, font, r.width());
    p->setFont(font);
    p->setPen(colour);
    // Centred as one line of this font is: its ascent and descent.
    const QFontMetricsF fm(font);
    p->drawStaticText(QPointF(r.left(), r.top() + (r.height() - (fm.ascent() + fm.descent())) / 2), line.text);
    // The room taken up: the whole line's width, or the full width of the rectangle when the text
    // was shortened. Callers place the next piece after it.
    return qMin(r.width(), line.advance);
}

} // namespace

// The store and the model are held by reference and read at every paint, so both have to be there
// as long as the delegate paints.
LiveRowDelegate::LiveRowDelegate(Store& store, const LiveListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_store(store), m_model(model)
{
}

LiveRowDelegate::~LiveRowDelegate() = default;

QSize LiveRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics head(sized(option.font, 0, QFont::DemiBold));
    const QFontMetrics cap(sized(option.font, -2));
    const QFontMetrics small(sized(option.font, -3));
    Q_UNUSED(index);
    // Every kind of row is as tall as a session row, so the list lays out
    // rows of one size without asking each of them.
    const int h = 6 + head.height() + 4 + cap.height() + 4 + qMax(small.height() + 4, 16);
    // With line heights of 16, 13 and 12 the sum is 6 + 16 + 4 + 13 + 4 + 16 = 59, and the row is
    // 61 high. paint() moves down by the same steps, so a change in one needs the same change in
    // the other.
    return {200, h + 2};
}

QRect LiveRowDelegate::nameRect(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QFontMetrics head(sized(option.font, 0, QFont::DemiBold));
    const QRect r = option.rect.adjusted(kPadX, 3, -kTrailing, -3);
    // Where the name editor goes: 18 are left free for the status mark and 60 at the right. The up
    // to three marks that paint() draws there take 16 each, 48 together. A row 300 wide gives 300
    // - 6 - 16 - 18 - 60 = 200.
    return {r.left() + 18, r.top(), r.width() - 18 - 60, head.height() + 4};
}

QRect LiveRowDelegate::pencilRect(const QRect&) const
{
    return {};
}

void LiveRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // An index past the model's end is not painted, since there is no row to read.
    if (index.row() >= m_model.rowCount())
        return;
    const Sidebar::LiveRow row = m_model.row(index.row());
    const QPalette& pal = option.palette;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect full = option.rect.adjusted(2, 1, -kTrailing + 10, -1);
    // The highlight wins over the pointer's shade: a selected row under the pointer shows just the
    // highlight.
    if (row.selected) {
        QColor sel = pal.color(QPalette::Highlight);
        sel.setAlphaF((option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Active) ? 0.28f : 0.18f);
        p->setPen(Qt::NoPen);
        p->setBrush(sel);
        p->drawRoundedRect(full, 6, 6);
    } else if (index.row() == m_hovered) {
        QColor hov = pal.color(QPalette::WindowText);
        hov.setAlphaF(0.05f);
        p->setPen(Qt::NoPen);
        p->setBrush(hov);
        p->drawRoundedRect(full, 6, 6);
    }
    const QFont head = sized(option.font, 0, QFont::DemiBold);
    const QFont cap = sized(option.font, -2);
    const QFont small = sized(option.font, -3);
    const QFontMetrics hm(head), cm(cap), sm(small);
    const QRect r = option.rect.adjusted(kPadX + 4, 3, -kTrailing, -3);
    const QColor text = pal.color(QPalette::WindowText);
    const QColor secondary = named(u"secondary"_s, pal);
    const QColor tertiary = named(u"tertiary"_s, pal);
    int y = r.top() + 2;
    const int lineH = hm.height();

    // Draws the bottom line of a session row from left to right: the badge, the parts with gaps of
    // 8, then as many tags as fit.
    auto smallRow = [&](int top, const Badges::SourceBadge* badge, const QStringList& parts, const QStringList& tags) {
        int x = r.left();
        const int h = qMax(sm.height() + 4, 16);
        if (badge) {
            const QSize bs = BadgePaint::size(badge->badge, option.font);
            RowPixmaps::badge(*p, QPoint(x, top + (h - bs.height()) / 2), badge->badge, option.font);
            x += bs.width() + 8;
        }
        // Short of room, the first part (the folder) gives way: the date and
        // the count after it stay whole.
        int needed = 0;
        for (const QString& part : parts)
            needed += advance(part, small) + 8;
        // What the parts lack in room, without the gap after the last one. Parts of 120, 4, 60, 4
        // and 40 need 228 + 5 * 8 - 8 = 260; with 200 free, `over` is 60.
        int over = std::max(0, needed - 8 - (r.right() - x));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (x >= r.right())
                break;
            int room = r.right() - x;
            if (i == 0 && over > 0 && parts.size() > 1) {
                const int whole = advance(parts.at(0), small);
                // The first part gives up what is missing, 120 - 60 = 60 in that example, but
                // keeps at least the width of "/…".
                room = std::min(room, std::max(advance(QStringLiteral("/…"), small), whole - over));
            }
            x += drawLine(p, QRect(x, top, room, h), parts.at(i), small, tertiary) + 8;
        }
        for (const QString& tag : tags) {
            const QSize ts = TagChip::size(tag, option.font);
            // A tag is drawn whole or not at all, and the first one that does not fit ends the
            // line.
            if (x + ts.width() > r.right())
                break;
            RowPixmaps::chip(*p, QPoint(x, top + (h - ts.height()) / 2), tag, option.font,
                             pal.color(QPalette::Highlight));
            x += ts.width() + 4;
        }
    };

    switch (row.kind) {
    case Sidebar::LiveRow::Kind::session: {
        const bool hovering = index.row() == m_hovered;
        const SidebarRows::SessionRow s = SidebarRows::sessionRow(m_store, *row.session, row.selected, hovering);
        drawSymbol(p, s.mark.symbol, QRect(r.left(), y + (lineH - 13) / 2, 13, 13), named(s.mark.colour, pal));
        int right = r.right();
        // Marks go in from the right edge towards the name, each taking 12 + 4 = 16, so the order
        // of the calls is their order from the right. `right` ends up as the limit for the name.
        auto mark = [&](const QString& symbol, const QString& colour) {
            right -= 12;
            drawSymbol(p, symbol, QRect(right, y + (lineH - 11) / 2, 11, 11), named(colour, pal));
            right -= 4;
        };
        if (s.archiveOnly)
            mark(u"externaldrive.badge.checkmark"_s, u"purple"_s);
        if (s.pinned)
            mark(u"pin.fill"_s, u"orange"_s);
        if (s.hasTerminal)
            mark(u"terminal.fill"_s, s.terminalColour);
        const bool editing = m_editing && *m_editing == row.id;
        // While the name is edited, the line editor lies over this place, and a painted name would
        // show around it.
        if (!editing) {
            const int x0 = r.left() + 19;
            // The 18 kept free hold the pencil, a gap of 6 and a symbol of 11, so that it fits
            // even after a shortened name.
            const int w = drawLine(p, QRect(x0, y, right - x0 - 18, lineH), s.name, head, text);
            if (s.showPencil)
                drawSymbol(p, u"pencil"_s, QRect(x0 + w + 6, y + (lineH - 11) / 2, 11, 11), secondary);
        }
        y += lineH + 4;
        drawLine(p, QRect(r.left(), y, r.width(), cm.height()), s.detail, cap,
                 s.detailIsNextStep ? named(u"blue"_s, pal) : secondary);
        y += cm.height() + 4;
        // The project must come first, because smallRow() shortens the first part when room is
        // short.
        smallRow(y, &s.source, {s.project, u"·"_s, s.when, u"·"_s, s.messages}, s.tags);
        break;
    }
    case Sidebar::LiveRow::Kind::pending: {
        const SidebarRows::PendingRow pr = SidebarRows::pendingRow(*row.pending);
        // Two lines in a row of three: centred.
        y += (4 + qMax(sm.height() + 4, 16)) / 2;
        drawSymbol(p, pr.symbol, QRect(r.left(), y + (lineH - 13) / 2, 13, 13), named(u"orange"_s, pal));
        const QSize bs = BadgePaint::size(pr.source.badge, option.font);
        const int x0 = r.left() + 19;
        // The badge sits at the right end of this line, so its width is taken off before the name
        // is shortened.
        drawLine(p, QRect(x0, y, r.right() - x0 - bs.width() - 6, lineH), pr.name, head, text);
        RowPixmaps::badge(*p, QPoint(r.right() - bs.width(), y + (lineH - bs.height()) / 2), pr.source.badge,
                          option.font);
        y += lineH + 4;
        drawLine(p, QRect(r.left(), y, r.width(), cm.height()), pr.status, cap, secondary);
        break;
    }
    case Sidebar::LiveRow::Kind::smart: {
        const SidebarRows::SmartRow sr = SidebarRows::smartRow(*row.runner);
        drawSymbol(p, sr.symbol, QRect(r.left(), y + (lineH - 13) / 2, 13, 13), named(sr.colour, pal));
        const int x0 = r.left() + 19;
        drawLine(p, QRect(x0, y, r.right() - x0 - 16, lineH), sr.name, head, text);
        if (sr.spinning)
            drawSymbol(p, u"arrow.clockwise"_s, QRect(r.right() - 12, y + (lineH - 12) / 2, 12, 12), secondary);
        y += lineH + 4;
        drawLine(p, QRect(r.left(), y, r.width(), cm.height()), sr.prompt, cap, secondary);
        y += cm.height() + 4;
        const Badges::SourceBadge complexBadge = Badges::sourceBadge(sr.complex.source, true);
        const Badges::SourceBadge simpleBadge = Badges::sourceBadge(sr.simple.source, true);
        const int h = qMax(sm.height() + 4, 16);
        int x = r.left();
        x += drawLine(p, QRect(x, y, r.right() - x, h), sr.modeLabel + u"  ·"_s, small, tertiary) + 6;
        // Moves `x` on past the badge and the model name, so the calls have to come in the order
        // the pieces stand on the line.
        auto engine = [&](const Badges::SourceBadge& b, const QString& model) {
            const QSize bs = BadgePaint::size(b.badge, option.font);
            RowPixmaps::badge(*p, QPoint(x, y + (h - bs.height()) / 2), b.badge, option.font);
            x += bs.width() + 4;
            // Held at 0 or more, because shaped() takes a negative width as a wish to measure
            // without laying out any text.
            x += drawLine(p, QRect(x, y, qMax(0, r.right() - x), h), model, small, tertiary) + 6;
        };
        engine(complexBadge, sr.complexName);
        drawSymbol(p, u"arrow.left.arrow.right"_s, QRect(x, y + (h - 8) / 2, 8, 8), tertiary);
        x += 14;
        engine(simpleBadge, sr.simpleName);
        break;
    }
    }
    p->restore();
}

// ---- view ----

LiveListView::LiveListView(Store& store, SidebarState& state, QWidget* parent)
    : QListView(parent), m_store(store), m_state(state), m_model(new LiveListModel(this)),
      m_delegate(new LiveRowDelegate(store, *m_model, this))
{
    // data() needs the store for the texts it gives to screen readers.
    m_model->setStore(&store);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Without tracking, Qt reports moves just while a button is held, and rows would not light up
    // under the pointer.
    setMouseTracking(true);
    // One row selectable, so that a screen reader reads it selected and its
    // select action works; the delegate paints the sidebar's own selection.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Connected after setModel(), which creates the selection model. From here on the two
    // selections follow each other: a pick made in Qt goes to the sidebar's state through
    // selectionPicked(), and the state goes back to Qt through mirrorSelection() after every
    // change of the model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &LiveListView::selectionPicked);
    connect(m_model, &QAbstractItemModel::modelReset, this, &LiveListView::mirrorSelection);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &LiveListView::mirrorSelection);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &LiveListView::mirrorSelection);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LiveListView::mirrorSelection);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &LiveListView::mirrorSelection);
    // The view measures one row and takes its height for all, which holds because sizeHint() does
    // not look at the row.
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr_("Sesiones nuevas"));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    // Smart rows name their models once the names arrive from the pool.
    connect(&EngineNames::shared(), &EngineNames::changed, viewport(), qOverload<>(&QWidget::update));
}

LiveListView::~LiveListView() = default;

void LiveListView::setRows(const QList<Sidebar::LiveRow>& rows)
{
    if (m_editorId) {
        bool still = false;
        for (const Sidebar::LiveRow& r : rows)
            still = still || r.id == *m_editorId;
        // A row that goes away while its name is edited keeps what was
        // typed: the rename is made before the row leaves.
        if (!still)
            finishRename(true);
    }
    // The row being edited may stand elsewhere after this, so the editor is placed again.
    m_model->setRows(rows);
    if (m_editorId)
        placeEditor();
}

void LiveListView::setRows(const QList<Sidebar::LiveRow>& head, const QList<SessionRef>& sessions, bool sessionsCurrent)
{
    if (m_editorId) {
        bool still = false;
        for (const Sidebar::LiveRow& r : head)
            still = still || r.id == *m_editorId;
        // Sessions are searched for the edited id just while an editor is open and no launch or
        // smart-run row had it.
        for (qsizetype i = 0; !still && i < sessions.size(); ++i)
            still = sessions[i]->id == *m_editorId;
        // A row that goes away while its name is edited keeps what was
        // typed: the rename is made before the row leaves.
        if (!still)
            finishRename(true);
    }
    m_model->setRows(head, sessions, m_state.selection, sessionsCurrent);
    if (m_editorId)
        placeEditor();
}

// Unlike setRows(), this cannot tell beforehand whether the edited row will leave, so the editor
// is dealt with after the edits. The rename still works then, because `m_editorSession` holds the
// record itself and not its row.
void LiveListView::replay(const QList<SidebarIndex::Edit>& edits)
{
    m_model->replay(edits, m_state.selection);
    keepEditor();
}

void LiveListView::keepEditor()
{
    if (!m_editorId)
        return;
    // A row re-sorted by the change is back under another number; one that
    // left for good keeps what was typed: the rename is made.
    if (m_model->rowOf(*m_editorId) < 0)
        finishRename(true);
    else
        placeEditor();
}

void LiveListView::startRename(const QString& sessionId)
{
    const int row = m_model->rowOf(sessionId);
    // Launches and smart runs have no session record and cannot be renamed here.
    if (row < 0 || !m_model->sessionAt(row))
        return;
    // There is one editor for the whole list: a name being edited on another row is committed
    // before the editor moves on.
    if (m_editorId && *m_editorId != sessionId)
        finishRename(true);
    Sidebar::setRenaming(m_state, sessionId, true);
    m_editorId = sessionId;
    m_editorSession = m_model->sessionAt(row);
    if (!m_editor) {
        m_editor = new QLineEdit(viewport());
        m_editor->setPlaceholderText(tr_("Nombre de la sesión"));
        m_editor->setAccessibleName(tr_("Nombre de la sesión"));
        // The filter catches Escape and the loss of focus, while Return arrives as a signal of the
        // editor.
        m_editor->installEventFilter(this);
        connect(m_editor, &QLineEdit::returnPressed, this, [this] { finishRename(true); });
    }
    m_editor->setText(SidebarRows::sessionName(m_store, *m_editorSession));
    m_editor->selectAll();
    m_delegate->setEditing(m_editorId);
    placeEditor();
    m_editor->show();
    QPointer<QLineEdit> editor = m_editor;
    // Focus is taken on the next turn of the event loop, when the event being handled now is over.
    // The editor may be gone by then, hence the guarded pointer.
    QTimer::singleShot(0, this, [editor] {
        if (editor)
            editor->setFocus(Qt::OtherFocusReason);
    });
    viewport()->update();
}

// Puts the editor over the name of its row as the view shows it now. It has to be called after
// whatever moves rows: new rows, replayed edits and scrolling. When the row is not listed the
// editor stays where it is.
void LiveListView::placeEditor()
{
    if (!m_editor || !m_editorId)
        return;
    const int row = m_model->rowOf(*m_editorId);
    if (row < 0)
        return;
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = visualRect(m_model->index(row));
    const QRect nr = m_delegate->nameRect(opt, m_model->index(row));
    m_editor->setGeometry(nr.adjusted(0, -2, 0, 2));
}

// Every row is as tall as any other whatever it shows (uniform sizes): a
// changed row only repaints. QListView would lay every row out again.
void LiveListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void LiveListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // The editor is placed by its row's position in the viewport, which has just changed.
    placeEditor();
}

// Ends the edit, with or without a rename. Everything that marks the edit as open is cleared
// before the editor is hidden: hiding it takes its focus away, and neither the event filter nor a
// second call may then find an edit to finish.
void LiveListView::finishRename(bool commit)
{
    if (!m_editorId || !m_editorSession)
        return;
    // Copied, because the reference to the record is given up a few lines below and the rename
    // still needs it.
    const SessionInfo session = *m_editorSession;
    const QString draft = m_editor ? m_editor->text() : QString();
    bool editing = true;
    m_editorId.reset();
    m_editorSession.reset();
    m_delegate->setEditing(std::nullopt);
    Sidebar::setRenaming(m_state, session.id, false);
    if (m_editor) {
        m_editor->hide();
        // Not deleted at once: this may run inside the editor's own signal or event, which still
        // uses it on the way back.
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (commit)
        SidebarRows::commitRename(m_store, session, editing, draft);
    viewport()->update();
    // Sent last, so that whoever lays the sidebar out again finds the rename made and the edit
    // closed.
    Q_EMIT stateEdited();
}

bool LiveListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        // Escape drops the draft and gives the keyboard back to the list. Returning true keeps the
        // key from the editor, which is already on its way out.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            finishRename(false);
            setFocus();
            return true;
        }
        if (event->type() == QEvent::FocusOut && m_editorId) {
            // Checked on the next turn, since the focus may have come straight back, and then the
            // edit goes on. The editor may also be gone by then, when the edit ended in another
            // way.
            QTimer::singleShot(0, this, [this] {
                if (m_editor && !m_editor->hasFocus())
                    finishRename(true);
            });
        }
    }
    return QListView::eventFilter(watched, event);
}

void LiveListView::mirrorSelection()
{
    const int row = m_state.selection ? m_model->rowOf(*m_state.selection) : -1;
    // Keeps Qt from reporting this change to selectionPicked(), which would take it for a pick by
    // the user.
    const QSignalBlocker quiet(selectionModel());
    if (row < 0)
        selectionModel()->clearSelection();
    else if (!selectionModel()->isRowSelected(row))
        selectionModel()->select(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

void LiveListView::selectionPicked()
{
    const QModelIndexList picked = selectionModel()->selectedIndexes();
    if (picked.isEmpty()) {
        // Nothing clears the sidebar's selection but the sidebar itself.
        mirrorSelection();
        return;
    }
    const QString id = m_model->idAt(picked.first().row());
    // Qt's selection has just caught up with the state, so there is nothing to pass on.
    if (m_state.selection == id)
        return;
    // What a click does, without moving the focus.
    Sidebar::clickRow(m_state, id);
    m_model->setSelected(m_state.selection);
    Q_EMIT stateEdited();
}

QMenu* LiveListView::buildMenu(int row)
{
    // Null for launches and smart runs, which therefore get no menu here.
    const SessionRef ref = m_model->sessionAt(row);
    if (!ref)
        return nullptr;
    // The menu gets a copy of the session, as its row may change or leave while the menu is open.
    const SessionInfo session = *ref;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // An entry may run after the view is gone; the signal is then left out.
    QPointer<LiveListView> self(this);
    RowMenu::fill(menu, Sidebar::rowMenu(m_store, m_state, session), [self] {
        if (self)
            Q_EMIT self->stateEdited();
    });
    return menu;
}

void LiveListView::openMenu(int row, const QPoint& global)
{
    QMenu* menu = buildMenu(row);
    if (!menu)
        return;
    // When set, `showMenu` takes the finished menu in place of the popup.
    if (showMenu)
        showMenu(menu, global);
    else
        menu->popup(global);
}

void LiveListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    // Opening a menu leaves the selection as it was; the menu belongs to the row under the
    // pointer, selected or not.
    if (event->button() == Qt::RightButton
        || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier))) {
        openMenu(index.row(), event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // A copy from before the click. Selection and focus are then set equal in it, so whatever
        // still differs is a change beyond them, such as another filter or an open rename.
        SidebarState before = m_state;
        Sidebar::clickRow(m_state, m_model->idAt(index.row()));
        setFocus(Qt::MouseFocusReason);
        // A click that only moves the selection repaints two rows; anything
        // else lays the sidebar out again.
        before.selection = m_state.selection;
        before.sessionsFocused = m_state.sessionsFocused;
        if (before == m_state)
            Q_EMIT selectionMoved();
        else
            Q_EMIT stateEdited();
    }
}

void LiveListView::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse opens menus on press; the keyboard (Menu key) opens the
    // selected row's.
    if (event->reason() == QContextMenuEvent::Mouse)
        return;
    const int row = m_state.selection ? m_model->rowOf(*m_state.selection) : -1;
    if (row >= 0)
        openMenu(row, viewport()->mapToGlobal(visualRect(m_model->index(row)).center()));
}

void LiveListView::mouseMoveEvent(QMouseEvent* event)
{
    // Over empty space the index is invalid and its row is -1, which clears the hovered row.
    setHoveredRow(indexAt(event->position().toPoint()).row());
    QListView::mouseMoveEvent(event);
}

void LiveListView::leaveEvent(QEvent* event)
{
    // No move event follows once the pointer is outside, so the last row would stay lit.
    setHoveredRow(-1);
    QListView::leaveEvent(event);
}

// Only the rows the pointer left and entered repaint.
void LiveListView::setHoveredRow(int row)
{
    const int was = m_delegate->hovered();
    if (was == row)
        return;
    m_delegate->setHovered(row);
    for (int r : {was, row}) {
        // The row left may no longer exist when the list has become shorter since.
        if (r >= 0 && r < m_model->rowCount())
            viewport()->update(visualRect(m_model->index(r)));
    }
}

void LiveListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // A move needs only the selected row and its neighbours (or the
        // first row when nothing listed is selected): the same move as over
        // every id.
        QStringList ids;
        const int at = m_state.selection ? m_model->rowOf(*m_state.selection) : -1;
        const int rows = m_model->rowCount();
        // With row 5 selected this takes rows 4, 5 and 6, with row 0 selected rows 0 and 1, and
        // with nothing listed selected just row 0.
        for (int r = std::max(0, at - 1); r < rows && r <= std::max(0, at + 1); ++r)
            ids << m_model->idAt(r);
        if (at < 0)
            ids = ids.mid(0, 1);
        if (Sidebar::move(m_state,
                          event->key() == Qt::Key_Up ? Sidebar::MoveDirection::up : Sidebar::MoveDirection::down, ids))
            Q_EMIT selectionMoved();
        // Not passed on even when nothing moved, so Qt does not move a current row of its own
        // beside the sidebar's selection.
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The selected session's resume button from the keyboard: its
        // terminal comes forward with the keyboard ("Ir a la terminal"), or
        // the session is resumed in a new one.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            // Enter on the number pad carries the keypad modifier, hence the two accepted states.
            // With no session selected, or with a launch or smart run selected, the key goes on to
            // QListView.
            const int row = m_state.selection ? m_model->rowOf(*m_state.selection) : -1;
            if (const SessionRef session = m_model->sessionAt(row)) {
                m_store.resume(*session);
                return;
            }
        }
        break;
    case Qt::Key_F10:
        // Shift+F10 is the usual keyboard shortcut for a context menu, and it opens the selected
        // row's at the middle of that row.
        if (event->modifiers() & Qt::ShiftModifier) {
            const int row = m_state.selection ? m_model->rowOf(*m_state.selection) : -1;
            if (row >= 0)
                openMenu(row, viewport()->mapToGlobal(visualRect(m_model->index(row)).center()));
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void LiveListView::focusInEvent(QFocusEvent* event)
{
    // Written straight to the shared state without a signal; the click handler leaves this flag
    // out of its comparison for that reason, as its setFocus() may set it.
    m_state.sessionsFocused = true;
    QListView::focusInEvent(event);
}

void LiveListView::focusOutEvent(QFocusEvent* event)
{
    m_state.sessionsFocused = false;
    QListView::focusOutEvent(event);
}

QString LiveListView::toolTipFor(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const Sidebar::LiveRow r = m_model->row(row);
    QStringList lines;
    if (r.session) {
        // Passed as not hovered, which affects just the pencil, and the tool tip has none.
        const SidebarRows::SessionRow s = SidebarRows::sessionRow(m_store, *r.session, r.selected, false);
        lines << s.name << s.source.tooltip;
        if (s.hasTerminal)
            lines << s.terminalTooltip;
        if (s.archiveOnly)
            lines << s.archiveOnlyTooltip;
    } else if (r.pending) {
        const SidebarRows::PendingRow p = SidebarRows::pendingRow(*r.pending);
        lines << p.name << p.source.tooltip << p.status;
    } else if (r.runner) {
        const SidebarRows::SmartRow sm = SidebarRows::smartRow(*r.runner);
        lines << sm.name << sm.modeLabel;
    }
    // Drops empty entries, which would show as blank lines.
    lines.removeAll(QString());
    return lines.join(u'\n');
}

bool LiveListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Over empty space the row is -1 and the text empty, which hides a tool tip still showing.
        // The paragraph around the text makes Qt read it as rich text, so escaped characters
        // appear as themselves, and its style keeps the line breaks.
        const QString tip = toolTipFor(indexAt(help->pos()).row());
        // Names and prompts come from outside: never read as markup.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), u"<p style='white-space:pre'>"_s + tip.toHtmlEscaped() + u"</p>"_s,
                               viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}
