// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks share: their clock and timing loops, the process's
// resident memory, and the throw-away home a benchmark's fixtures live in.
// Header-only, included as "../support/BenchSupport.h"; benchmarks are never
// run by ctest.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace BenchSupport {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of `rounds` runs of `work`, in milliseconds.
inline double medianMs(int rounds, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < std::max(1, rounds); ++i) {
        const Clock::time_point start = Clock::now();
        work();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The fastest of `rounds` runs of `work`, in milliseconds.
inline double bestMs(int rounds, const std::function<void()>& work)
{
    double best = -1;
    for (int i = 0; i < std::max(1, rounds); ++i) {
        const Clock::time_point start = Clock::now();
        work();
        const double ms = msSince(start);
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Resident set size in bytes, from /proc.
inline qint64 residentBytes()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

// A temporary folder standing in for the user's home: HOME,
// QUORVANTEL_HOME, QUORVANTEL_SUPPORT, XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR point into it for as long as it lives; the home and the
// runtime folder exist. A benchmark that uses Paths calls
// Paths::resetForTesting() after making it.
class FixtureHome
{
public:
    FixtureHome()
    {
        put("HOME", home());
        put("QUORVANTEL_HOME", home());
        put("QUORVANTEL_SUPPORT", support());
        put("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
        put("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
        put("XDG_RUNTIME_DIR", root() + QStringLiteral("/run"));
        // Programs started in the home (shells, tools) need it to exist.
        QDir().mkpath(home());
        QDir().mkpath(root() + QStringLiteral("/run"));
        QFile::setPermissions(root() + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString root() const { return m_dir.path(); }
    QString home() const { return root() + QStringLiteral("/home"); }
    QString support() const { return root() + QStringLiteral("/support"); }

private:
    static void put(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }

    QTemporaryDir m_dir;
};

} // namespace BenchSupport
