// SPDX-License-Identifier: GPL-3.0-or-later
//
// Writes pairs of files of 20,000 lines (the most compare() accepts) and
// times, as the median of several rounds:
//   - ours: reading both files and DiffEngine::compare with context 3 (as
//     the versions pane calls it), character marks included;
//   - the anchors: `git diff --no-index -U3` and GNU `diff -u` of the same
//     files, each started through Spawn (so their time includes starting
//     the process; the start of `git --version` is printed for scale).
// The ratio printed is ours divided by the anchor: below 1 is faster.
// A second table times DiffEngine::parseUnified of git's own output (the
// road of a version's diff in the versions pane) against git producing it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../support/BenchSupport.h"
#include "base/Spawn.h"
#include "workspace/DiffEngine.h"

namespace {

using BenchSupport::medianMs;

void write(const QString& path, const QStringList& lines)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(lines.join(u'\n').toUtf8() + '\n');
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A source-like line: indentation, a few words and a number.
QString sourceLine(std::mt19937& random, int i)
{
    static const char* words[] = {"let",   "value", "return", "if", "for", "cuenta", "índice",
                                  "total", "=",     "+",      "(",  ")",   "{",      "}"};
    QString line(int(random() % 4) * 4, u' ');
    for (int w = int(random() % 6) + 1; w > 0; --w)
        line += QString::fromUtf8(words[random() % std::size(words)]) + u' ';
    return line + QString::number(i);
}

struct Case
{
    const char* name;
    QStringList oldLines;
    QStringList newLines;
};

std::vector<Case> makeCases()
{
    constexpr int lines = 19999; // with the final line feed: 20,000 lines
    std::mt19937 random(42);
    std::vector<Case> cases;

    QStringList base;
    for (int i = 0; i < lines; ++i)
        base.append(sourceLine(random, i));

    // A typical edit: 1 % of the lines changed, some inserted and removed.
    QStringList edited = base;
    for (int e = 0; e < lines / 100; ++e) {
        const qsizetype at = qsizetype(random() % edited.size());
        switch (random() % 3) {
        case 0:
            edited[at] += QStringLiteral(" // cambiado");
            break;
        case 1:
            edited.insert(at, sourceLine(random, -e));
            break;
        default:
            edited.removeAt(at);
            break;
        }
    }
    while (edited.size() > lines)
        edited.removeLast();
    cases.push_back({"1 % de líneas cambiadas", base, edited});

    // A heavy rewrite: every third line changed.
    QStringList rewritten = base;
    for (qsizetype i = 0; i < rewritten.size(); i += 3)
        rewritten[i] = sourceLine(random, int(-i));
    cases.push_back({"1 de cada 3 líneas cambiada", base, rewritten});

    // Two unrelated texts.
    QStringList other;
    for (int i = 0; i < lines; ++i)
        other.append(sourceLine(random, lines + i));
    cases.push_back({"textos sin relación", base, other});

    // Few distinct lines (braces, blank lines, a handful of statements),
    // reordered: many equal lines, the costly case of an exact search.
    static const char* common[] = {"}", "", "    {", "        return 0;", "    i++;", "        break;"};
    QStringList fewOld, fewNew;
    for (int i = 0; i < lines; ++i)
        fewOld.append(QString::fromUtf8(common[random() % std::size(common)]));
    fewNew = fewOld;
    for (int e = 0; e < 2000; ++e)
        fewNew[qsizetype(random() % fewNew.size())] = QString::fromUtf8(common[random() % std::size(common)]);
    cases.push_back({"pocas líneas distintas, 10 % cambiadas", fewOld, fewNew});
    return cases;
}

QByteArray spawnOutput(const QString& program, const QStringList& args)
{
    Spawn::Options o;
    o.program = program;
    o.arguments = args;
    o.timeoutMs = 120000;
    return Spawn::run(o).output;
}

double spawnMs(int rounds, const QString& program, const QStringList& args)
{
    return medianMs(rounds, [&] {
        Spawn::Options o;
        o.program = program;
        o.arguments = args;
        o.timeoutMs = 120000;
        (void)Spawn::run(o);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    const QString diff = QStandardPaths::findExecutable(QStringLiteral("diff"));
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    if (!git.isEmpty())
        std::printf("start of git --version: %.2f ms\n", spawnMs(rounds, git, {QStringLiteral("--version")}));
    std::printf("%-42s %10s %10s %10s %8s %8s  %s\n", "case", "ours ms", "git ms", "diff ms", "vs git", "vs diff",
                "rows (+/-)");

    struct Parsed
    {
        const char* name;
        double parseMs;
        double gitMs;
        qsizetype rows;
    };
    std::vector<Parsed> parsed;
    for (const Case& c : makeCases()) {
        const QString a = dir.filePath(QStringLiteral("viejo.txt"));
        const QString b = dir.filePath(QStringLiteral("nuevo.txt"));
        write(a, c.oldLines);
        write(b, c.newLines);
        DiffEngine::Result result;
        const double ours =
            medianMs(rounds, [&] { result = DiffEngine::compare(readAll(a), readAll(b), false, false, 3); });
        const double gitMs = git.isEmpty() ? 0
                                           : spawnMs(rounds, git,
                                                     {QStringLiteral("diff"), QStringLiteral("--no-index"),
                                                      QStringLiteral("--no-color"), QStringLiteral("-U3"), a, b});
        const double diffMs = diff.isEmpty() ? 0 : spawnMs(rounds, diff, {QStringLiteral("-u"), a, b});
        std::printf("%-42s %10.2f %10.2f %10.2f %8.2f %8.2f  %lld (+%d/-%d)\n", c.name, ours, gitMs, diffMs,
                    gitMs > 0 ? ours / gitMs : 0.0, diffMs > 0 ? ours / diffMs : 0.0,
                    static_cast<long long>(result.rows.size()), result.added, result.removed);
        if (!git.isEmpty()) {
            const QString patch =
                QString::fromUtf8(spawnOutput(git, {QStringLiteral("diff"), QStringLiteral("--no-index"),
                                                    QStringLiteral("--no-color"), QStringLiteral("-U3"), a, b}));
            QList<DiffRow> rows;
            const double parseMs = medianMs(rounds, [&] { rows = DiffEngine::parseUnified(patch); });
            parsed.push_back({c.name, parseMs, gitMs, rows.size()});
        }
    }
    if (!parsed.empty())
        std::printf("\n%-42s %10s %10s %8s  %s\n", "parseUnified of git's output", "parse ms", "git ms", "vs git",
                    "rows");
    for (const Parsed& p : parsed)
        std::printf("%-42s %10.2f %10.2f %8.2f  %lld\n", p.name, p.parseMs, p.gitMs,
                    p.gitMs > 0 ? p.parseMs / p.gitMs : 0.0, static_cast<long long>(p.rows));
    return 0;
}
