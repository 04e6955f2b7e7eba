// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "ModelStandIn.h"
#include "RealTools.h"
#include "Sandbox.h"

// "--smart-bench" and "--smart-test" as the program runs them, with the
// real `claude` and `codex` offline against the loopback stand-in.

namespace {

class SmartModes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString tools = RealTools::dir();
        if (!QFile::exists(tools + QStringLiteral("/claude")) || !QFile::exists(tools + QStringLiteral("/codex")))
            GTEST_SKIP() << "the AI command-line tools are not installed in " << tools.toStdString();
        // The port has to be known first, since it goes into both the Codex configuration and the
        // program's environment.
        ASSERT_GT(m_api.port(), 0);
        if (!m_api.reachable())
            GTEST_SKIP() << "the loopback interface does not answer";
        const QString home = Sandbox::current().home();
        const QString bin = home + QStringLiteral("/.local/bin");
        QDir().mkpath(bin);
        // The target is made absolute because a relative link would be resolved from bin. Linking
        // fails if the name is already there, so each test needs a home without these links.
        for (const QString& tool : {QStringLiteral("claude"), QStringLiteral("codex")})
            ASSERT_TRUE(QFile::link(QFileInfo(tools + u'/' + tool).absoluteFilePath(), bin + u'/' + tool));
        ASSERT_TRUE(RealTools::writeCodexConfig(home + QStringLiteral("/.codex"), m_api.port()));
        m_project = home + QStringLiteral("/proyecto");
        QDir().mkpath(m_project);
        // The end-to-end test looks for this file in the list the program prints.
        writeFile(m_project + QStringLiteral("/leeme.txt"), "hola\n");
    }

    // Each call is a new process, so only what was written to disk carries over from one run to
    // the next.
    ProcessRun program(const QStringList& args)
    {
        return runProcess(QStringLiteral(QV_PROGRAM), args, RealTools::environment(m_api.port()), 240000);
    }

    // The path is the same on each call, so a new configuration overwrites the last one. Run the
    // program with one before making the next.
    QString config(const QJsonObject& object)
    {
        const QString path = Sandbox::current().root() + QStringLiteral("/config.json");
        writeFile(path, QJsonDocument(object).toJson());
        return path;
    }

    // The list is also empty when the folder does not exist, so "no session" covers a program that
    // never made it.
    QStringList sessionFiles() const
    {
        return QDir(Sandbox::current().support() + QStringLiteral("/inteligente"))
            .entryList({QStringLiteral("*.json")}, QDir::Files);
    }

    // As a member it is there before SetUp() asks for its port, and it outlasts the test body that
    // runs the program.
    ModelStandIn m_api;
    QString m_project;
};

// Dropping empty parts removes the piece after the final newline, but it also hides blank lines,
// so counts made from this are of lines with text.
QStringList lines(const QByteArray& out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(SmartModes, BenchRefusesAConfigurationItCannotUseAndRunsNothingForNoPrompts)
{
    const QString broken = Sandbox::current().root() + QStringLiteral("/rota.json");
    writeFile(broken, "{\"dir\": 3, \"prompts\": []}");
    // Three ways to be unusable: a folder that is a number, a file that is not there, and a prompt
    // that is not a string.
    const QStringList refused[] = {
        {QStringLiteral("--smart-bench"), broken},
        {QStringLiteral("--smart-bench"), Sandbox::current().root() + QStringLiteral("/no-existe.json")},
        {QStringLiteral("--smart-bench"),
         config({{QStringLiteral("dir"), m_project}, {QStringLiteral("prompts"), QJsonArray{1}}})},
    };
    for (const QStringList& args : refused) {
        const ProcessRun r = program(args);
        // A refusal also ends with 0, so the printed message is the only sign of it.
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "config inválida\n") << r.out.toStdString();
    }

    // Made only after the loop, because config() overwrites the file that the third refused case
    // reads. An empty list is valid, unlike those cases: nothing is printed, not even the message.
    const ProcessRun empty =
        program({QStringLiteral("--smart-bench"),
                 config({{QStringLiteral("dir"), m_project}, {QStringLiteral("prompts"), QJsonArray{}}})});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.out.isEmpty()) << empty.out.toStdString();
    // The sandbox is shared by all four runs, so this also shows that the refused ones left no
    // session.
    EXPECT_TRUE(sessionFiles().isEmpty()) << sessionFiles().join(u' ').toStdString();
}

TEST_F(SmartModes, BenchPrintsOneSortedLinePerTurnLeavesAGapForABlankPromptAndMakesNoVersion)
{
    // Several odd values at once: a mode that is not recognised, an unknown source, and a number
    // as the model. The number discards the whole "simple" engine, its valid "codex" source
    // included, which is why the second turn is expected to run Claude.
    const QString path = config({
        {QStringLiteral("dir"), m_project},
        {QStringLiteral("mode"), QStringLiteral("Mixto")},
        {QStringLiteral("complex"), QJsonObject{{QStringLiteral("source"), QStringLiteral("otra")}}},
        {QStringLiteral("simple"),
         QJsonObject{{QStringLiteral("source"), QStringLiteral("codex")}, {QStringLiteral("model"), 5}}},
        {QStringLiteral("prompts"), QJsonArray{QStringLiteral("Reescribe el módulo de pagos en src/pagos"),
                                               QStringLiteral("   "), QStringLiteral("Traduce este texto al inglés")}},
    });
    const ProcessRun r = program({QStringLiteral("--smart-bench"), path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 2) << r.out.toStdString();

    // Must itself stay in lexicographic order, since the check below walks it from left to right.
    const QStringList keys{QStringLiteral("cost"),    QStringLiteral("failed"),        QStringLiteral("i"),
                           QStringLiteral("model"),   QStringLiteral("output"),        QStringLiteral("route"),
                           QStringLiteral("seconds"), QStringLiteral("sharedContext"), QStringLiteral("source"),
                           QStringLiteral("tools"),   QStringLiteral("usage"),         QStringLiteral("why")};
    QList<int> indices;
    for (const QString& line : out) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        // A line that is not a JSON object parses to an empty one, so this catches broken output
        // too.
        ASSERT_FALSE(o.isEmpty()) << line.toStdString();
        // A missing or non-numeric index becomes -1, which can match neither expected value.
        indices.append(o.value(QStringLiteral("i")).toInt(-1));
        // Keys in lexicographic order, compact, no slash left unescaped.
        QStringList present;
        // Keys may be absent from a line; only the order of those present is checked.
        for (const QString& key : keys)
            if (o.contains(key))
                present.append(key);
        qsizetype at = 0;
        for (const QString& key : std::as_const(present)) {
            const qsizetype next = line.indexOf(u'"' + key + QStringLiteral("\":"));
            // Each key must be found no earlier than the one before it. A key not found gives -1
            // and fails even for the first, where the bound is also -1.
            EXPECT_GT(next, at - 1) << key.toStdString() << " " << line.toStdString();
            at = next;
        }
        // Once the escaped slashes are taken out, one that remains was written without its
        // backslash.
        EXPECT_FALSE(QString(line).remove(QStringLiteral("\\/")).contains(u'/')) << line.toStdString();
        EXPECT_FALSE(o.value(QStringLiteral("failed")).toBool()) << line.toStdString();
        // A mode spelled otherwise is the saving mode: no context is handed over.
        EXPECT_FALSE(o.value(QStringLiteral("sharedContext")).toBool());
    }
    // The index is the position in the list of prompts and not a count of turns run: the blank
    // prompt at 1 prints nothing and the next keeps its 2.
    EXPECT_EQ(indices, (QList<int>{0, 2}));
    const QJsonObject first = QJsonDocument::fromJson(out.at(0).toUtf8()).object();
    EXPECT_EQ(first.value(QStringLiteral("route")).toString(), QStringLiteral("complex"));
    // An unknown source runs Claude; an engine with a value of another type
    // is the default one (Claude too).
    EXPECT_EQ(first.value(QStringLiteral("source")).toString(), QStringLiteral("claude"));
    const QJsonObject second = QJsonDocument::fromJson(out.at(1).toUtf8()).object();
    EXPECT_EQ(second.value(QStringLiteral("route")).toString(), QStringLiteral("simple"));
    EXPECT_EQ(second.value(QStringLiteral("source")).toString(), QStringLiteral("claude"));

    // One session "medicion" in the saving mode, and no version in the folder.
    const QStringList files = sessionFiles();
    // Both turns went into the same session; one per prompt would leave two files.
    ASSERT_EQ(files.size(), 1);
    QFile saved(Sandbox::current().support() + QStringLiteral("/inteligente/") + files.first());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonObject session = QJsonDocument::fromJson(saved.readAll()).object();
    EXPECT_EQ(session.value(QStringLiteral("name")).toString(), QStringLiteral("medicion"));
    // The unrecognised "Mixto" is stored as the saving mode and not as it was spelled.
    EXPECT_EQ(session.value(QStringLiteral("mode")).toString(), QStringLiteral("ahorro"));
    // The folder was no repository before, so a .git here would mean that a version had been
    // saved.
    EXPECT_FALSE(QFileInfo::exists(m_project + QStringLiteral("/.git")));
}

TEST_F(SmartModes, EndToEndRunsBothTasksAndReportsIdsFilesAndVersions)
{
    const ProcessRun r = program({QStringLiteral("--smart-test"), m_project});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    // One classifier line, three for each of the two tasks, then ids, files and versions: 1 + 6 +
    // 3.
    ASSERT_EQ(out.size(), 10) << r.out.toStdString();
    // Either route is accepted for both answers; only the form of the line is fixed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Clasificador: (simple|complex) (simple|complex)$"))
                    .match(out.at(0))
                    .hasMatch())
        << out.at(0).toStdString();
    for (int task = 0; task < 2; ++task) {
        const QString head = out.at(1 + task * 3);
        // Route, tool and handed-over context may vary; what is fixed is that the turn did not
        // fail.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^— (simple|complex) → (Claude Code|Codex) .+ \\| contexto pasado: "
                                              "(true|false) \\| falló: false$"))
                .match(head)
                .hasMatch())
            << head.toStdString();
        EXPECT_TRUE(out.at(2 + task * 3).startsWith(QStringLiteral("  acciones:")))
            << out.at(2 + task * 3).toStdString();
        EXPECT_TRUE(out.at(3 + task * 3).startsWith(QStringLiteral("  respuesta: ")))
            << out.at(3 + task * 3).toStdString();
    }
    // The list of Claude ids may be empty, as a run can send both tasks to Codex; the Codex part
    // needs at least one character.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ids claude: \\[(\"[^\"]+\"(, \"[^\"]+\")*)?\\] codex: .+$"))
                    .match(out.at(7))
                    .hasMatch())
        << out.at(7).toStdString();
    EXPECT_TRUE(out.at(8).startsWith(QStringLiteral("archivos: ["))
                && out.at(8).contains(QStringLiteral("\"leeme.txt\"")))
        << out.at(8).toStdString();
    // Any list passes, an empty one too, so this checks that the line is printed and not how many
    // versions were made.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^versiones: \\[.*\\]$")).match(out.at(9)).hasMatch())
        << out.at(9).toStdString();
}
