// SPDX-License-Identifier: GPL-3.0-or-later
//
// Output throughput of the embedded terminal. One file of mixed output (plain
// lines, 16/256/true colours, bold and underline, cursor moves, line erases,
// progress lines rewritten with a carriage return, accented and wide
// characters) is written once; then `cat` of it runs
//   1. in a TerminalSession whose TerminalView is shown (offscreen),
//   2. in a detached tmux session of the same size (the anchor),
// each timed until the terminal has taken all of it. Prints MB/s for both,
// the ratio, and the longest the event loop stalled during the embedded run
// (the window's responsiveness during the flood).
#include <algorithm>
#include <cstdio>
#include <random>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalView.h"

namespace {

QByteArray makeOutput(qint64 bytes)
{
    std::mt19937 rng(42);
    const char* words[] = {"src/terminals/TerminalScreen.cpp",
                           "error:",
                           "warning:",
                           "compilando",
                           "ñandú",
                           "漢字",
                           "función",
                           "return",
                           "0x7ffd",
                           "[OK]",
                           "test",
                           "build",
                           "línea",
                           "█▓▒░"};
    QByteArray out;
    out.reserve(bytes + 4096);
    int line = 0;
    while (out.size() < bytes) {
        ++line;
        const int kind = int(rng() % 10);
        if (kind == 0) {
            // A progress line rewritten in place.
            for (int p = 0; p <= 100; p += 10)
                out += "\r\x1b[2K[" + QByteArray(p / 5, '#') + QByteArray(20 - p / 5, ' ') + "] "
                       + QByteArray::number(p) + "%";
            out += "\r\n";
            continue;
        }
        if (kind == 1)
            out += "\x1b[1;32m✔\x1b[0m ";
        const int n = 4 + int(rng() % 14);
        for (int w = 0; w < n; ++w) {
            const int style = int(rng() % 8);
            if (style == 0)
                out += "\x1b[38;5;" + QByteArray::number(int(rng() % 256)) + "m";
            else if (style == 1)
                out += "\x1b[38;2;" + QByteArray::number(int(rng() % 256)) + ";" + QByteArray::number(int(rng() % 256))
                       + ";" + QByteArray::number(int(rng() % 256)) + "m";
            else if (style == 2)
                out += "\x1b[1;4m";
            out += words[rng() % (sizeof words / sizeof *words)];
            if (style <= 2)
                out += "\x1b[0m";
            out += ' ';
        }
        if (kind == 2)
            out += "\x1b[5D\x1b[K";
        out += "\r\n";
    }
    return out;
}

double mbPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? (double(bytes) / (1024.0 * 1024.0)) / (double(ms) / 1000.0) : 0.0;
}

struct Embedded
{
    qint64 ms = -1;
    qint64 maxStallMs = 0;
    int repaints = 0;
    double paintMs = 0;        // one repaint of the full, busy screen
    double longestPaintMs = 0; // the longest paint during the flood
};

Embedded runEmbedded(const QString& file, int rows, int cols, bool shown)
{
    TerminalSession session(QStringLiteral("bench"));
    TerminalView* view = TerminalView::of(&session);
    const QSizeF cell = view->cellSize();
    view->resize(int(cols * cell.width()) + 20, int(rows * cell.height()));
    if (shown)
        view->show();
    Embedded result;
    QObject::connect(view, &TerminalView::repainted, view, [&] { ++result.repaints; });
    // Times each paint of the view during the flood.
    struct PaintClock : QObject
    {
        double* longest = nullptr;
        int paints = 0;
        bool inside = false;
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            if (e->type() != QEvent::Paint || inside)
                return false;
            inside = true;
            ++paints;
            QElapsedTimer clock;
            clock.start();
            watched->event(e);
            *longest = std::max(*longest, double(clock.nsecsElapsed()) / 1e6);
            inside = false;
            return true;
        }
    } paintClock;
    paintClock.longest = &result.longestPaintMs;
    view->installEventFilter(&paintClock);
    if (shown) {
        // The window's first paint is its start-up (its backing store, the
        // painters' first use), not a stall of the flood: it is over before
        // the program starts.
        QElapsedTimer wait;
        wait.start();
        while (paintClock.paints == 0 && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // A 5 ms timer measures how long the event loop is held at most.
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        result.maxStallMs = std::max(result.maxStallMs, sinceTick.elapsed());
        sinceTick.restart();
    });
    ticker.start(5);

    const QString marker = QStringLiteral("FIN-DEL-BANCO");
    bool done = false;
    bool flowing = false;
    QObject::connect(&session, &TerminalSession::screenChanged, &session, [&] {
        if (!flowing) {
            // Stalls count from the first output on (not the start-up).
            flowing = true;
            result.maxStallMs = 0;
            result.longestPaintMs = 0;
            sinceTick.restart();
        }
        const TerminalSnapshot& s = session.screen();
        for (int r = 0; r < s.rows() && !done; ++r)
            if (s.rowText(r) == marker)
                done = true;
    });
    // The loop sleeps between events (a spinning loop would take a core
    // from the terminal it measures).
    QEventLoop loop;
    QObject::connect(&session, &TerminalSession::screenChanged, &loop, [&] {
        if (done)
            loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    qputenv("SHELL", "/bin/sh");
    session.start(QDir::tempPath(), QStringLiteral("stty -echo; clear; cat '") + file
                                        + QStringLiteral("'; printf '\\033[0m\\n%s\\n' ") + marker
                                        + QStringLiteral("; sleep 30"));
    clock.start();
    sinceTick.restart();
    if (!done)
        loop.exec();
    result.ms = done ? clock.elapsed() : -1;
    // Fill the screen with the busiest part of the output and time repaints.
    session.sendText(QStringLiteral("\x03"));
    if (shown) {
        view->removeEventFilter(&paintClock);
        const QByteArray sample = makeOutput(64 * 1024);
        // The terminal's thread parses it; the marker at the top says it is done.
        session.feed(sample + "\x1b[HMUESTRA");
        QElapsedTimer wait;
        wait.start();
        while (!session.screen().rowText(0).startsWith(QLatin1String("MUESTRA")) && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QElapsedTimer paint;
        paint.start();
        constexpr int kPaints = 50;
        for (int i = 0; i < kPaints; ++i)
            view->repaint();
        result.paintMs = double(paint.nsecsElapsed()) / 1e6 / kPaints;
    }
    session.stop();
    return result;
}

qint64 runTmux(const QString& file, int rows, int cols)
{
    const QString tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    if (tmux.isEmpty())
        return -1;
    const QString socket = QStringLiteral("qv-bench-%1").arg(QCoreApplication::applicationPid());
    auto run = [&](const QStringList& args, int timeoutMs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tmux,
                QStringList{QStringLiteral("-L"), socket, QStringLiteral("-f"), QStringLiteral("/dev/null")} + args);
        p.waitForFinished(timeoutMs);
        return p.exitCode();
    };
    QElapsedTimer clock;
    clock.start();
    run({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QString::number(cols),
         QStringLiteral("-y"), QString::number(rows),
         QStringLiteral("cat '") + file + QStringLiteral("'; tmux -L ") + socket
             + QStringLiteral(" wait-for -S qv-done; sleep 30")},
        10000);
    run({QStringLiteral("wait-for"), QStringLiteral("qv-done")}, 600000);
    const qint64 ms = clock.elapsed();
    run({QStringLiteral("kill-server")}, 10000);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 mb = 100;
    int cols = 200, rows = 50;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--mb"))
            mb = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--cols"))
            cols = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("salida.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeOutput(mb * 1024 * 1024)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const qint64 bytes = QFileInfo(file).size();
    std::printf("terminal throughput: %.1f MB of mixed output, %dx%d\n", double(bytes) / 1048576.0, cols, rows);

    const Embedded embedded = runEmbedded(file, rows, cols, !args.contains(QLatin1String("--hidden")));
    const qint64 tmuxMs = runTmux(file, rows, cols);
    const double ours = mbPerSecond(bytes, embedded.ms);
    const double anchor = mbPerSecond(bytes, tmuxMs);
    std::printf("  embedded view : %8.1f MB/s  (%lld ms, %d repaints, longest event-loop stall %lld ms, "
                "longest paint %.1f ms, full-screen repaint %.1f ms)\n",
                ours, static_cast<long long>(embedded.ms), embedded.repaints,
                static_cast<long long>(embedded.maxStallMs), embedded.longestPaintMs, embedded.paintMs);
    if (tmuxMs >= 0)
        std::printf("  tmux (anchor) : %8.1f MB/s  (%lld ms)\n  ratio embedded/tmux: %.2f\n", anchor,
                    static_cast<long long>(tmuxMs), anchor > 0 ? ours / anchor : 0.0);
    else
        std::printf("  tmux (anchor) : not installed\n");
    return embedded.ms < 0 ? 1 : 0;
}
