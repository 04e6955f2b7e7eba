// SPDX-License-Identifier: GPL-3.0-or-later
//
// Code workspace benchmark, offscreen, on a project of N entries (default
// 4,000) beside an ignored node_modules of M files (default 100,000):
//  - an unchanged 3-second check: GUI time per tick (median of 15) against
//    the anchor, one lstat of every counted entry (goal: at most 10 ms and
//    2× the anchor);
//  - the tree after one file changed: the check that finds it plus the
//    redraw of the tree with its open folders kept (median of 9; goal 30 ms);
//  - pasting a copy of a folder of F files of K KiB (default 2,000 × 100 KiB;
//    the full case is --copy-files 20000 --copy-kb 100): the longest stall
//    of the event loop while it runs and the total against `cp -a` of the
//    same folder (goals: 50 ms and 1.3×);
//  - a divider drag of 200 moves: the slowest move with its redraw (goal
//    16 ms).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "codepane/widgets/CodeWorkspaceView.h"
#include "codepane/widgets/FileTreeView.h"
#include "workspace/CodeWorkspaceModel.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void write(const QString& path, qsizetype bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QByteArray(bytes, 'x'));
}

// Turns the event loop until `done`, returning the longest gap between two
// turns in milliseconds.
template <typename Done>
double longestStall(Done done)
{
    double longest = 0;
    auto last = Clock::now();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto now = Clock::now();
        longest = std::max(longest, ms(now - last));
        last = now;
    }
    return longest;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int entries = 4000, ignored = 100000, copyFiles = 2000, copyKb = 100;
    for (int i = 1; i + 1 < argc; ++i) {
        const int value = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--entries"))
            entries = value;
        else if (!std::strcmp(argv[i], "--ignored"))
            ignored = value;
        else if (!std::strcmp(argv[i], "--copy-files"))
            copyFiles = value;
        else if (!std::strcmp(argv[i], "--copy-kb"))
            copyKb = value;
    }

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    const QString root = dir.path() + QStringLiteral("/proyecto");
    // 40 folders of files, the rest of the budget spread over them.
    const int folders = 40;
    for (int f = 0; f < folders; ++f)
        QDir().mkpath(root + QStringLiteral("/src/m%1").arg(f));
    for (int i = 0; i < entries - folders - 1; ++i)
        write(root + QStringLiteral("/src/m%1/f%2.txt").arg(i % folders).arg(i), 64);
    for (int i = 0; i < ignored; ++i) {
        if (i % 1000 == 0)
            QDir().mkpath(root + QStringLiteral("/node_modules/p%1").arg(i / 1000));
        write(root + QStringLiteral("/node_modules/p%1/i%2.js").arg(i / 1000).arg(i), 16);
    }
    std::printf("project: %d entries, ignored node_modules of %d files\n", entries, ignored);

    CodeWorkspaceView view(root, false, std::nullopt);
    view.resize(1200, 800);
    view.show();
    CodeWorkspaceModel& model = view.model();
    QElapsedTimer wait;
    wait.start();
    while ((model.gitBusy() || model.tree().isEmpty()) && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    model.autoRefresh(); // the first check takes the fingerprint
    QCoreApplication::processEvents();
    view.fileTree()->expandAll();

    // Unchanged checks.
    std::vector<double> ticks, anchors;
    QStringList paths;
    for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString p = it.next();
        if (!p.contains(QStringLiteral("/node_modules")))
            paths.append(p);
    }
    for (int r = 0; r < 15; ++r) {
        // The ticker's check: GUI time to start it plus GUI time to apply
        // what comes back.
        auto t = Clock::now();
        model.tick();
        const double start = ms(Clock::now() - t);
        ticks.push_back(std::max(start, longestStall([&] { return !model.gitBusy(); })));
        t = Clock::now();
        struct stat st
        {
        };
        for (const QString& p : std::as_const(paths))
            ::lstat(QFile::encodeName(p).constData(), &st);
        anchors.push_back(ms(Clock::now() - t));
    }
    const double tick = median(ticks), anchor = median(anchors);
    std::printf("unchanged check: longest GUI turn %.2f ms (fingerprint on the pool); anchor lstat of %lld entries "
                "%.2f ms; ratio %.2f "
                "(goal 10 ms, 2x)\n",
                tick, qlonglong(paths.size()), anchor, tick / anchor);

    // A change: the check that sees it and the tree redrawn.
    std::vector<double> rebuilds;
    for (int r = 0; r < 9; ++r) {
        write(root + QStringLiteral("/src/m3/cambio-%1.txt").arg(r), 10);
        // The longest turn of the GUI thread from the tick to the redrawn
        // tree (the versions reload runs git on the pool meanwhile).
        model.tick();
        rebuilds.push_back(longestStall([&] { return !model.gitBusy(); }));
        QFile::remove(root + QStringLiteral("/src/m3/cambio-%1.txt").arg(r));
        model.autoRefresh();
        QCoreApplication::processEvents();
    }
    std::printf("tree after a change: longest GUI turn %.2f ms, %lld folders kept open (goal 30 ms)\n",
                median(rebuilds), qlonglong(view.fileTree()->expandedPaths().size()));

    // Paste a copy of a large folder.
    const QString big = root + QStringLiteral("/grande");
    QDir().mkpath(big);
    for (int i = 0; i < copyFiles; ++i) {
        if (i % 500 == 0)
            QDir().mkpath(big + QStringLiteral("/d%1").arg(i / 500));
        write(big + QStringLiteral("/d%1/b%2.bin").arg(i / 500).arg(i), qsizetype(copyKb) * 1024);
    }
    const auto cpStart = Clock::now();
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), big, dir.path() + QStringLiteral("/cp-copia")});
    const double cpMs = ms(Clock::now() - cpStart);
    model.withFiles([&](ProjectFiles& files) { files.clipboardItem = FileClip{big, false}; });
    const auto pasteStart = Clock::now();
    model.withFiles([&](ProjectFiles& files) { files.paste(root); });
    const double stall = longestStall([&] { return model.message() == QStringLiteral("Copiado") && !model.gitBusy(); });
    const double pasteMs = ms(Clock::now() - pasteStart);
    std::printf("paste of %d files, %d MB: longest stall %.1f ms, total %.0f ms; cp -a %.0f ms; ratio %.2f "
                "(goals 50 ms, 1.3x)\n",
                copyFiles, int(qint64(copyFiles) * copyKb / 1024), stall, pasteMs, cpMs, pasteMs / cpMs);

    // A divider drag of 200 moves, once the folder's check has taken in the
    // 2,000 files this benchmark wrote into the project for the paste: that
    // is the check taking in a change (the tree after a change, timed
    // above), which the next 3-second tick would otherwise do in the middle
    // of the drag, and not a move of the divider.
    model.autoRefresh();
    (void)longestStall([&] { return !model.gitBusy(); });
    double slowest = 0;
    for (int i = 0; i < 200; ++i) {
        const auto t = Clock::now();
        model.dragChanged(i % 100);
        QCoreApplication::processEvents();
        slowest = std::max(slowest, ms(Clock::now() - t));
    }
    model.dragEnded();
    std::printf("divider drag: slowest of 200 moves %.2f ms (goal 16 ms)\n", slowest);
    return 0;
}
