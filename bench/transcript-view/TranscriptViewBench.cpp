// SPDX-License-Identifier: GPL-3.0-or-later
//
// The conversation tab on the offscreen platform, over a Claude Code log of
// `entries` entries (default 2,000, about 5 KB of text each) with one
// fenced block of 600 lines in every 50th answer.
//   Anchor: Scanner::transcript alone on the same file.
//   Load: the read on the pool through TranscriptLoad while a 2 ms timer
//   ticks on the GUI thread; the longest gap between ticks is the GUI stall
//   (goal ≤ 50 ms); first rows: from the entries' arrival to the first
//   painted rows (goal ≤ 150 ms).
//   Scroll: the scroll bar moved end to end in 200 steps with a repaint
//   each, then the events the step posted; the longest step (goal ≤ 50 ms).
//   Memory: growth of the resident set against the entries' text.
//   Rows: how many row widgets the column made for the whole run, and how
//   many code blocks were coloured (each at most once).
//   With QV_BENCH_STEPS set, each step's placing and painting is printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "catalogue/Scanner.h"
#include "detail/TranscriptLoad.h"
#include "detail/widgets/EntryColumn.h"
#include "detail/widgets/TranscriptView.h"
#include "message/ColourCache.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

qint64 residentBytes()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

QByteArray quoted(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("t"), text}}).toJson(QJsonDocument::Compact);
    return json.mid(5, json.size() - 6);
}

QString writeLog(const QString& path, int entries)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QString prose =
        QStringLiteral("Una línea de prosa con **negrita**, `código` y un [enlace](https://example.org). ")
            .repeated(60);
    for (int i = 0; i < entries; ++i) {
        QByteArray line;
        if (i % 2 == 0) {
            line =
                "{\"type\":\"user\",\"sessionId\":\"b\",\"cwd\":\"/tmp/b\",\"timestamp\":\"2026-01-02T10:00:00.000Z\","
                "\"message\":{\"role\":\"user\",\"content\":"
                + quoted(prose) + "}}\n";
        } else {
            QString text = prose;
            if (i % 50 == 1) {
                QString code = QStringLiteral("```cpp\n");
                for (int l = 0; l < 600; ++l)
                    code += QStringLiteral("int f%1(int x) { return x * %1; } // línea\n").arg(l);
                text += QStringLiteral("\n") + code + QStringLiteral("```\n");
            }
            line = "{\"type\":\"assistant\",\"sessionId\":\"b\",\"timestamp\":\"2026-01-02T10:00:01.000Z\","
                   "\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":"
                   + quoted(text) + "}]}}\n";
        }
        file.write(line);
    }
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(2, std::atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const QString path = writeLog(dir.filePath(QStringLiteral("b.jsonl")), entries);
    std::printf("log: %d entries, %.1f MB\n", entries, QFile(path).size() / 1e6);

    SessionInfo info;
    info.id = QStringLiteral("b");
    info.source = Source::claude;

    auto start = Clock::now();
    qint64 textBytes = 0;
    {
        const QList<Entry> anchor = Scanner::transcript(info, path);
        for (const Entry& e : anchor)
            textBytes += e.text.size() * 2;
    }
    const double anchorMs = msSince(start);
    std::printf("anchor Scanner::transcript: %.0f ms, entries' text %.1f MB\n", anchorMs, textBytes / 1e6);

    const qint64 before = residentBytes();
    TranscriptView view(Source::claude);
    view.resize(900, 800);
    view.show();
    TranscriptLoad load;
    load.reset(info.id);
    double stall = 0;
    auto lastTick = Clock::now();
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        stall = std::max(stall, msSince(lastTick));
        lastTick = Clock::now();
    });
    bool arrived = false;
    double firstRowsMs = 0;
    QObject::connect(&load, &TranscriptLoad::loaded, [&](const QString&, const QList<Entry>& list) {
        const auto got = Clock::now();
        view.setEntries(list);
        const double placed = msSince(got);
        view.repaint();
        firstRowsMs = msSince(got);
        if (qEnvironmentVariableIsSet("QV_BENCH_STEPS"))
            std::printf("  first rows placed %.1f ms, painted %.1f ms\n", placed, firstRowsMs - placed);
        arrived = true;
    });
    start = Clock::now();
    lastTick = start;
    ticker.start();
    load.start(info, path);
    while (!arrived)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double loadMs = msSince(start);
    // The first build runs on the GUI thread inside one event: it stalls too.
    stall = std::max(stall, firstRowsMs);
    std::printf("load on the pool: %.0f ms (%.2f× anchor), longest GUI stall %.1f ms (goal ≤ 50), "
                "first rows %.1f ms after arrival (goal ≤ 150)\n",
                loadMs, loadMs / anchorMs, stall, firstRowsMs);

    QScrollBar* bar = view.column()->verticalScrollBar();
    double worstStep = 0;
    std::vector<double> steps;
    for (int step = 1; step <= 200; ++step) {
        const auto t = Clock::now();
        bar->setValue(bar->maximum() * step / 200);
        const double placed = msSince(t);
        // One paint per step, as a screen refresh gives; then whatever else
        // the step posted.
        view.repaint();
        const double painted = msSince(t);
        QCoreApplication::processEvents();
        if (qEnvironmentVariableIsSet("QV_BENCH_STEPS"))
            std::printf("  rows placed %.1f ms, painted %.1f ms\n", placed, painted - placed);
        worstStep = std::max(worstStep, msSince(t));
        steps.push_back(msSince(t));
        if (qEnvironmentVariableIsSet("QV_BENCH_STEPS"))
            std::printf("step %d: %.1f ms, rows %lld\n", step, msSince(t), qlonglong(view.rows().size()));
    }
    const qint64 grown = residentBytes() - before;
    std::sort(steps.begin(), steps.end());
    std::printf("scroll steps: median %.1f ms, 95th percentile %.1f ms\n", steps[steps.size() / 2],
                steps[steps.size() * 95 / 100]);
    std::printf("scroll end to end in 200 steps: worst step %.1f ms (goal ≤ 50); row widgets made %d for %lld "
                "entries; code blocks coloured %llu (cache %.1f MB)\n",
                worstStep, view.column()->rowsMade(), qlonglong(view.entries()->size()),
                static_cast<unsigned long long>(ColourCache::shared().colourings()),
                ColourCache::shared().bytes() / 1e6);
    std::printf("memory: +%.1f MB, %.2f× the entries' text (goal ≤ 2.5×)\n", grown / 1e6,
                textBytes ? double(grown) / double(textBytes) : 0.0);
    return 0;
}
