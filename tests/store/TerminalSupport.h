// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include "Sandbox.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"

// What a real terminal of the store shows, for tests that watch it: a line
// the terminal wrapped at its right edge reads as the one line the program
// wrote, so what a check looks for does not depend on the terminal's width.
inline QString screenText(const TerminalSession& s)
{
    QString text;
    for (int r = 0; r < s.screen().rows(); ++r) {
        text += s.screen().rowText(r);
        if (r + 1 < s.screen().rows() && !s.screen().line(r).wrapped)
            text += QLatin1Char('\n');
    }
    return text;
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
