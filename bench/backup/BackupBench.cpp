// SPDX-License-Identifier: GPL-3.0-or-later
//
// The backup pass runs every 120 s inside the application over thousands of
// files, so a pass that finds nothing to copy must cost no more than reading
// the attributes of each tool file and its archive copy. This benchmark
// builds a tool home of N transcripts (N = first argument, 5000 by
// default), makes the first pass, then times unchanged passes against the
// anchor "two stat() calls per file" over the same paths.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/BenchSupport.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"

namespace {

using BenchSupport::msSince;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    qputenv("QUORVANTEL_HOME", QFile::encodeName(home));
    qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(dir.path() + QStringLiteral("/support")));
    Paths::resetForTesting();

    QList<QByteArray> pairs; // source, copy, source, copy, ...
    const QByteArray line = "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"hola\"}}\n";
    for (int i = 0; i < n; ++i) {
        const bool claude = i % 2 == 0;
        const QString rel = claude ? QStringLiteral("-home-ana-p%1/s%2.jsonl").arg(i % 40).arg(i)
                                   : QStringLiteral("2026/01/%1/rollout-%2.jsonl").arg(10 + i % 20).arg(i);
        const QString source =
            home + (claude ? QStringLiteral("/.claude/projects/") : QStringLiteral("/.codex/sessions/")) + rel;
        const QString copy =
            Paths::archive() + (claude ? QStringLiteral("/") : QStringLiteral("/codex/sessions/")) + rel;
        QDir().mkpath(source.left(source.lastIndexOf(u'/')));
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(line.repeated(4 + i % 16)) < 0)
            return 1;
        pairs << QFile::encodeName(source) << QFile::encodeName(copy);
    }

    auto t0 = std::chrono::steady_clock::now();
    const int copied = Backup::run();
    const double first = msSince(t0);

    constexpr int rounds = 7;
    double pass = 1e300;
    double anchor = 1e300;
    for (int r = 0; r < rounds; ++r) {
        t0 = std::chrono::steady_clock::now();
        if (Backup::run() != 0)
            return 1;
        pass = std::min(pass, msSince(t0));
        t0 = std::chrono::steady_clock::now();
        struct stat st;
        for (const QByteArray& p : pairs)
            ::stat(p.constData(), &st);
        anchor = std::min(anchor, msSince(t0));
    }
    std::printf("files: %d, first pass: %.1f ms (%d copied)\n", n, first, copied);
    std::printf("unchanged pass: %.2f ms (best of %d)\n", pass, rounds);
    std::printf("anchor, two stat() per file: %.2f ms\n", anchor);
    std::printf("ratio pass / anchor: %.2f\n", pass / anchor);
    return 0;
}
