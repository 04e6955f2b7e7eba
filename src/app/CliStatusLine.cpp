// SPDX-License-Identifier: GPL-3.0-or-later
//
// The hidden mode the Claude tool runs as its status-line command: the
// status JSON arrives on standard input; its rate_limits member is written
// whole and atomically to the capture file. Nothing is printed, so the
// tool's status line stays empty.
#include <cstdio>

#include <QByteArray>
#include <QString>

#include "app/CliModes.h"
#include "usage/ClaudeLimits.h"

namespace {

// A status JSON is a few kilobytes; anything far larger is not one.
constexpr qsizetype kInputLimit = 4 * 1024 * 1024;

} // namespace

int CliModes::claudeLimits(const QString& captureFile)
{
    QByteArray input;
    char buffer[16384];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
        if (n > 0) {
            input.append(buffer, qsizetype(n));
            if (input.size() > kInputLimit)
                return 1;
        }
        if (n < sizeof buffer)
            break;
    }
    return ClaudeLimits::store(input, captureFile).ok() ? 0 : 1;
}
