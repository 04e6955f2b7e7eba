// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "catalogue/SessionInfo.h"

// What a replacement of the session list changed, by session id: the ids
// that came, the ids that went and the ids whose record (or organisation
// data) differs. Worked out off the GUI thread for a rescan, so a view
// updates only the rows that changed; an empty set means nothing changed.
struct SessionChanges
{
    QStringList added;
    QStringList removed;
    QStringList changed;
    // The new record of every added and changed id.
    QHash<QString, SessionInfo> records;
    // The list replaced an empty one: every session of the new list came.
    // `added` and `records` stay empty then (the new list holds them), so a
    // list of 10,000 is not copied once more; `allCount` is its length.
    bool allAdded = false;
    qsizetype allCount = 0;

    bool isEmpty() const { return !allAdded && added.isEmpty() && removed.isEmpty() && changed.isEmpty(); }
    qsizetype size() const { return (allAdded ? allCount : 0) + added.size() + removed.size() + changed.size(); }

    // The differences from `before` to `after`, in the order of `after`
    // (removed ones in the order of `before`). An id listed twice counts
    // by its first record.
    static SessionChanges between(const QList<SessionInfo>& before, const QList<SessionInfo>& after);
    // One session whose row may look different (its organisation data
    // changed).
    static SessionChanges changedOne(const SessionInfo& session);
    // Every session of `after`, which replaces an empty list.
    static SessionChanges allOf(const QList<SessionInfo>& after);
};
