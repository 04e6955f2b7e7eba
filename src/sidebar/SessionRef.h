// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QList>

#include "catalogue/SessionInfo.h"

// A listed session as the sidebar's index and its rows hold it: shared,
// never copied, so a keystroke that lists 10,000 sessions copies no record.
using SessionRef = std::shared_ptr<const SessionInfo>;

// One shallow copy of the store's list whose records are handed out as
// SessionRefs; each of them keeps the copy alive. A record that comes from
// a change set is made a SessionRef of its own (SessionSnapshot::own).
class SessionSnapshot
{
public:
    // Holds `sessions`; a snapshot that still shares its records with it
    // (the store has not replaced its list since) is kept as it is.
    void take(const QList<SessionInfo>& sessions);
    bool holds(const QList<SessionInfo>& sessions) const
    {
        return m_list && m_list->size() == sessions.size() && m_list->constData() == sessions.constData();
    }
    const QList<SessionInfo>& list() const;
    SessionRef at(qsizetype i) const { return SessionRef(m_list, &m_list->at(i)); }

    static SessionRef own(const SessionInfo& record) { return std::make_shared<const SessionInfo>(record); }

private:
    std::shared_ptr<const QList<SessionInfo>> m_list;
};
