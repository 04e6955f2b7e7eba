// SPDX-License-Identifier: GPL-3.0-or-later
//
// The developer tools on large inputs, on the offscreen platform, each
// against its named anchor:
//   1. a 20 MB JSON pasted into the JSON tool until the first screen of the
//      result is painted, against `jq .` on the same file;
//   2. typing 20 characters into that input: the longest event-loop stall;
//   3. the hash tool's five digests of 100 MB, against md5sum, sha1sum,
//      sha256sum, sha384sum and sha512sum run one after another;
//   4. the comparison of two 20,000-line texts with 1 % of the lines
//      changed until its rows are shown, against `diff -u`, and the cost of
//      one scroll frame;
//   5. the regular-expression tester on 1 MB with 500 matches until list and
//      marks are shown.
// Ratios are ours divided by the anchor's.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QListView>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "../support/BenchSupport.h"
#include "devtools/Digests.h"
#include "devtools/JSONFormat.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/DiffTool.h"
#include "devtools/widgets/JSONTool.h"
#include "devtools/widgets/LiveCompute.h"
#include "devtools/widgets/RegexMatchModel.h"
#include "devtools/widgets/RegexTool.h"
#include "workspace/widgets/DiffRowsView.h"
#include "workspace/widgets/GuideTextView.h"

namespace {

using BenchSupport::Clock;
using BenchSupport::msSince;

// Spins the event loop on the calling thread until the tool's computation is no longer busy, so
// results delivered through events can arrive. There is no time limit: a computation that stays
// busy keeps the benchmark here.
void settle(const LiveCompute* compute)
{
    // The 5 ms cap bounds how long one turn goes on picking up events before busy() is read again.
    while (compute->busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // One more pass handles what the end of the computation left queued. It also runs when the
    // tool was idle from the start.
    QCoreApplication::processEvents();
}

// Wall time of a shell command line.
double runMs(const QString& command)
{
    // The clock starts before the shell does, so each anchor includes process start-up.
    const auto start = Clock::now();
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    // -1 lifts QProcess's default limit of 30 s; with it, a slow anchor would be reported as
    // shorter than it is.
    process.waitForFinished(-1);
    return msSince(start);
}

// An anchor of 0 means there is none: dashes are printed and the division is skipped. The goal is
// only printed, not checked.
void printRow(const char* what, double ours, double anchor, const char* goal)
{
    if (anchor > 0)
        std::printf("%-44s %10.1f ms %10.1f ms %7.2f   %s\n", what, ours, anchor, ours / anchor, goal);
    else
        std::printf("%-44s %10.1f ms %13s %7s   %s\n", what, ours, "-", "-", goal);
}

// Builds a JSON array of at least `bytes` characters. The text is pure ASCII, so its UTF-8 file
// has as many bytes as the string has characters.
QString bigJson(qsizetype bytes)
{
    QString out = QStringLiteral("[");
    // The loop may pass the limit by one element, and the bracket follows; 200 spare characters
    // cover both without a reallocation.
    out.reserve(bytes + 200);
    int i = 0;
    while (out.size() < bytes) {
        if (i > 0)
            out += QLatin1Char(',');
        // The first arg() fills both %1 places: i = 3 gives id 3, "elemento 3" and value 1.5.
        out += QStringLiteral("{\"id\":%1,\"name\":\"elemento %1\",\"tags\":[\"a\",\"b\"],\"value\":%2,\"ok\":true}")
                   .arg(i)
                   .arg(i * 0.5);
        ++i;
    }
    return out + QLatin1Char(']');
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when the application object is made, so it must be set before that. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("%-44s %13s %13s %7s   %s\n", "", "ours", "anchor", "ratio", "goal");

    // 1 and 2: the JSON tool.
    {
        const QString json = bigJson(20 * 1024 * 1024);
        const QString path = dir.filePath(QStringLiteral("big.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(json.toUtf8());
        file.close();
        const double jq = runMs(QStringLiteral("jq . '%1' > /dev/null").arg(path));

        {
            // The formatter is called directly on this thread, which separates its cost from that
            // of the widgets timed below.
            const auto start = Clock::now();
            const JSONToolOutput output = JSONFormat::toolOutput(json, 2, false);
            printRow("20 MB JSON: the formatting alone", msSince(start), jq, "(for reference)");
        }

        JSONTool tool;
        tool.resize(1100, 700);
        tool.show();
        // First show and layout are finished here, before the clock starts.
        settle(tool.compute());
        QGuiApplication::clipboard()->setText(json);
        const auto start = Clock::now();
        // click() runs the connected slots before returning, so `pasted` is how long the click
        // itself blocks.
        tool.input()->pasteButton()->click();
        const double pasted = msSince(start);
        settle(tool.compute());
        const double computed = msSince(start);
        // repaint() paints at once, where update() would only queue it, so the painting falls
        // inside the measured time.
        tool.result()->editor()->textView()->viewport()->repaint();
        const double ours = msSince(start);
        std::printf("  (input shown %.0f ms, result set %.0f ms)\n", pasted, computed);
        printRow("20 MB JSON: first screen of the result", ours, jq, "ratio <= 2 (jq .)");

        GuideTextView* input = tool.input()->editor()->textView();
        input->setFocus();
        double worst = 0;
        for (int i = 0; i < 20; ++i) {
            auto t = Clock::now();
            QTest::keyClick(input, Qt::Key_A);
            // The stall is the longest single step, either one key event or one event-loop turn,
            // not the sum over a key.
            worst = std::max(worst, msSince(t));
            if (i == 0)
                std::printf("  (first key %.0f ms)\n", msSince(t));
            // Three turns after each key let the work it queued run and be timed before the next
            // key.
            for (int turn = 0; turn < 3; ++turn) {
                t = Clock::now();
                QCoreApplication::processEvents();
                worst = std::max(worst, msSince(t));
            }
        }
        settle(tool.compute());
        printRow("typing 20 characters: longest stall", worst, 0, "<= 50 ms");
    }

    // 3: the hash tool's digests.
    {
        const QByteArray data(100 * 1024 * 1024, 'q');
        const QString path = dir.filePath(QStringLiteral("big.bin"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        file.close();
        // Converted before the clock starts, so only the digests are timed.
        const QString text = QString::fromLatin1(data);
        // The semicolons run the tools one after another, so the anchor is the sum of five
        // separate reads and digests.
        const double anchor = runMs(QStringLiteral("f='%1'; md5sum \"$f\"; sha1sum \"$f\"; sha256sum \"$f\"; sha384sum "
                                                   "\"$f\"; sha512sum \"$f\"")
                                        .arg(path));
        const auto start = Clock::now();
        const QList<DigestRow> rows = Digests::rows(text, false);
        const double ours = msSince(start);
        printRow("100 MB: five digests", ours, anchor, "ratio <= 1.3 (the five *sum)");
        (void)rows;
    }

    // 4: the comparison.
    {
        QStringList left, right;
        for (int i = 0; i < 20000; ++i) {
            left << QStringLiteral("    line %1 = compute(%1, \"value\");").arg(i);
            right << (i % 100 == 7 ? QStringLiteral("    line %1 = changed(%1);").arg(i) : left.last());
        }
        const QString l = left.join(QLatin1Char('\n')) + QLatin1Char('\n');
        const QString r = right.join(QLatin1Char('\n')) + QLatin1Char('\n');
        const QString lp = dir.filePath(QStringLiteral("l.txt")), rp = dir.filePath(QStringLiteral("r.txt"));
        for (const auto& [p, t] : {std::pair{lp, l}, std::pair{rp, r}}) {
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            f.write(t.toUtf8());
        }
        const double anchor = runMs(QStringLiteral("diff -u '%1' '%2' > /dev/null").arg(lp, rp));

        DiffTool tool;
        tool.resize(1100, 800);
        tool.show();
        settle(tool.compute());
        tool.onlyChangesSwitch()->setChecked(false);
        // The switch's own recomputation ends here, outside the timing.
        settle(tool.compute());
        QGuiApplication::clipboard()->setText(l);
        tool.left()->pasteButton()->click();
        settle(tool.compute());
        // Both sides paste from the same clipboard, so it is replaced only once the left side is
        // done. The timing then covers the right paste and the full comparison it brings.
        QGuiApplication::clipboard()->setText(r);
        const auto start = Clock::now();
        tool.right()->pasteButton()->click();
        settle(tool.compute());
        tool.rowsView()->viewport()->repaint();
        const double ours = msSince(start);
        printRow("20,000 lines, 1 % changed: rows shown", ours, anchor, "ratio <= 1.5 (diff -u)");

        QScrollBar* bar = tool.rowsView()->verticalScrollBar();
        std::vector<double> frames;
        for (int i = 0; i < 200; ++i) {
            const auto t = Clock::now();
            // Moves 45 scroll bar units per frame and stops at the end of the range.
            bar->setValue(std::min(bar->maximum(), bar->value() + 45));
            tool.rowsView()->viewport()->repaint();
            frames.push_back(msSince(t));
        }
        // Once sorted, the last entry is the worst frame and entry 100 of 200 the median.
        std::sort(frames.begin(), frames.end());
        printRow("  scrolling: worst frame", frames.back(), 0, "<= 16 ms");
        printRow("  scrolling: median frame", frames[frames.size() / 2], 0, "");
    }

    // 5: the regular-expression tester.
    {
        QString text;
        text.reserve(1024 * 1024 + 64);
        int matches = 0;
        while (text.size() < 1024 * 1024) {
            // Spreads the addresses about 2,000 characters apart. Filler lines are 46 characters,
            // so no 60-character window is stepped over, and an address plus its line passes 60,
            // so none gets two. 1,048,576 characters hold 524 full windows, enough to reach 500.
            if (matches < 500 && text.size() % 2000 < 60) {
                text += QStringLiteral("persona%1@ejemplo.com ").arg(matches);
                ++matches;
            }
            text += QStringLiteral("texto sin direcciones de correo en esta línea\n");
        }
        // No pattern is set here, so the tool searches with whatever it starts with; the counts
        // printed below show what it found.
        RegexTool tool;
        tool.resize(1000, 700);
        tool.show();
        settle(tool.compute());
        QGuiApplication::clipboard()->setText(text);
        const auto start = Clock::now();
        tool.textBox()->pasteButton()->click();
        settle(tool.compute());
        tool.list()->viewport()->repaint();
        // List and text are both painted before the clock is read, since the goal covers both.
        tool.textBox()->editor()->textView()->viewport()->repaint();
        const double ours = msSince(start);
        std::printf("%d matches listed, %lld marks\n", tool.model()->rowCount(),
                    static_cast<long long>(tool.textBox()->marks().size()));
        printRow("1 MB, 500 matches: list and marks", ours, 0, "<= 100 ms");
    }
    return 0;
}
