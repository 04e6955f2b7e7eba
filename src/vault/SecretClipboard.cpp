// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/SecretClipboard.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QCoreApplication>
#include <QTimer>

namespace {

// Touched on the main thread only.
std::optional<qint64> g_count;

} // namespace

void SecretClipboard::copy(const QString& text, const ClipboardAccess& board, double clearAfterSeconds)
{
    if (!board.writeConcealed || !board.changeCount)
        return;
    board.writeConcealed(text);
    const qint64 after = board.changeCount();
    if (board.general)
        g_count = after;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !board.clear)
        return;
    double seconds = std::isfinite(clearAfterSeconds) ? clearAfterSeconds : 0.0;
    seconds = std::clamp(seconds, 0.0, 24.0 * 3600.0);
    const auto ms = std::chrono::milliseconds(static_cast<qint64>(std::llround(seconds * 1000.0)));
    // Each copy clears only itself: a later copy, ours or anyone's, has
    // moved the count on, and this one then does nothing.
    QTimer::singleShot(ms, app, [board, after] {
        if (board.changeCount() == after)
            board.clear();
    });
}

std::optional<qint64> SecretClipboard::count()
{
    return g_count;
}

void SecretClipboard::clearAtLock(const ClipboardAccess& general)
{
    if (g_count && general.changeCount && general.clear && general.changeCount() == *g_count)
        general.clear();
    g_count.reset();
}
