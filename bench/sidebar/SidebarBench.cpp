// SPDX-License-Identifier: GPL-3.0-or-later
//
// Sidebar benchmark: N sessions (default 20,000) spread over P project
// folders (default 200), a tenth of them tagged with one of 40 tags. Times
// what one redraw of the sidebar computes (Sidebar::layout: every filter
// row with its count, the live list, the footer; median of 9) against the
// anchor: the counts found the plain way, one Store::filtered per filter
// row (median of 9), which is what the layout replaced.
//
//   bench_sidebar [--sessions N] [--projects P]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "sidebar/Sidebar.h"
#include "store/Store.h"
#include "catalogue/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each run is timed on its own and the middle value of the sorted times is returned, so one slow
// run does not shift the result: with 9 runs that is index 4, the fifth fastest. `runs` must be at
// least 1, since an empty vector has no middle element.
template <typename F>
double median(int runs, F&& f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        f();
        v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void putEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int sessions = 20000;
    int projects = 200;
    // The bound `i + 1 < argc` means a flag given last, without a value, is ignored. `atoi` gives
    // 0 for text that is not a number, and `std::max` lifts that to 1, which also keeps `i %
    // projects` below from dividing by zero.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--sessions"))
            sessions = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--projects"))
            projects = std::max(1, std::atoi(argv[i + 1]));
    }

    // Declared before the store, so the folder is removed only after the store is destroyed.
    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1String("/home");
    putEnv("HOME", home);
    putEnv("QUORVANTEL_HOME", home);
    putEnv("QUORVANTEL_SUPPORT", dir.path() + QLatin1String("/support"));
    putEnv("XDG_CONFIG_HOME", home + QLatin1String("/.config"));
    putEnv("XDG_DATA_HOME", home + QLatin1String("/.local/share"));
    // Comes after the variables are set and before the store is made, so that paths are worked out
    // from the temporary home.
    Paths::resetForTesting();

    Store store;
    // The store may still be loading when its constructor returns. The wait ends at
    // `rescanFinished` or after two minutes, whichever comes first, and the run then goes on
    // either way.
    if (store.loading()) {
        QEventLoop loop;
        QObject::connect(&store, &Store::rescanFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    ScanCacheMap cache;
    for (int i = 0; i < sessions; ++i) {
        SessionInfo s;
        // The index becomes eight hex digits padded with zeros, so ids are unique and can be
        // rebuilt from `i` alone: 255 gives 000000ff-0000-4000-8000-000000000000.
        s.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0'));
        s.source = i % 4 == 3 ? Source::codex : Source::claude;
        s.cwd = QStringLiteral("/home/ana/proyectos/p%1").arg(i % projects);
        s.firstPrompt = QStringLiteral("petición %1").arg(i);
        // Each session ends ten minutes before the previous one, so session 144 lies one day back.
        // The cast makes the product 64-bit, which a large `--sessions` needs.
        s.end = now.addSecs(-qint64(i) * 600);
        s.mtime = *s.end;
        s.inOrigin = i % 9 != 0;
        cache.insert(QLatin1Char('/') + s.id, s);
    }
    store.setCache(cache);
    for (int i = 0; i < sessions; i += 10) {
        Org o;
        o.tags = {QStringLiteral("etiqueta%1").arg(i % 40)};
        // `i` moves in tens, so every third tagged session is pinned: 0, 30, 60 and so on.
        o.pinned = i % 30 == 0;
        store.setOrg(cache
                         .value(QLatin1Char('/')
                                + QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0')))
                         .id,
                     o);
    }

    SidebarState state;
    qsizetype rows = 0;
    const double layoutMs = median(9, [&] {
        const Sidebar::Layout l = Sidebar::layout(store, state);
        // Reset in each run, so the printed figure is the rows of one layout and not the sum of
        // nine.
        rows = 0;
        for (const Sidebar::Section& s : l.sections)
            rows += s.rows.size();
    });
    // Building the filter list, with its project and tag lookups, is inside the timed work, as the
    // layout also has to find its own rows.
    const double anchorMs = median(9, [&] {
        QList<Filter> filters{Filter::all(), Filter::pinnedOnly(), Filter::onlyArchive()};
        for (Status s : allStatuses())
            filters << Filter::ofStatus(s);
        for (Family f : allFamilies())
            filters << Filter::ofFamily(f);
        for (const QString& p : store.allProjects())
            filters << Filter::ofProject(p);
        for (const QString& t : store.allTags())
            filters << Filter::ofTag(t);
        int total = 0;
        for (const Filter& f : filters)
            total += Sidebar::count(store, f);
        (void)total;
    });
    std::printf("sidebar: %d sessions, %d projects, %lld filter rows\n", sessions, projects,
                static_cast<long long>(rows));
    std::printf("  layout (one redraw, median of 9):           %9.2f ms\n", layoutMs);
    std::printf("  anchor: one filtering per row (median of 9): %9.2f ms\n", anchorMs);
    // Below 1 the layout is faster than counting row by row; an anchor of 0 prints 0 instead of
    // dividing by it.
    std::printf("  ratio layout / anchor:                       %9.3f\n", anchorMs > 0 ? layoutMs / anchorMs : 0.0);
    return 0;
}
