// SPDX-License-Identifier: GPL-3.0-or-later
//
// Builds a Codex log folder in a temporary home: many small session logs in
// dated folders and one newest log of several GB (sparse, with real-looking
// turn lines at its end), then prints the time Models::current() takes to
// name the model, median of five runs. The anchor is the plain approach:
// read the newest log whole and take the last match of the same pattern.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "catalogue/Paths.h"
#include "launch/Models.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

QByteArray turnLines(int turns, const char* model)
{
    QByteArray out;
    for (int i = 0; i < turns; ++i) {
        out +=
            "{\"timestamp\":\"2026-12-18T10:00:00.000Z\",\"type\":\"turn_context\",\"payload\":{\"cwd\":\"/home/u/p\","
            "\"approval_policy\":\"on-request\",\"model\":\"";
        out += model;
        out += "\",\"effort\":\"medium\"}}\n";
        out +=
            "{\"timestamp\":\"2026-12-18T10:00:01.000Z\",\"type\":\"response_item\",\"payload\":{\"type\":\"message\","
            "\"role\":\"assistant\",\"content\":[{\"type\":\"output_text\",\"text\":\"";
        out += QByteArray(600, 'x');
        out += "\"}]}}\n";
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const double gigabytes = argc > 2 ? std::max(0.01, atof(argv[2])) : 1.0;

    QTemporaryDir home;
    qputenv("QUORVANTEL_HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    Paths::resetForTesting();
    const QString sessions = Paths::codexDir() + QStringLiteral("/sessions");

    const QByteArray small = turnLines(4, "gpt-6-sol");
    for (int i = 0; i < files; ++i) {
        const QString dir = sessions
                            + QStringLiteral("/2026/%1/%2")
                                  .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/rollout-%1.jsonl").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(small) != small.size())
            return 1;
    }
    // The newest log: a hole of many GB, then 4 MB of turns.
    const QString bigPath = sessions + QStringLiteral("/2026/12/18/rollout-grande.jsonl");
    QDir().mkpath(QFileInfo(bigPath).path());
    const QByteArray tail = turnLines(4 * 1024 * 1024 / 800, "gpt-6-luna");
    {
        const int fd = ::open(QFile::encodeName(bigPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const off_t hole = static_cast<off_t>(gigabytes * 1024 * 1024 * 1024);
        if (fd < 0 || ::pwrite(fd, tail.constData(), tail.size(), hole) != tail.size())
            return 1;
        ::close(fd);
    }
    std::printf("logs: %d small + 1 of %.2f GB\n", files, gigabytes);

    std::vector<double> runs;
    QString found;
    for (int i = 0; i < 5; ++i) {
        const auto t = std::chrono::steady_clock::now();
        found = Models::current(Source::codex).value_or(QStringLiteral("(none)"));
        runs.push_back(seconds(t));
    }
    std::sort(runs.begin(), runs.end());
    const double ours = runs[2];
    std::printf("Models::current(codex): %s in %.1f ms (median of 5)\n", qPrintable(found), ours * 1000);

    // Anchor: the newest log read whole, the same pattern over all of it.
    const auto t = std::chrono::steady_clock::now();
    QFile big(bigPath);
    if (!big.open(QIODevice::ReadOnly))
        return 1;
    const QRegularExpression re(QString::fromLatin1(R"re("turn_context".*?"model":"([^"]+)")re"));
    QString last;
    QByteArray carry;
    // In slices, so the anchor does not need the whole file in memory.
    while (!big.atEnd()) {
        QByteArray chunk = carry + big.read(64 * 1024 * 1024);
        const qsizetype cut = chunk.lastIndexOf('\n') + 1;
        carry = chunk.mid(cut);
        chunk.truncate(cut);
        QRegularExpressionMatchIterator it = re.globalMatch(QString::fromUtf8(chunk));
        while (it.hasNext())
            last = it.next().captured(1);
    }
    const double anchor = seconds(t);
    std::printf("anchor, newest log read whole: %s in %.1f ms\n", qPrintable(last), anchor * 1000);
    std::printf("ratio anchor / ours: %.1f\n", anchor / ours);
    return 0;
}
