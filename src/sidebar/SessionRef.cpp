// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/SessionRef.h"

#include "base/Pools.h"

void SessionSnapshot::take(const QList<SessionInfo>& sessions)
{
    if (holds(sessions))
        return;
    // The copy let go may be the last holder of 20,000 records: it is freed
    // on the pool, not on the GUI thread.
    Pools::release(std::exchange(m_list, std::make_shared<const QList<SessionInfo>>(sessions)));
}

const QList<SessionInfo>& SessionSnapshot::list() const
{
    static const QList<SessionInfo> none;
    return m_list ? *m_list : none;
}
