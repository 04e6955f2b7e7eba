// SPDX-License-Identifier: GPL-3.0-or-later
//
// Builds a throw-away repository of N files (default 20000) with one edited
// and one new file, then times, as the median of several rounds:
//   - Git::iterationCount and Git::changedFiles (gated runs), against
//   - the anchor: the same git command started once through Spawn with no
//     gate, which is what a run costs at the least.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/BenchSupport.h"
#include "base/Spawn.h"
#include "workspace/Git.h"

namespace {

using BenchSupport::medianMs;

bool bareGit(const QString& dir, const QStringList& args)
{
    Spawn::Options o;
    o.program = *Git::executable();
    o.arguments = Git::hardeningOptions() + Git::identityOptions() + args;
    o.workingDirectory = dir;
    return Spawn::run(o).succeeded();
}

void write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    if (!Git::executable()) {
        std::printf("no git\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString repo = tmp.path() + QLatin1String("/repo");
    for (int i = 0; i < files; ++i)
        write(repo + QStringLiteral("/d%1/f%2.txt").arg(i / 500).arg(i), QByteArray::number(i) + '\n');
    Git::initIfNeeded(repo);
    write(repo + QLatin1String("/d0/f0.txt"), "edited\n");
    write(repo + QLatin1String("/nuevo.txt"), "new\n");
    constexpr int rounds = 15;

    const double countGated = medianMs(rounds, [&] { (void)Git::iterationCount(repo); });
    const double countBare = medianMs(rounds, [&] {
        (void)bareGit(repo, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")});
    });
    const double statusGated = medianMs(rounds, [&] { (void)Git::changedFiles(repo); });
    const double statusBare = medianMs(rounds, [&] {
        (void)bareGit(repo, {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-uall"),
                             QStringLiteral("--no-renames"), QStringLiteral("-z")});
    });

    std::printf("repository of %d files, median of %d rounds\n", files, rounds);
    std::printf("iterationCount  %8.2f ms   anchor bare rev-list %8.2f ms   ratio %.2f\n", countGated, countBare,
                countGated / countBare);
    std::printf("changedFiles    %8.2f ms   anchor bare status   %8.2f ms   ratio %.2f\n", statusGated, statusBare,
                statusGated / statusBare);
    return 0;
}
