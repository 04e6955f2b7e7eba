// SPDX-License-Identifier: GPL-3.0-or-later
//
// Sidebar view benchmark, offscreen: N sessions (default 20,000) over 200
// projects, a tenth tagged with one of 40 tags. Times, on the GUI thread,
// a store change up to the repainted sidebar (median of 9 each): a rescan
// that changed nothing, one that changed one session, a rename, a search
// keystroke, an arrow-key move and a click on a row (with how often the
// sections were laid out again for it); and the first paint after the cache
// loads. Each figure is printed with its allowance and the ratio to it.
//
//   QT_QPA_PLATFORM=offscreen bench_sidebar_view [--sessions N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "catalogue/Paths.h"
#include "sidebar/widgets/LiveList.h"
#include "sidebar/widgets/SidebarView.h"
#include "store/Store.h"
#include "terminals/TerminalSession.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double median(int runs, F&& f)
{
    return median(
        runs, [](int) {}, std::forward<F>(f));
}

// `prepare` runs before each timed run, outside the time: what a rescan
// works out off the GUI thread.
template <typename P, typename F>
double median(int runs, P&& prepare, F&& f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        prepare(i);
        const auto t = Clock::now();
        f(i);
        v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void putEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}

// Runs the queued re-layout and paints what it marked for repainting.
void settle(QWidget&)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void line(const char* what, double ms, double allowed)
{
    std::printf("  %-44s %9.2f ms  (allowed %6.1f ms, ratio %.3f)\n", what, ms, allowed, ms / allowed);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int sessions = 20000;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--sessions"))
            sessions = std::max(10, std::atoi(argv[i + 1]));

    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1String("/home");
    putEnv("HOME", home);
    putEnv("QUORVANTEL_HOME", home);
    putEnv("QUORVANTEL_SUPPORT", dir.path() + QLatin1String("/support"));
    putEnv("XDG_CONFIG_HOME", home + QLatin1String("/.config"));
    putEnv("XDG_DATA_HOME", home + QLatin1String("/.local/share"));
    Paths::resetForTesting();

    Store store;
    if (store.loading()) {
        QEventLoop loop;
        QObject::connect(&store, &Store::rescanFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    ScanCacheMap cache;
    auto id = [](int i) { return QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0')); };
    for (int i = 0; i < sessions; ++i) {
        SessionInfo s;
        s.id = id(i);
        s.source = i % 4 == 3 ? Source::codex : Source::claude;
        s.cwd = QStringLiteral("/home/ana/proyectos/p%1").arg(i % 200);
        s.firstPrompt = QStringLiteral("petición %1").arg(i);
        for (int k = 0; k < 300; k += 30)
            s.prompts << QStringLiteral("mensaje %1 de %2").arg(k).arg(i);
        s.end = now.addSecs(-qint64(i) * 600);
        s.mtime = *s.end;
        s.userCount = 300;
        cache.insert(QLatin1Char('/') + s.id, s);
    }

    SidebarView view(store);
    view.resize(330, 900);
    view.show();
    settle(view);
    const auto t0 = Clock::now();
    store.setCache(cache);
    settle(view);
    const double firstPaint = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    for (int i = 0; i < sessions; i += 10) {
        Org o;
        o.tags = {QStringLiteral("etiqueta%1").arg(i % 40)};
        store.setOrg(id(i), o);
    }
    settle(view);

    // A rescan hands the store its new cache with the change set it worked
    // out on its own thread; the GUI thread's part is timed.
    ScanCacheMap next;
    QList<SessionInfo> list;
    SessionChanges changes;
    const double unchanged = median(
        9,
        [&](int) {
            next = cache;
            list = next.values();
            changes = SessionChanges::between(store.sessions(), list);
        },
        [&](int) {
            store.setCache(next, std::move(list), changes);
            settle(view);
        });
    const double oneChanged = median(
        9,
        [&](int run) {
            next = cache;
            SessionInfo& s = next[QLatin1Char('/') + id(5)];
            s.firstPrompt = QStringLiteral("cambiada %1").arg(run);
            list = next.values();
            changes = SessionChanges::between(store.sessions(), list);
        },
        [&](int) {
            store.setCache(next, std::move(list), changes);
            settle(view);
        });
    const double terminal = median(9, [&](int run) {
        auto* t = new TerminalSession(id(20 + run));
        store.setTerminal(id(20 + run), t);
        settle(view);
    });
    const double rename = median(9, [&](int run) {
        store.rename(cache.value(QLatin1Char('/') + id(3)), QStringLiteral("Nombre %1").arg(run));
        settle(view);
    });
    const char* typed = "peticion";
    double firstKey = 0;
    const double keystroke = median(8, [&](int run) {
        const auto t = Clock::now();
        view.setSearch(QString::fromLatin1(typed, run + 1));
        settle(view);
        if (run == 0)
            firstKey = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    });
    view.setSearch(QString());
    settle(view);
    view.setSelection(id(0));
    settle(view);
    const double arrow = median(9, [&](int run) {
        QKeyEvent key(QEvent::KeyPress, run % 2 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(view.liveList(), &key);
        settle(view);
    });
    const int layoutsBefore = view.layouts();
    const double click = median(9, [&](int run) {
        LiveListView* live = view.liveList();
        const QPoint at = live->visualRect(live->model()->index(1 + run % 2, 0)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, live->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(live->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, live->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(live->viewport(), &release);
        settle(view);
    });
    const int clickLayouts = view.layouts() - layoutsBefore;

    std::printf("sidebar view: %d sessions of 300 prompts, 200 projects, 40 tags (GUI time, median)\n", sessions);
    line("first paint after the cache loads", firstPaint, 500);
    line("rescan that changed nothing", unchanged, 1);
    line("rescan that changed one session", oneChanged, 2);
    line("rename (its write on the writer thread)", rename, 2);
    line("terminal start", terminal, 2);
    line("first search keystroke to updated list", firstKey, 16);
    line("search keystroke to updated list", keystroke, 60);
    line("arrow-key move", arrow, 16);
    line("click on a row", click, 16);
    std::printf("  sections laid out again for 9 clicks: %d\n", clickLayouts);
    return 0;
}
