// SPDX-License-Identifier: GPL-3.0-or-later
//
// Builds a Codex log folder in a temporary home (many small session logs in
// dated folders, one sparse newest log of several GB with turn lines at its
// end), starts the store, then prints how long the new-session sheet takes
// from construction to shown on Codex, median of five openings. The anchor
// is what the sheet would cost with its first "Modelo" row worked out on
// the GUI thread: Models::defaultOption(codex) before showing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "catalogue/Paths.h"
#include "launch/Models.h"
#include "newsession/widgets/NewSessionSheet.h"
#include "store/Store.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Each turn is two lines: a turn_context record naming the model, then 600 spaces and a line feed
// as padding. With the ten-character "gpt-6-luna" a turn takes 114 + 601 = 715 bytes, so 4096
// turns make about 2.9 MB.
QByteArray turnLines(int turns, const char* model)
{
    QByteArray out;
    for (int i = 0; i < turns; ++i) {
        out +=
            "{\"timestamp\":\"2026-12-18T10:00:00.000Z\",\"type\":\"turn_context\",\"payload\":{\"cwd\":\"/home/u/p\","
            "\"model\":\"";
        out += model;
        out += "\"}}\n";
        out += QByteArray(600, ' ') + '\n';
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and the lower bound then turns it into one file.
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const double gigabytes = argc > 2 ? std::max(0.01, atof(argv[2])) : 2.0;

    // Qt picks its platform plugin while QApplication is constructed, so the default must be in
    // the environment before that; a value set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the store, so it is destroyed after it and the folder outlives every object
    // that may use it.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("QUORVANTEL_HOME", QFile::encodeName(home.path()));
    qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(home.path() + QStringLiteral("/support")));
    QApplication app(argc, argv);
    Paths::resetForTesting();
    const QString sessions = Paths::codexDir() + QStringLiteral("/sessions");
    const QByteArray small = turnLines(2, "gpt-6-sol");
    for (int i = 0; i < files; ++i) {
        // Month and day both come from i, so the logs spread over 84 folders (the least common
        // multiple of 12 and 28); i = 13 goes to 2025/02/14. The year 2025 keeps them all older by
        // folder than the big log, which is also written last.
        const QString dir = sessions
                            + QStringLiteral("/2025/%1/%2")
                                  .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/rollout-%1.jsonl").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(small) != small.size())
            return 1;
    }
    const QString bigPath = sessions + QStringLiteral("/2026/12/18/rollout-grande.jsonl");
    QDir().mkpath(QFileInfo(bigPath).path());
    const QByteArray tail = turnLines(4096, "gpt-6-luna");
    {
        const int fd = ::open(QFile::encodeName(bigPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Writing past the end of the empty file leaves a gap that reads as zeros: with 2.0 the
        // turns start at byte 2147483648, and the file's size is that offset plus the tail.
        const off_t hole = static_cast<off_t>(gigabytes * 1024 * 1024 * 1024);
        if (fd < 0 || ::pwrite(fd, tail.constData(), tail.size(), hole) != tail.size())
            return 1;
        ::close(fd);
    }
    std::printf("logs: %d small + 1 of %.2f GB\n", files, gigabytes);

    Store store;
    // Loading is waited out here so that none of it falls into the timed openings.
    while (store.loading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ToolCheck::Status tools;
    tools.codexPath = QStringLiteral("/usr/bin/codex");
    store.setTools(tools);

    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto t = std::chrono::steady_clock::now();
        auto* sheet = new NewSessionSheet(store, store.mainWindow());
        sheet->show();
        QCoreApplication::processEvents();
        // The clock stops after one pass of the event loop, so work that finishes later is not
        // counted; deleting the sheet is left out too.
        runs.push_back(seconds(t));
        delete sheet;
    }
    std::sort(runs.begin(), runs.end());
    // The middle of five sorted times; the index must change with the number of rounds.
    const double ours = runs[2];
    std::printf("sheet shown on Codex: %.1f ms (median of 5; the default row follows from the pool)\n", ours * 1000);

    // Timed once, after the five openings, so one-time costs of the first sheet are already paid.
    const auto t = std::chrono::steady_clock::now();
    const Models::Option row = Models::defaultOption(Source::codex);
    auto* sheet = new NewSessionSheet(store, store.mainWindow());
    sheet->show();
    QCoreApplication::processEvents();
    const double anchor = seconds(t);
    delete sheet;
    std::printf("anchor, default row on the GUI thread first (%s): %.1f ms\n", qPrintable(row.label()), anchor * 1000);
    // Above 1 the sheet opens faster than the anchor: 120 ms against 30 ms prints 4.0.
    std::printf("ratio anchor / ours: %.1f\n", anchor / ours);
    return 0;
}
