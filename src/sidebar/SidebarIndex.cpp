// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/SidebarIndex.h"

#include <algorithm>

#include "base/Pools.h"
#include "store/SessionList.h"
#include "store/Store.h"

namespace {

constexpr qint64 kDayMs = 86400LL * 1000;

// The filters a row of the sidebar counts under, except projects and tags.
const QList<Filter>& fixedFilters()
{
    static const QList<Filter> fixed = [] {
        QList<Filter> f{Filter::all(), Filter::pinnedOnly(), Filter::onlyArchive()};
        for (Status s : allStatuses())
            f << Filter::ofStatus(s);
        for (Family family : allFamilies())
            f << Filter::ofFamily(family);
        return f;
    }();
    return fixed;
}

} // namespace

SidebarIndex::Entry SidebarIndex::entryFor(Store& store, const SessionInfo& s, const QDateTime& now, bool* listed)
{
    Entry e;
    e.project = s.projectName();
    const auto it = store.org().constFind(s.id);
    const Org none;
    const Org& org = it == store.org().cend() ? none : *it;
    e.key = {org.pinned, (s.end ? *s.end : s.mtime).toMSecsSinceEpoch()};
    noteExpiry(s, org, now);
    if (listed)
        *listed = false;
    if (m_owned.contains(s.id))
        return e;
    for (const Filter& f : fixedFilters())
        if (SessionList::keeps(f, s, org, now))
            e.counted << f;
    e.counted << Filter::ofProject(e.project);
    QSet<QString> seen;
    for (const QString& tag : org.tags) {
        if (!seen.contains(tag)) {
            seen.insert(tag);
            e.counted << Filter::ofTag(tag);
        }
    }
    if (listed)
        *listed = SessionList::keeps(m_filter, s, org, now) && store.matchesSearch(s, m_pieces);
    return e;
}

void SidebarIndex::noteExpiry(const SessionInfo& s, const Org& org, const QDateTime& now)
{
    // A session counts as en curso for a day after it ended, unless its
    // status was chosen: at that moment its rows and counts change.
    if (org.statusSet || !s.end)
        return;
    const qint64 at = s.end->toMSecsSinceEpoch() + kDayMs;
    if (at > now.toMSecsSinceEpoch())
        m_expiry = std::min(m_expiry, at);
}

void SidebarIndex::count(const Entry& e, int delta)
{
    for (const Filter& f : e.counted)
        m_counts[f] += delta;
}

// Most sessions differ only by project in what they count under: the
// sessions without tags that count alike share one list of filters and are
// counted together once the count is complete, so 10,000 sessions make a
// few hundred lists, not one each.
struct SidebarIndex::Counting
{
    struct Shape
    {
        QList<Filter> counted;
        int sessions = 0;
    };
    // What the count is made from: shallow copies that tell whether the
    // store still holds the same list and organisation data.
    QList<SessionInfo> sessions;
    OrgMap org;
    QDateTime now;
    qsizetype next = 0;                                    // the first session not counted yet
    QHash<std::pair<quint32, QString>, qsizetype> shapeOf; // kept fixed filters (bits), project -> place + 1
    QList<Shape> shapes;
};

void SidebarIndex::startCount(Store& store, const QDateTime& now)
{
    // A count given up may hold the last copies of an older list.
    Pools::release(std::exchange(m_counting, std::make_shared<Counting>()));
    m_counting->sessions = store.sessions();
    m_counting->org = store.org();
    m_counting->now = now;
    m_owned = store.smartOwned();
    m_entries.clear();
    m_counts.clear();
    m_projects.clear();
    m_expiry = std::numeric_limits<qint64>::max();
    for (const Filter& f : fixedFilters())
        m_counts.insert(f, 0);
    m_entries.reserve(store.sessions().size());
}

// Whether the count under way is made from what the store holds now.
bool SidebarIndex::countIsOfStore(Store& store) const
{
    return m_counting && m_counting->sessions.isSharedWith(store.sessions())
           && m_counting->org.isSharedWith(store.org()) && m_owned == store.smartOwned();
}

bool SidebarIndex::countComplete(Store& store, const QDateTime& now) const
{
    return countIsOfStore(store) && m_counting->next == m_counting->sessions.size()
           && now.toMSecsSinceEpoch() < m_expiry;
}

void SidebarIndex::countTo(Store& store, qsizetype end)
{
    // Each row's count applies the list's own rule; projects and tags are
    // counted by their value.
    Counting& c = *m_counting;
    const QList<Filter>& fixed = fixedFilters();
    const Org none;
    const qsizetype last = std::min(end, c.sessions.size());
    for (; c.next < last; ++c.next) {
        // Read through the const list: a non-const access would detach the
        // copy from the store's list (and copy 10,000 records).
        const SessionInfo& s = std::as_const(c.sessions)[c.next];
        // An id listed twice counts by its first record.
        const qsizetype held = m_entries.size();
        Entry& e = m_entries[s.id];
        if (m_entries.size() == held)
            continue;
        const auto it = c.org.constFind(s.id);
        const Org& org = it == c.org.cend() ? none : *it;
        e.project = s.projectName();
        e.key = {org.pinned, (s.end ? *s.end : s.mtime).toMSecsSinceEpoch()};
        noteExpiry(s, org, c.now);
        ++m_projects[e.project];
        if (m_owned.contains(s.id))
            continue;
        if (!org.tags.isEmpty()) {
            e = entryFor(store, s, c.now, nullptr);
            count(e, 1);
            continue;
        }
        quint32 kept = 0;
        for (qsizetype f = 0; f < fixed.size(); ++f)
            kept |= SessionList::keeps(fixed[f], s, org, c.now) ? quint32(1) << f : 0;
        qsizetype& at = c.shapeOf[std::pair{kept, e.project}];
        if (at == 0) {
            Counting::Shape shape;
            for (qsizetype f = 0; f < fixed.size(); ++f)
                if (kept & (quint32(1) << f))
                    shape.counted << fixed[f];
            shape.counted << Filter::ofProject(e.project);
            c.shapes << std::move(shape);
            at = c.shapes.size();
        }
        Counting::Shape& shape = c.shapes[at - 1];
        e.counted = shape.counted;
        ++shape.sessions;
    }
    if (c.next < c.sessions.size())
        return;
    for (const Counting::Shape& shape : std::as_const(c.shapes))
        for (const Filter& f : shape.counted)
            m_counts[f] += shape.sessions;
    c.shapes.clear();
    c.shapeOf.clear();
}

bool SidebarIndex::countPart(Store& store, qsizetype sessions, const QDateTime& now)
{
    if (m_built || countComplete(store, now))
        return true;
    if (!countIsOfStore(store) || m_counting->next == m_counting->sessions.size())
        startCount(store, now);
    countTo(store, m_counting->next + std::max<qsizetype>(1, sessions));
    return m_counting->next == m_counting->sessions.size();
}

void SidebarIndex::rebuild(Store& store, const Filter& filter, const QString& query, const QDateTime& now)
{
    // The list of the same filter without a query is set aside: a query
    // keeps those of its sessions whose text holds it, in their order.
    const bool sameFilter = m_built && m_filter == filter && now.toMSecsSinceEpoch() < m_expiry;
    if (sameFilter && m_listIsBase) {
        m_base = std::move(m_list);
        m_baseKeys = std::move(m_keys);
        m_baseKept = true;
    } else if (!sameFilter) {
        m_baseKept = false;
        Pools::release(std::exchange(m_base, {}));
        m_baseKeys.clear();
    }
    m_filter = filter;
    m_query = query;
    m_pieces = SessionList::queryPieces(query);
    if (!m_built) {
        // The counts do not depend on the filter or the query: they are
        // made again only when the index was let go. A count made in parts
        // is taken as it is when it is complete and still the store's.
        if (!countComplete(store, now)) {
            startCount(store, now);
            countTo(store, store.sessions().size());
        }
        Pools::release(std::exchange(m_counting, {}));
    }
    m_built = true;
    if (m_baseKept) {
        if (m_pieces.isEmpty()) {
            Pools::release(std::exchange(m_list, std::move(m_base)));
            m_keys = std::move(m_baseKeys);
            m_base = {};
            m_baseKeys = {};
            m_baseKept = false;
            m_listIsBase = true;
            return;
        }
        std::vector<const SessionInfo*> records;
        records.reserve(size_t(m_base.size()));
        for (const SessionRef& s : std::as_const(m_base))
            records.push_back(s.get());
        const std::vector<char> found = store.matchSearch(records, m_pieces);
        QList<SessionRef> list;
        m_keys.clear();
        for (qsizetype i = 0; i < m_base.size(); ++i) {
            if (found[size_t(i)]) {
                list << m_base[i];
                m_keys << m_baseKeys[i];
            }
        }
        Pools::release(std::exchange(m_list, std::move(list)));
        m_listIsBase = false;
        return;
    }
    // Which sessions are listed comes from the store's own search, which
    // runs on several threads; the rows share the store's records.
    const std::vector<SessionList::Listed> listed = store.listed(filter, query);
    m_snapshot.take(store.sessions());
    QList<SessionRef> list;
    list.reserve(qsizetype(listed.size()));
    m_keys.clear();
    m_keys.reserve(qsizetype(listed.size()));
    for (const SessionList::Listed& l : listed) {
        list << m_snapshot.at(l.index);
        m_keys << Key{l.pinned, l.date};
    }
    // The list let go may hold the last records of an older snapshot: they
    // are freed on the pool, not on the GUI thread.
    Pools::release(std::exchange(m_list, std::move(list)));
    m_listIsBase = m_pieces.isEmpty();
}

int SidebarIndex::rowOf(const QString& id, const Key& key) const
{
    // The rows are ordered by key: search the run of equal keys.
    const auto first = std::lower_bound(m_keys.cbegin(), m_keys.cend(), key, &SidebarIndex::before);
    for (auto it = first; it != m_keys.cend() && !before(key, *it); ++it) {
        const int row = int(it - m_keys.cbegin());
        if (m_list[row]->id == id)
            return row;
    }
    return -1;
}

int SidebarIndex::insertionRow(const Key& key) const
{
    // After every row that comes before it or ties with it.
    return int(std::upper_bound(m_keys.cbegin(), m_keys.cend(), key, &SidebarIndex::before) - m_keys.cbegin());
}

void SidebarIndex::drop(const QString& id, QList<Edit>* edits)
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return;
    const Entry e = *it;
    m_entries.erase(it);
    count(e, -1);
    if (--m_projects[e.project] <= 0)
        m_projects.remove(e.project);
    const int row = rowOf(id, e.key);
    if (row < 0)
        return;
    m_list.removeAt(row);
    m_keys.removeAt(row);
    if (edits)
        *edits << Edit{Edit::Kind::remove, row, {}};
}

void SidebarIndex::add(Store& store, const SessionInfo& s, const QDateTime& now, QList<Edit>* edits)
{
    bool listed = false;
    Entry e = entryFor(store, s, now, &listed);
    count(e, 1);
    ++m_projects[e.project];
    if (listed) {
        const int row = insertionRow(e.key);
        const SessionRef ref = SessionSnapshot::own(s);
        m_list.insert(row, ref);
        m_keys.insert(row, e.key);
        if (edits)
            *edits << Edit{Edit::Kind::insert, row, ref};
    }
    m_entries.insert(s.id, std::move(e));
}

bool SidebarIndex::apply(Store& store, const SessionChanges& changes, QList<Edit>* edits, const QDateTime& now)
{
    // A list set aside no longer holds the sessions as they are.
    if (m_baseKept) {
        m_baseKept = false;
        Pools::release(std::exchange(m_base, {}));
        m_baseKeys.clear();
    }
    if (!m_built || now.toMSecsSinceEpoch() >= m_expiry || store.smartOwned() != m_owned)
        return false;
    // A whole new list carries no records of its own: it is counted afresh.
    if (changes.allAdded)
        return false;
    // Past a quarter of the sessions the edits cost more than a rebuild.
    if (changes.size() > std::max<qsizetype>(64, m_entries.size() / 4))
        return false;
    for (const QString& id : changes.removed)
        drop(id, edits);
    for (const QString& id : changes.changed) {
        const auto record = changes.records.constFind(id);
        const auto old = m_entries.constFind(id);
        if (record == changes.records.cend())
            continue;
        if (old == m_entries.cend()) {
            add(store, *record, now, edits);
            continue;
        }
        bool listed = false;
        Entry e = entryFor(store, *record, now, &listed);
        const int row = rowOf(id, old->key);
        // Still listed at the same place: the row only repaints.
        if (row >= 0 && listed && !before(old->key, e.key) && !before(e.key, old->key)) {
            count(*old, -1);
            count(e, 1);
            if (old->project != e.project) {
                if (--m_projects[old->project] <= 0)
                    m_projects.remove(old->project);
                ++m_projects[e.project];
            }
            m_entries.insert(id, std::move(e));
            m_list[row] = SessionSnapshot::own(*record);
            if (edits)
                *edits << Edit{Edit::Kind::update, row, m_list[row]};
            continue;
        }
        drop(id, edits);
        add(store, *record, now, edits);
    }
    for (const QString& id : changes.added) {
        const auto record = changes.records.constFind(id);
        if (record == changes.records.cend())
            continue;
        drop(id, edits); // an id already held is replaced, never doubled
        add(store, *record, now, edits);
    }
    return true;
}

QStringList SidebarIndex::projects() const
{
    QStringList out = m_projects.keys();
    std::sort(out.begin(), out.end());
    return out;
}
