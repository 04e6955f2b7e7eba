// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include "Sandbox.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"

// The visible rows of a terminal, joined by line feeds.
inline QString screenText(const TerminalSession& s)
{
    QStringList rows;
    for (int r = 0; r < s.screen().rows(); ++r)
        rows << s.screen().rowText(r);
    return rows.join(QLatin1Char('\n'));
}

// Waits until the terminal shows `text` somewhere on its screen.
inline bool shows(const TerminalSession& s, const QString& text, int ms = 10000)
{
    return waitFor([&] { return screenText(s).contains(text); }, ms);
}
