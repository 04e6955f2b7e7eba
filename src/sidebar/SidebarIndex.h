// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <limits>
#include <memory>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "catalogue/SessionInfo.h"
#include "sidebar/SessionRef.h"
#include "store/Filter.h"
#include "store/Org.h"
#include "store/SessionChanges.h"

class Store;

// One window's sessions of "Nuevas" and the counts of its filter rows, kept
// up to date from the store's change sets instead of being worked out anew
// from 20,000 sessions on every change. `rebuild` makes it from the store
// for a filter and a query; `apply` takes a change set in and says, as
// edits of the list in order, which rows went, came and changed. It gives
// up (false) when a full rebuild is the right answer: another filter or
// query, a time boundary of the effective status passed, or a change set
// that touches a large share of the sessions.
class SidebarIndex
{
public:
    struct Edit
    {
        enum class Kind { remove, insert, update };
        Kind kind = Kind::update;
        int row = 0;        // in the list as it stands when the edit is made
        SessionRef session; // insert and update
    };

    // The full computation: the same list as Store::filtered(filter, query)
    // and the same counts as Sidebar::counts(store, now). An index that is
    // current and only asked for another filter or query keeps its counts.
    void rebuild(Store& store, const Filter& filter, const QString& query,
                 const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Takes the change set in; `edits` (optional) receives the list's edits.
    // False, with nothing changed, when the index must be rebuilt instead.
    bool apply(Store& store, const SessionChanges& changes, QList<Edit>* edits = nullptr,
               const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Forgets everything: the next use rebuilds.
    void invalidate() { m_built = false; }
    // The counts of an index to be rebuilt, made in parts beforehand: each
    // call counts up to `sessions` more sessions of the store's list and
    // says whether the count is complete. The next rebuild takes a complete
    // count as it is while the store's list, organisation data and smart
    // sessions are those it was made from; else it, or the next part,
    // counts from the start.
    bool countPart(Store& store, qsizetype sessions, const QDateTime& now = QDateTime::currentDateTimeUtc());

    bool built() const { return m_built; }
    bool builtFor(const Filter& filter, const QString& query) const
    {
        return m_built && m_filter == filter && m_query == query;
    }
    // The listed sessions: records of the store's list shared through one
    // snapshot of it, and those a change set brought, each on its own.
    const QList<SessionRef>& sessions() const { return m_list; }
    const QHash<Filter, int>& counts() const { return m_counts; }
    // Every project name of the listed sessions (also those of smart
    // sessions), sorted, as Store::allProjects.
    QStringList projects() const;
    // The number of sessions the store holds (the footer).
    qsizetype total() const { return m_entries.size(); }

private:
    struct Key
    {
        bool pinned = false;
        qint64 date = 0;
    };
    struct Entry
    {
        QList<Filter> counted; // the count filters the session adds one to
        QString project;
        Key key;
    };

    // Whether `a` comes before `b` in the list: pinned first, then newest.
    static bool before(const Key& a, const Key& b)
    {
        if (a.pinned != b.pinned)
            return a.pinned;
        return a.date > b.date;
    }
    // The entry of a session; with `listed`, also whether the filter and
    // the query keep it.
    Entry entryFor(Store& store, const SessionInfo& session, const QDateTime& now, bool* listed);
    void count(const Entry& entry, int delta);
    void noteExpiry(const SessionInfo& session, const Org& org, const QDateTime& now);
    // The row of a listed session, found among the rows of its key; -1 when
    // it is not listed.
    int rowOf(const QString& id, const Key& key) const;
    int insertionRow(const Key& key) const;
    void drop(const QString& id, QList<Edit>* edits);
    struct Counting;
    void startCount(Store& store, const QDateTime& now);
    void countTo(Store& store, qsizetype end);
    bool countComplete(Store& store, const QDateTime& now) const;
    bool countIsOfStore(Store& store) const;
    void add(Store& store, const SessionInfo& session, const QDateTime& now, QList<Edit>* edits);

    bool m_built = false;
    Filter m_filter;
    QString m_query;
    QStringList m_pieces;
    QSet<QString> m_owned;
    SessionSnapshot m_snapshot;
    QList<SessionRef> m_list;
    QList<Key> m_keys; // the key of each listed session, in list order
    // The filter's list without a query: the list itself while the query is
    // empty; set aside while a query narrows it, until a change set comes.
    // A keystroke then searches only these sessions, already in order.
    bool m_listIsBase = false;
    bool m_baseKept = false;
    QList<SessionRef> m_base;
    QList<Key> m_baseKeys;
    QHash<QString, Entry> m_entries;
    QHash<Filter, int> m_counts;
    QHash<QString, int> m_projects;
    // The first moment a session's status by its age changes.
    qint64 m_expiry = std::numeric_limits<qint64>::max();
    // The count being made (countPart), until a rebuild takes it.
    std::shared_ptr<Counting> m_counting;
};
