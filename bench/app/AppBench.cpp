// SPDX-License-Identifier: GPL-3.0-or-later
//
// Windowed start benchmark, two figures (median of 5 runs each):
//
//  cold     a new process starts as the program does and makes the
//           application (the store over a scan cache of N sessions, default
//           10,000, of P prompts each, default 12, whose rescan it does not
//           wait for) and shows the main window; timed from spawning to the
//           child's report that the window is exposed, and to its report that the cached list is
//           in the window (with the child's resident memory then, and 3 s
//           later, once the search texts are built). Anchor:
//           a new process showing a bare QMainWindow the same way. Targets:
//           the window under 1.5 s, the list under 300 ms, 150 MB.
//  handover with that instance running, the real program started with a
//           quorvantel://new address, timed to its exit. Anchor: spawning
//           /bin/true. Target under 300 ms.
//
//   bench_app [--sessions N] [--prompts P]   (uses DISPLAY when set, else offscreen)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "store/ScanCache.h"
#include "store/Store.h"
#include "app/widgets/QuorvantelApp.h"
#include "app/widgets/Scenes.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "app/widgets/SingleInstance.h"
#include "catalogue/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void writeLogs(const QString& home, int n, int prompts)
{
    for (int i = 0; i < n; ++i) {
        const QString dir = home + QStringLiteral("/.claude/projects/-p%1").arg(i % 200);
        QDir().mkpath(dir);
        const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        QFile f(dir + QLatin1Char('/') + id + QStringLiteral(".jsonl"));
        if (!f.open(QIODevice::WriteOnly))
            continue;
        for (int k = 0; k < prompts; ++k) {
            f.write(QStringLiteral(R"({"type":"user","sessionId":"%1","cwd":"/tmp/p%2","timestamp":)"
                                   R"("2026-01-02T10:00:00.000Z","message":{"role":"user","content":"Pregunta )"
                                   R"(número %3.%4: revisa el módulo de facturas y corrige las pruebas que fallan al )"
                                   R"(arrancar el servidor con la base vacía, luego actualiza la documentación, el )"
                                   R"(registro de cambios y las notas de la versión para el equipo de soporte."}})"
                                   "\n")
                        .arg(id)
                        .arg(i % 200)
                        .arg(i)
                        .arg(k)
                        .toUtf8());
        }
    }
}

// Child: shows the window, says so on stdout, then runs until told to quit.
int child(int argc, char** argv, bool anchor)
{
    std::unique_ptr<SingleInstance> instance;
    if (!anchor) {
        Paths::ensure();
        instance = std::make_unique<SingleInstance>(Paths::support());
        if (!instance->takeLock())
            return 3;
    }
    // What the program does between its lock and its application object:
    // heaps that grow in large steps, and the scan cache read meanwhile.
    std::optional<ScanCache::ReadAhead> cacheAhead;
    if (!anchor) {
        mallopt(M_TOP_PAD, 32 << 20);
        cacheAhead.emplace(Paths::cacheFile());
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<QuorvantelApp> shell;
    std::unique_ptr<QMainWindow> bare;
    QWidget* shown = nullptr;
    if (anchor) {
        bare = std::make_unique<QMainWindow>();
        bare->setMinimumSize(1000, 600);
        bare->show();
        shown = bare.get();
    } else {
        instance->listen();
        shell = std::make_unique<QuorvantelApp>();
        QObject::connect(instance.get(), &SingleInstance::received, shell.get(), &QuorvantelApp::handle);
        shell->handle({});
        shown = shell->scenes().mainWindow();
    }
    QWindow* window = shown->windowHandle();
    auto report = [&] {
        std::printf("shown\n");
        std::fflush(stdout);
    };
    if (shell) {
        // The cached list, once the store has read it, shown at the next
        // paint.
        QObject::connect(&shell->store(), &Store::cacheRead, qApp, [shown] {
            shown->repaint();
            std::printf("listed\n");
            std::fflush(stdout);
        });
    }
    if (window && window->isExposed())
        report();
    else
        QTimer::singleShot(0, qApp, [&] {
            // Exposure comes with the first frame.
            auto* poll = new QTimer(qApp);
            QObject::connect(poll, &QTimer::timeout, qApp, [&, poll] {
                if (shown->windowHandle() && shown->windowHandle()->isExposed()) {
                    poll->stop();
                    report();
                }
            });
            poll->start(1);
        });
    return app.exec();
}

struct Run
{
    double shownMs = 0;
    double listedMs = 0;
    double listedMB = 0;
    double laterMB = 0; // 3 s after the list: the search texts built, the first rescan done
    double handoverMs = 0;
};

double residentMB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * 4096 / 1e6 : 0;
}

Run spawn(const QString& self, bool anchor, bool handover)
{
    Run r;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto t0 = Clock::now();
    p.start(self, {anchor ? QStringLiteral("--child-anchor") : QStringLiteral("--child")});
    if (!p.waitForStarted() || !p.waitForReadyRead(60000))
        return r;
    r.shownMs = ms(t0);
    if (!anchor) {
        QByteArray out = p.readAll();
        while (!out.contains("listed") && p.waitForReadyRead(60000))
            out += p.readAll();
        r.listedMs = ms(t0);
        r.listedMB = residentMB(p.processId());
        QThread::msleep(3000);
        r.laterMB = residentMB(p.processId());
    }
    if (handover) {
        QProcess second;
        const auto t1 = Clock::now();
        second.start(QStringLiteral(QV_PROGRAM), {QStringLiteral("quorvantel://new?path=/tmp")});
        second.waitForFinished(10000);
        r.handoverMs = second.exitCode() == 0 ? ms(t1) : -1;
    }
    p.terminate();
    p.waitForFinished(20000);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::string(argv[1]) == "--child")
        return child(argc, argv, false);
    if (argc > 1 && std::string(argv[1]) == "--child-anchor")
        return child(argc, argv, true);

    int sessions = 10000;
    int prompts = 12;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--sessions")
            sessions = std::atoi(argv[i + 1]);
        else if (std::string(argv[i]) == "--prompts")
            prompts = std::max(1, std::atoi(argv[i + 1]));

    QTemporaryDir root;
    const QString home = root.path() + QStringLiteral("/home");
    qputenv("HOME", home.toUtf8());
    qputenv("QUORVANTEL_HOME", home.toUtf8());
    qputenv("QUORVANTEL_SUPPORT", (root.path() + QStringLiteral("/support")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root.path() + QStringLiteral("/run")).toUtf8());
    QDir().mkpath(root.path() + QStringLiteral("/run"));
    writeLogs(home, sessions, prompts);

    const QString self = QString::fromLocal8Bit(argv[0]);
    {
        // One start fills the scan cache (and the archive) as a user's
        // earlier runs would have.
        QApplication app(argc, argv);
        Store store;
        if (store.loading()) {
            QEventLoop wait;
            QObject::connect(&store, &Store::rescanFinished, &wait, &QEventLoop::quit);
            wait.exec();
        }
        std::printf("scan cache: %lld bytes for %d sessions\n",
                    static_cast<long long>(QFileInfo(Paths::cacheFile()).size()), sessions);

        std::vector<double> cold, listed, listedMB, laterMB, bare, handover, floor;
        for (int i = 0; i < 5; ++i) {
            bare.push_back(spawn(self, true, false).shownMs);
            const Run r = spawn(self, false, true);
            cold.push_back(r.shownMs);
            listed.push_back(r.listedMs);
            listedMB.push_back(r.listedMB);
            laterMB.push_back(r.laterMB);
            handover.push_back(r.handoverMs);
            QProcess t;
            const auto t0 = Clock::now();
            t.start(QStringLiteral("/bin/true"), {});
            t.waitForFinished();
            floor.push_back(ms(t0));
        }
        const double c = median(cold), b = median(bare), h = median(handover), f = median(floor);
        std::printf("cold start to the shown main window: %.0f ms (target < 1500), bare QMainWindow %.0f ms, "
                    "ratio %.2f\n",
                    c, b, c / b);
        const double l = median(listed);
        std::printf("cached list in the window: %.0f ms, %.0f ms after the window (target < 300); resident memory "
                    "then %.0f MB (target < 150), 3 s later %.0f MB\n",
                    l, l - c, median(listedMB), median(laterMB));
        std::printf("second start handing over an address: %.0f ms (target < 300), /bin/true %.1f ms, ratio %.1f\n", h,
                    f, h / f);
    }
    return 0;
}
