// SPDX-License-Identifier: GPL-3.0-or-later
//
// DiffRowsView of the comparison of two 20,000-line texts in which every
// line changed (40,000 rows), on the offscreen platform, against the anchor:
// a QListView with uniform item sizes over the same strings. Printed: the
// first paint (rows given, shown, painted) and the cost of one scroll frame
// (move by a few lines and repaint), median and worst. Ratios are ours
// divided by the anchor's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include "../support/BenchSupport.h"
#include "workspace/DiffEngine.h"
#include "workspace/widgets/DiffRowsView.h"

namespace {

using BenchSupport::Clock;
using BenchSupport::msSince;

struct Frames
{
    double median = 0;
    double worst = 0;
};

Frames scroll(QAbstractScrollArea& area, int frames, int step)
{
    std::vector<double> times;
    QScrollBar* bar = area.verticalScrollBar();
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        bar->setValue(std::min(bar->maximum(), bar->value() + step));
        area.viewport()->repaint();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void printRow(const char* what, double ours, double anchor, const char* goal)
{
    std::printf("%-40s %9.2f ms %9.2f ms %7.2f   %s\n", what, ours, anchor, anchor > 0 ? ours / anchor : 0.0, goal);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList oldLines, newLines;
    for (int i = 0; i < 20000; ++i) {
        oldLines << QStringLiteral("    let value%1 = compute(%1, \"old\");").arg(i);
        newLines << QStringLiteral("    let value%1 = compute(%1, \"new\") + 1;").arg(i);
    }
    const DiffEngine::Result result = DiffEngine::compare(oldLines.join(QLatin1Char('\n')),
                                                          newLines.join(QLatin1Char('\n')), false, false, std::nullopt);
    QStringList strings;
    for (const DiffRow& row : result.rows)
        strings << row.text;
    std::printf("%lld rows\n", static_cast<long long>(result.rows.size()));
    std::printf("%-40s %12s %12s %7s   %s\n", "", "DiffRowsView", "QListView", "ratio", "goal");

    QStringListModel model(strings);
    QListView list;
    list.setUniformItemSizes(true);
    list.resize(900, 700);
    auto start = Clock::now();
    list.setModel(&model);
    list.show();
    list.viewport()->repaint();
    const double listFirst = msSince(start);

    DiffRowsView rows;
    rows.resize(900, 700);
    start = Clock::now();
    rows.setRows(result.rows);
    rows.show();
    rows.viewport()->repaint();
    const double rowsFirst = msSince(start);
    printRow("first paint", rowsFirst, listFirst, "<= 100 ms");

    const Frames listFrames = scroll(list, 300, 3);
    const Frames rowFrames = scroll(rows, 300, 3 * 18);
    printRow("scroll frame, median", rowFrames.median, listFrames.median, "<= 16 ms");
    printRow("scroll frame, worst", rowFrames.worst, listFrames.worst, "<= 16 ms");
    const Frames listJump = scroll(list, 50, 400);
    const Frames rowJump = scroll(rows, 50, 400 * 18);
    printRow("page jump frame, worst", rowJump.worst, listJump.worst, "<= 16 ms");
    return 0;
}
