// SPDX-License-Identifier: GPL-3.0-or-later
//
// The terminal area of a window, shown offscreen over a store in a
// temporary home:
//   1. a keystroke in the session picker over 20,000 listed sessions: the
//      list computed again and the picker repainted (anchor: one 16 ms frame);
//   2. changing the pane count and swapping panes with four terminals of
//      10,000 scroll-back lines each: the layout change and the grid's
//      repaint (anchor: 16 ms), and how many terminal views were created
//      (none may be);
//   3. four terminals flooding output at once: the longest the event loop
//      stalled (anchor: 50 ms), and how often the tabs and headers were
//      painted (only when their state changes, not with the output).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "store/Store.h"
#include "terminalarea/widgets/PaneGrid.h"
#include "terminalarea/widgets/SessionPickerList.h"
#include "terminalarea/widgets/TerminalPaneView.h"
#include "terminalarea/widgets/TerminalTabItem.h"
#include "terminalarea/widgets/TerminalWorkspaceView.h"
#include "catalogue/Paths.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "terminals/widgets/TerminalView.h"
#include "window/WindowModel.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Figures
{
    double median = 0;
    double worst = 0;
};

// Sorts its own copy of the samples, so the caller's vector keeps its order. The median is the
// element at size / 2, the upper of the two middle ones for an even count: the picker's 60 samples
// give v[30], the 31st smallest. The vector must not be empty.
Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

void putEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}

// Runs the event loop until done() holds or ms have passed, and returns false on the timeout. The
// predicate is tested before each pass, so it has to be cheap. One that always returns false turns
// the call into a pause during which events are still handled.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Looks through all widgets of the application, hidden ones included. main takes the difference of
// two calls, which is the net change in views.
int terminalViews()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        n += qobject_cast<TerminalView*>(w) != nullptr;
    return n;
}

// Counts paint events of the tabs and the pane headers.
class PaintCounter final : public QObject
{
public:
    int tabs = 0;
    int headers = 0;

protected:
    // Installed on the application, so it sees an event before its target does. Returning false
    // lets the event go on, so counting does not suppress the paint.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (qobject_cast<TerminalTabItem*>(watched))
                ++tabs;
            else if (qobject_cast<PaneHeaderBar*>(watched))
                ++headers;
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen in the QApplication constructor, so the default has to be in the
    // environment before it. A value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int sessions = 20000;
    int lines = 10000;
    int mb = 8;
    bool hidden = false; // --hidden: the flood runs with the area hidden (parsing only)
    for (int i = 1; i < argc; ++i)
        hidden = hidden || !std::strcmp(argv[i], "--hidden");
    // Stops one short of the last argument because each of these options reads the one after it.
    // atoi gives 0 for text that is not a number, which max raises to 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--sessions"))
            sessions = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--lines"))
            lines = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--mb"))
            mb = std::max(1, std::atoi(argv[i + 1]));
    }

    // Declared before the store and the views, so the folder is removed only after they are
    // destroyed. The variables below must be set before Paths is reset and the store is built, or
    // those could use the real home.
    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1String("/home");
    putEnv("HOME", home);
    putEnv("QUORVANTEL_HOME", home);
    putEnv("QUORVANTEL_SUPPORT", dir.path() + QLatin1String("/support"));
    putEnv("XDG_CONFIG_HOME", home + QLatin1String("/.config"));
    putEnv("XDG_DATA_HOME", home + QLatin1String("/.local/share"));
    // The shells start in the home folder: it has to exist.
    QDir().mkpath(home);
    Paths::resetForTesting();

    Store store;
    waitUntil([&] { return !store.loading(); }, 120000);

    // ---- 1. the picker ----
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ScanCacheMap cache;
    for (int i = 0; i < sessions; ++i) {
        SessionInfo s;
        // The index as eight hex digits makes each id unique: 255 gives
        // 000000ff-0000-4000-8000-000000000000.
        s.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0'));
        // The chatgpt test comes first, so index 19, which meets both conditions, is chatgpt. Of
        // every 20 sessions 4 are chatgpt, 4 codex and 12 claude.
        s.source = i % 5 == 4 ? Source::chatgpt : (i % 4 == 3 ? Source::codex : Source::claude);
        s.cwd = QStringLiteral("/home/ana/proyectos/p%1").arg(i % 200);
        s.firstPrompt = QStringLiteral("petición número %1 sobre la factura").arg(i);
        s.prompts = {s.firstPrompt};
        // Sessions end ten minutes apart, newest first; 20,000 of them reach back about 139 days.
        s.end = now.addSecs(-qint64(i) * 600);
        s.mtime = *s.end;
        s.userCount = 2;
        cache.insert(QLatin1Char('/') + s.id, s);
    }
    store.setCache(cache);
    SessionPickerList picker(store, [](const SessionInfo&) {});
    picker.show();
    // Lets the events of showing the picker run before the first keystroke is timed.
    waitUntil([] { return false; }, 100);
    std::vector<double> keys;
    // The first 16 characters occur in every prompt; with 20,000 sessions the whole text occurs in
    // 11 of them, 1234 and 12340 to 12349.
    const QString typed = QStringLiteral("petición número 1234");
    for (int round = 0; round < 3; ++round) {
        picker.search()->clear();
        for (const QChar c : typed) {
            const auto t = Clock::now();
            picker.search()->insert(QString(c));
            // repaint() paints before it returns, so the painting falls inside the sample;
            // update() would leave it to the event loop.
            picker.repaint();
            keys.push_back(msSince(t));
        }
    }
    const Figures key = figures(keys);
    // The share of the list itself (the store's filter under the picker).
    std::vector<double> lists;
    for (int n = 1; n <= typed.size(); ++n) {
        const auto t = Clock::now();
        (void)SessionPicker::rows(store, typed.left(n));
        lists.push_back(msSince(t));
    }
    const Figures list = figures(lists);
    std::printf(
        "picker keystroke, %d sessions: median %.2f ms, worst %.2f ms; against 16 ms: %.2f (median), %.2f (worst)\n",
        sessions, key.median, key.worst, key.median / 16.0, key.worst / 16.0);
    std::printf("  of which the list alone (SessionPicker::rows): median %.2f ms, worst %.2f ms\n", list.median,
                list.worst);
    picker.hide();

    // ---- 2. re-layout with four long terminals ----
    TerminalWorkspace& ws = *store.mainWindow()->workspace();
    TerminalWorkspaceView view(store, ws);
    view.resize(1400, 900);
    view.show();
    for (int i = 0; i < 4; ++i)
        store.newTerminal(TerminalKind::shell, home);
    ws.changeLayout([&](PaneLayout& l) { l.setCount(4, ws.uids()); });
    // The shell's echo of this command has the marker word further along its row, so a row
    // starting with it is the command's output.
    for (TerminalSession* t : ws.tabs())
        t->sendText(QStringLiteral("seq 1 %1; echo fertig\r").arg(lines));
    waitUntil(
        [&] {
            for (TerminalSession* t : ws.tabs()) {
                bool done = false;
                for (int r = 0; r < t->screen().rows() && !done; ++r)
                    done = t->screen().rowText(r).startsWith(QLatin1String("fertig"));
                if (!done)
                    return false;
            }
            return true;
        },
        60000);
    waitUntil([] { return false; }, 200);
    // Taken once the four terminals are on screen, so their own views are not counted as created.
    const int viewsBefore = terminalViews();
    std::vector<double> relayouts;
    // Each count differs from the one before it, also from round to round, so no step asks for the
    // count already set. The list ends at 4 because the swaps below need four panes.
    const int counts[] = {1, 2, 3, 4, 3, 1, 4, 2, 4};
    for (int round = 0; round < 3; ++round) {
        for (int n : counts) {
            const auto t = Clock::now();
            ws.changeLayout([&](PaneLayout& l) { l.setCount(n, ws.uids()); });
            view.grid()->repaint();
            relayouts.push_back(msSince(t));
            // Events the change posted are handled outside the timing, so they do not run into the
            // next sample.
            QCoreApplication::processEvents();
        }
        // The pairs are 0-3, 1-2, 2-1 and 3-0, so each is swapped twice in a round. With the nine
        // counts that makes 13 samples a round, 39 in all.
        for (int a = 0; a < 4; ++a) {
            const auto t = Clock::now();
            ws.changeLayout([&](PaneLayout& l) { l.swap(a, 3 - a); });
            view.grid()->repaint();
            relayouts.push_back(msSince(t));
            QCoreApplication::processEvents();
        }
    }
    const Figures relayout = figures(relayouts);
    std::printf("re-layout, 4 terminals of %d lines: median %.2f ms, worst %.2f ms; against 16 ms: %.2f (median), "
                "%.2f (worst); terminal views created: %d\n",
                lines, relayout.median, relayout.worst, relayout.median / 16.0, relayout.worst / 16.0,
                terminalViews() - viewsBefore);

    // ---- 3. four terminals flooding ----
    ws.changeLayout([&](PaneLayout& l) { l.setCount(4, ws.uids()); });
    // Lets the paints of the layout change finish before the counter is installed.
    waitUntil([] { return false; }, 200);
    if (hidden)
        view.hide();
    PaintCounter paints;
    app.installEventFilter(&paints);
    double longest = 0;
    auto last = Clock::now();
    QTimer tick;
    tick.setInterval(1);
    // The timer cannot fire while the loop is busy, so the gap between two ticks shows how long it
    // was held: a handler that takes 40 ms makes a gap of at least 40 ms.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, msSince(last));
        last = Clock::now();
    });
    const auto start = Clock::now();
    // The size is widened before the shift because 2048 << 20 would overflow an int. base64 writes
    // 4 characters for 3 bytes, so the default of 8,388,608 random bytes puts over 11 million
    // characters through each terminal.
    for (TerminalSession* t : ws.tabs())
        t->sendText(QStringLiteral("clear; head -c %1 /dev/urandom | base64; echo listo\r").arg(qint64(mb) << 20));
    // Restarted after the commands are sent, so the first gap leaves out the sending.
    last = Clock::now();
    tick.start();
    waitUntil(
        [&] {
            for (TerminalSession* t : ws.tabs()) {
                bool done = false;
                for (int r = 0; r < t->screen().rows() && !done; ++r)
                    done = t->screen().rowText(r).startsWith(QLatin1String("listo"));
                if (!done)
                    return false;
            }
            return true;
        },
        300000);
    tick.stop();
    app.removeEventFilter(&paints);
    std::printf("flood, 4 terminals × %d MB: %.1f s; longest event-loop stall %.1f ms, against 50 ms: %.2f; "
                "tab paints %d, header paints %d\n",
                mb, msSince(start) / 1000.0, longest, longest / 50.0, paints.tabs, paints.headers);

    for (TerminalSession* t : ws.tabs())
        t->stop();
    return 0;
}
