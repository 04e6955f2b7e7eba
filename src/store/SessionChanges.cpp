// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SessionChanges.h"

#include <QSet>

// Compares two session lists by hashing the old one, walking the new one against it and reporting
// as removed the ids that walk never met. Two shortcuts fill a result without comparing.
SessionChanges SessionChanges::between(const QList<SessionInfo>& before, const QList<SessionInfo>& after)
{
    SessionChanges out;
    QHash<QString, const SessionInfo*> old;
    old.reserve(before.size());
    // Pointers into `before` save copying the records; they hold because the list is not touched
    // until the return.
    for (const SessionInfo& s : before)
        if (!old.contains(s.id))
            old.insert(s.id, &s);
    QSet<QString> seen;
    seen.reserve(after.size());
    for (const SessionInfo& s : after) {
        if (seen.contains(s.id))
            continue;
        seen.insert(s.id);
        const auto it = old.constFind(s.id);
        if (it == old.cend()) {
            out.added << s.id;
            out.records.insert(s.id, s);
        } else if (!(**it == s)) {
            out.changed << s.id;
            out.records.insert(s.id, s);
        }
    }
    QSet<QString> gone;
    for (const SessionInfo& s : before) {
        if (!seen.contains(s.id) && !gone.contains(s.id)) {
            gone.insert(s.id);
            out.removed << s.id;
        }
    }
    return out;
}

SessionChanges SessionChanges::changedOne(const SessionInfo& session)
{
    SessionChanges out;
    out.changed << session.id;
    out.records.insert(session.id, session);
    return out;
}

SessionChanges SessionChanges::allOf(const QList<SessionInfo>& after)
{
    SessionChanges out;
    // An empty `after` leaves the flag false, so isEmpty() reports no change.
    out.allAdded = !after.isEmpty();
    out.allCount = after.size();
    return out;
}
