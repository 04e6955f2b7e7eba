// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include "Sandbox.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"

// What a real terminal of the store shows, for tests that watch it.
inline QString screenText(const TerminalSession& s)
{
    QStringList rows;
    for (int r = 0; r < s.screen().rows(); ++r)
        rows << s.screen().rowText(r);
    return rows.join(QLatin1Char('\n'));
}

inline bool shows(const TerminalSession& s, const QString& text, int ms = 15000)
{
    return waitFor([&] { return screenText(s).contains(text); }, ms);
}

// Runs the deletions the store left for later (replaced or closed terminals).
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
