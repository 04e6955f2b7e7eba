// SPDX-License-Identifier: GPL-3.0-or-later
//
// Store benchmark, two parts:
//
//  rescan   A home with N conversation logs (default 1,200: three Claude
//           Code transcripts for every Codex log) whose archive is filled and
//           whose scan cache is current, tool-check caches warm. Times a
//           rescan in which nothing changed (best of 7) against the anchor:
//           one stat of every file on both sides, the tool's folder and the
//           archive (best of 7). The rescan's backup pass lists the files
//           as it goes and spreads its folders over a few threads, so the
//           processor time it takes (all threads) is shown beside its wall
//           time. Then times what the GUI thread does when the result is
//           published.
//
//  filtered N sessions (default 10,000) with full prompt lists (300 prompts
//           of 600 characters) and searches of two words, as positions in
//           the list (what the sidebar asks for): the first call before the
//           search entries are built (right after start) and after they
//           were built ahead, then warm calls (median of 9), against the
//           anchor: the same search building and lower-casing every search
//           text on each call. Then the common words typed key by key, and
//           the memory the search entries take against the prompts' own.
//
//   bench_store [rescan|filtered] [--sessions N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/Rescan.h"
#include "store/ScanCache.h"
#include "store/SearchIndex.h"
#include "store/SessionList.h"
#include "store/Store.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"
#include "catalogue/Scanner.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Processor time of the whole process (every thread), in ms.
double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename F>
double best(int runs, F&& f)
{
    double b = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        f();
        b = std::min(b, ms(t));
    }
    return b;
}

template <typename F>
double median(int runs, F&& f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        f();
        v.push_back(ms(t));
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Rng
{
    quint64 s = 0x9E3779B97F4A7C15ull;
    quint64 next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    int below(int n) { return int(next() % quint64(n)); }
};

QStringList vocabulary(Rng& rng, int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i) {
        QString w;
        const int len = 3 + rng.below(7);
        for (int k = 0; k < len; ++k)
            w += QChar(u'a' + rng.below(26));
        words << w;
    }
    return words;
}

QString sentence(Rng& rng, const QStringList& words, int chars)
{
    QString s;
    s.reserve(chars + 16);
    while (s.size() < chars) {
        QString w = words[rng.below(int(words.size()))];
        if (rng.below(8) == 0)
            w[0] = w[0].toUpper();
        s += w;
        s += QLatin1Char(' ');
    }
    s.truncate(chars);
    return s;
}

void putEnv(const QString& name, const QString& value)
{
    qputenv(name.toUtf8().constData(), QFile::encodeName(value));
}

int rescanBench(int sessions)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1String("/home");
    putEnv(QStringLiteral("HOME"), home);
    putEnv(QStringLiteral("QUORVANTEL_HOME"), home);
    putEnv(QStringLiteral("QUORVANTEL_SUPPORT"), dir.path() + QLatin1String("/support"));
    putEnv(QStringLiteral("XDG_CONFIG_HOME"), home + QLatin1String("/.config"));
    putEnv(QStringLiteral("XDG_DATA_HOME"), home + QLatin1String("/.local/share"));
    Paths::resetForTesting();

    Rng rng;
    const QStringList words = vocabulary(rng, 2000);
    for (int i = 0; i < sessions; ++i) {
        const QString id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0'));
        QByteArray data;
        const int prompts = 5 + rng.below(40);
        if (i % 4 != 3) {
            const QString path =
                home + QStringLiteral("/.claude/projects/-home-u-p%1/").arg(i % 40) + id + QLatin1String(".jsonl");
            for (int k = 0; k < prompts; ++k) {
                data +=
                    QStringLiteral(
                        R"({"type":"user","sessionId":"%1","cwd":"/home/u/p%2","timestamp":"2026-01-02T10:%3:00.000Z","message":{"role":"user","content":"%4"}})")
                        .arg(id)
                        .arg(i % 40)
                        .arg(k % 60, 2, 10, QLatin1Char('0'))
                        .arg(sentence(rng, words, 200 + rng.below(400)))
                        .toUtf8()
                    + '\n';
                data +=
                    QStringLiteral(
                        R"({"type":"assistant","sessionId":"%1","timestamp":"2026-01-02T10:%2:30.000Z","message":{"role":"assistant","content":[{"type":"text","text":"%3"}]}})")
                        .arg(id)
                        .arg(k % 60, 2, 10, QLatin1Char('0'))
                        .arg(sentence(rng, words, 2000))
                        .toUtf8()
                    + '\n';
            }
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            (void)f.open(QIODevice::WriteOnly);
            f.write(data);
        } else {
            const QString path = home
                                 + QStringLiteral("/.codex/sessions/2026/01/%1/rollout-2026-01-02T10-00-00-")
                                       .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 + id + QLatin1String(".jsonl");
            data +=
                QStringLiteral(
                    R"({"timestamp":"2026-01-02T10:00:00.000Z","type":"session_meta","payload":{"id":"%1","cwd":"/home/u/c%2"}})")
                    .arg(id)
                    .arg(i % 20)
                    .toUtf8()
                + '\n';
            for (int k = 0; k < prompts; ++k)
                data +=
                    QStringLiteral(
                        R"({"timestamp":"2026-01-02T10:00:01.000Z","type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"%1"}]}})")
                        .arg(sentence(rng, words, 300))
                        .toUtf8()
                    + '\n';
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            (void)f.open(QIODevice::WriteOnly);
            f.write(data);
        }
    }

    // Prime: the archive is filled, the cache is current, the tool check's
    // caches are warm.
    Paths::ensure();
    Rescan::Output primed = Rescan::run({}, {});
    const QList<FileRef> files = Scanner::allFiles();
    std::printf("corpus: %d sessions, %lld files listed, cache %lld entries\n", sessions, qlonglong(files.size()),
                qlonglong(primed.cache.size()));

    // The anchor: one stat of every file on both sides.
    std::vector<QByteArray> paths;
    for (const FileRef& ref : files) {
        paths.push_back(QFile::encodeName(ref.path));
        const QString archived = ref.source == Source::codex
                                     ? QString(Paths::archive() + QLatin1String("/codex/sessions/") + ref.relPath)
                                     : QString(Paths::archive() + QLatin1Char('/') + ref.relPath);
        paths.push_back(QFile::encodeName(archived));
    }
    long found = 0;
    const double floor = best(7, [&] {
        struct stat st
        {
        };
        for (const QByteArray& p : paths)
            found += ::stat(p.constData(), &st) == 0;
    });

    const Rescan::Input input{primed.cache, {}, primed.cacheFileStamp};
    int written = 0;
    const int runs =
        qEnvironmentVariableIntValue("QV_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("QV_BENCH_RUNS") : 7;
    double cpu = 1e300;
    const double rescan = best(runs, [&] {
        const double before = cpuMs();
        const Rescan::Output out = Rescan::run(input, {});
        cpu = std::min(cpu, cpuMs() - before);
        written += out.cacheWritten;
    });
    std::printf("anchor: stat of %zu paths (both sides): %.2f ms\n", paths.size(), floor);
    std::printf("  of which: backup pass with its listing %.2f ms, Codex titles %.2f ms, tool check %.2f ms\n",
                best(7, [] { (void)Backup::runAndList(); }), best(7, [] { Scanner::loadCodexTitles(); }),
                best(7, [] { (void)ToolCheck::check(false); }));
    std::printf("  for comparison: backup pass alone %.2f ms, listing alone %.2f ms\n",
                best(7, [] { (void)Backup::run(); }), best(7, [] { (void)Scanner::allFiles(); }));
    std::printf("unchanged rescan: %.2f ms   ratio to anchor %.2f (target <= 2.00); cache writes: %d\n", rescan,
                rescan / floor, written);
    std::printf("  processor time of the unchanged rescan, all threads: %.2f ms (ratio %.2f)\n", cpu, cpu / floor);

    // Start-up reads the cache file on the GUI thread.
    const QByteArray cacheBytes = ScanCache::encode(primed.cache);
    std::printf("cache-v2.json: %.1f MB; encode %.1f ms, decode at start-up %.1f ms\n", cacheBytes.size() / 1e6,
                best(3, [&] { (void)ScanCache::encode(primed.cache); }),
                best(3, [&] { (void)ScanCache::decode(cacheBytes); }));

    // What the GUI thread does with a result: publish, matching, orphans.
    Store store;
    while (store.loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double publish = best(7, [&] {
        store.setCache(primed.cache);
        store.matchPending();
        store.recoverOrphanFolders();
    });
    std::printf("GUI-thread share of publishing: %.2f ms (one frame: 16.7 ms)\n", publish);
    return 0;
}

int filteredBench(int sessions)
{
    Rng rng;
    const QStringList words = vocabulary(rng, 2000);
    std::printf("building %d sessions of 300 prompts x 600 characters...\n", sessions);
    QList<SessionInfo> list;
    list.reserve(sessions);
    OrgMap org;
    for (int i = 0; i < sessions; ++i) {
        SessionInfo s;
        s.id = QStringLiteral("s%1").arg(i);
        s.cwd = QStringLiteral("/home/u/proyecto%1").arg(i % 50);
        s.aiTitle = sentence(rng, words, 40);
        s.mtime = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
        s.prompts.reserve(300);
        for (int k = 0; k < 300; ++k)
            s.prompts << sentence(rng, words, 600);
        // One session in a hundred holds the rare words, deep in its prompts.
        if (i % 100 == 7) {
            s.prompts[250].replace(0, 8, QStringLiteral("Zq9Factu"));
            s.prompts[299].replace(100, 8, QStringLiteral("xw7PdfEx"));
        }
        s.firstPrompt = s.prompts.first().left(500);
        list << s;
        if (i % 10 == 0) {
            Org o;
            o.notes = sentence(rng, words, 80);
            org.insert(s.id, o);
        }
    }
    const QString common = words[0] + QLatin1Char(' ') + words[1];
    const struct
    {
        const char* what;
        QString search;
    } queries[] = {
        {"no search text (the list alone)", QString()},
        {"two common words", QStringLiteral("  ") + common.toUpper() + QStringLiteral(" ")},
        {"two rare words (1% of sessions, deep in the prompts)", QStringLiteral("zq9factu XW7PDFEX")},
        {"a word no session holds", QStringLiteral("proyecto1 ñandúzzz")},
    };
    // What the cached search texts hold in memory beside the sessions.
    const auto residentMB = [] {
        QFile file(QStringLiteral("/proc/self/statm"));
        if (!file.open(QIODevice::ReadOnly))
            return 0.0;
        const QList<QByteArray> fields = file.readAll().split(' ');
        return fields.size() > 1 ? double(fields.at(1).toLongLong()) * 4096 / 1e6 : 0.0;
    };
    qint64 textBytes = 0;
    for (const SessionInfo& s : std::as_const(list))
        for (const QString& p : s.prompts)
            textBytes += p.size() * 2;
    const int runs =
        qEnvironmentVariableIntValue("QV_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("QV_BENCH_RUNS") : 9;
    // The sidebar and the session picker ask for the list as positions
    // (SessionList::listed); `filtered` also copies every kept record.
    const double before = residentMB();
    SessionList cached;
    const auto search = [&](const QString& text) { return cached.listed(list, org, {}, Filter::all(), text).size(); };

    // Right after start the entries are not built yet: the first search
    // of each kind reads the sessions' own strings.
    std::vector<double> firstCalls;
    for (const auto& q : queries) {
        const auto t = Clock::now();
        (void)search(q.search);
        firstCalls.push_back(ms(t));
    }
    // What the store builds ahead, off the GUI thread, once a list is read.
    const auto t = Clock::now();
    cached.index().adopt(SearchIndex::build(cached.index().missing(list), org));
    std::printf("entries built ahead (off the GUI thread in the program): %.0f ms\n", ms(t));

    for (size_t k = 0; k < std::size(queries); ++k) {
        const auto& q = queries[k];
        qsizetype kept = 0;
        const auto t = Clock::now();
        kept = search(q.search);
        const double first = ms(t);
        const double warm = median(runs, [&] { kept = search(q.search); });
        // The anchor: the same rule with every search text built on each call.
        const QStringList pieces = SessionList::queryPieces(q.search);
        const double naive = best(1, [&] {
            qsizetype n = 0;
            for (const SessionInfo& s : list) {
                const QString text = SearchIndex::searchText(s, org.value(s.id));
                bool all = true;
                for (const QString& p : pieces)
                    all = all && text.contains(p);
                n += all;
            }
            (void)n;
        });
        std::printf("%s: %lld kept; first call %.1f ms before the entries are built, %.1f ms after; warm %.2f ms "
                    "(target < 10 ms); anchor without the cache %.1f ms, ratio %.4f\n",
                    q.what, qlonglong(kept), firstCalls[k], first, warm, naive, warm / naive);
    }
    std::printf("  the list alone as copied records (SessionList::filtered): %.2f ms\n",
                median(runs, [&] { (void)cached.filtered(list, org, {}, Filter::all(), QString()); }));
    // The common words typed one key at a time, as the search field asks.
    const QString typed = common.toUpper();
    std::vector<double> keys;
    for (qsizetype i = 1; i <= typed.size(); ++i) {
        const auto t = Clock::now();
        (void)search(typed.left(i));
        keys.push_back(ms(t));
    }
    std::vector<double> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::printf("two common words typed key by key (%zu keys): median %.2f ms, worst %.2f ms\n", keys.size(),
                sorted[sorted.size() / 2], sorted.back());
    std::printf("search texts in memory: %.1f MB for %d sessions whose prompts take %.1f MB (ratio %.3f)\n",
                residentMB() - before, sessions, double(textBytes) / 1e6,
                (residentMB() - before) * 1e6 / double(textBytes));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString part;
    int sessions = 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--sessions" && i + 1 < argc)
            sessions = QByteArray(argv[++i]).toInt();
        else if (a == "rescan" || a == "filtered")
            part = QString::fromLatin1(a);
        else {
            std::printf("bench_store [rescan|filtered] [--sessions N]\n");
            return a == "--help" ? 0 : 2;
        }
    }
    int rc = 0;
    if (part.isEmpty() || part == QLatin1String("rescan"))
        rc |= rescanBench(sessions > 0 ? sessions : 1200);
    if (part.isEmpty() || part == QLatin1String("filtered"))
        rc |= filteredBench(sessions > 0 ? sessions : 10000);
    return rc;
}
