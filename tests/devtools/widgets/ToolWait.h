// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "devtools/widgets/LiveCompute.h"

// Turns the event loop until `done` holds or five seconds have passed; true
// when it holds.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Until a tool's recompute has shown its result for the current inputs.
inline bool settled(const LiveCompute* compute)
{
    return waitUntil([compute] { return !compute->busy(); });
}
