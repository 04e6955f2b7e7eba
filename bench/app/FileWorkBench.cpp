// SPDX-License-Identifier: GPL-3.0-or-later
//
// The longest GUI-thread stall during the store's file work, measured as the
// largest gap between ticks of a 1 ms timer (target under 100 ms each):
//
//  export   the Markdown export of a Claude transcript of --export-mb
//           megabytes (default 1024), from the panel's answer to the file
//           being written;
//  delete   deleting a session while another process holds the archive
//           lock for --hold seconds (default 20), as a backup pass does;
//  resume   resuming an archived session of --resume-mb megabytes (default
//           500), until its terminal runs.
// Anchor: the largest gap of the same timer over an idle second.
//
//   bench_file_work [--export-mb N] [--resume-mb N] [--hold S]
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "catalogue/Paths.h"
#include "store/Store.h"
#include "terminals/TerminalSession.h"

namespace {

// Runs the event loop until `done`, returning the largest gap between timer
// ticks in milliseconds.
double longestStall(const std::function<bool()>& done, int limitMs = 600000)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start(1);
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    worst = std::max(worst, clock.elapsed() - last);
    return double(worst);
}

QByteArray claudeLine(const QString& id, int i)
{
    return QStringLiteral(R"({"type":"%1","sessionId":"%2","message":{"role":"%1","content":"%3"}})")
               .arg(i % 2 ? QStringLiteral("assistant") : QStringLiteral("user"), id,
                    QString(400, QLatin1Char('a' + i % 26)))
               .toUtf8()
           + '\n';
}

SessionInfo writeTranscript(const QString& file, const QString& id, qint64 bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    for (int i = 0; f.size() < bytes; ++i)
        f.write(claudeLine(id, i));
    SessionInfo s;
    s.id = id;
    s.source = Source::claude;
    s.projectDir = QStringLiteral("-p");
    s.relPath = QStringLiteral("-p/") + id + QStringLiteral(".jsonl");
    s.cwd = QDir::homePath();
    return s;
}

qint64 argument(const QStringList& args, const QString& name, qint64 fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toLongLong() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 exportMb = argument(args, QStringLiteral("--export-mb"), 1024);
    const qint64 resumeMb = argument(args, QStringLiteral("--resume-mb"), 500);
    const qint64 holdS = argument(args, QStringLiteral("--hold"), 20);

    Store store;
    longestStall([&] { return !store.loading(); });
    const double idle = [] {
        QElapsedTimer t;
        t.start();
        return longestStall([&] { return t.elapsed() > 1000; });
    }();

    // Export.
    const QString big = Paths::claudeDir() + QStringLiteral("/projects/-p/11111111-0000-4000-8000-000000000001.jsonl");
    SessionInfo exported = writeTranscript(big, QStringLiteral("11111111-0000-4000-8000-000000000001"), exportMb << 20);
    exported.inOrigin = true;
    const QString out = home.path() + QStringLiteral("/export.md");
    store.platform().chooseSaveFile = [out](const QString&, const QString&,
                                            std::function<void(const std::optional<QString>&)> done) { done(out); };
    QSignalSpy written(&store, &Store::exportFinished);
    store.exportMarkdown(exported);
    const double exportStall = longestStall([&] { return !written.isEmpty(); });

    // Delete while another process holds the archive lock.
    QProcess pass;
    pass.start(QStringLiteral("flock"),
               {Paths::support() + QStringLiteral("/archivo.lock"), QStringLiteral("sleep"), QString::number(holdS)});
    pass.waitForStarted();
    QThread::msleep(200);
    QSignalSpy deleted(&store, &Store::deletionFinished);
    store.deleteSession(exported);
    const double deleteStall = longestStall([&] { return !deleted.isEmpty(); });
    pass.waitForFinished();

    // Resume an archived session.
    const QString id = QStringLiteral("22222222-0000-4000-8000-000000000002");
    SessionInfo archived =
        writeTranscript(Paths::archive() + QStringLiteral("/-p/") + id + QStringLiteral(".jsonl"), id, resumeMb << 20);
    archived.inOrigin = false;
    store.openTerminal(archived, false, false, QString());
    const double resumeStall = longestStall([&] { return store.terminalRunning(id); });
    for (TerminalSession* t : store.terminals())
        t->stop();

    std::printf("idle anchor: longest gap %.1f ms\n", idle);
    std::printf("export %lld MB: longest stall %.1f ms (%.1fx anchor)\n", exportMb, exportStall, exportStall / idle);
    std::printf("delete, lock held %lld s: longest stall %.1f ms (%.1fx anchor)\n", holdS, deleteStall,
                deleteStall / idle);
    std::printf("resume archived %lld MB: longest stall %.1f ms (%.1fx anchor)\n", resumeMb, resumeStall,
                resumeStall / idle);
    return 0;
}
