// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "Sandbox.h"
#include "app/CommandLine.h"

using CommandLine::Mode;

namespace {

CommandLine::Choice pick(const QStringList& words)
{
    return CommandLine::choose(QStringList{QStringLiteral("QuorvantelAI")} + words);
}

ProcessRun runProgram(const QStringList& args)
{
    return runProcess(QStringLiteral(QV_PROGRAM), args);
}

} // namespace

TEST(CommandLine, WordsAreTestedInTheFixedOrder)
{
    struct Case
    {
        QStringList words;
        Mode mode;
        int index;
    } cases[] = {
        {{}, Mode::Windowed, -1},
        {{"boveda"}, Mode::Vault, 1},
        {{"boveda", "lista"}, Mode::Vault, 1},
        {{"--x", "boveda"}, Mode::Windowed, -1},
        {{"--list", "--backup"}, Mode::Backup, 2},
        {{"--backup", "--list"}, Mode::Backup, 1},
        {{"--import-chatgpt"}, Mode::Windowed, -1},
        {{"--import-chatgpt", "x.zip", "--list"}, Mode::ImportChatGPT, 1},
        {{"--list", "--import-chatgpt"}, Mode::List, 1},
        {{"--render-ui", "a", "b"}, Mode::Windowed, -1},
        {{"--render-ui", "a", "b", "claro"}, Mode::RenderUI, 1},
        {{"--render-ui", "a", "--l10n"}, Mode::L10n, 3},
        {{"--render-ide", "p", "o"}, Mode::RenderIDE, 1},
        {{"--render", "o"}, Mode::Render, 1},
        {{"--render"}, Mode::Windowed, -1},
        {{"--smart-bench", "c.json"}, Mode::SmartBench, 1},
        {{"--smart-test", "/tmp/x"}, Mode::SmartTest, 1},
        {{"--l10n", "--selftest"}, Mode::SelfTest, 2},
        {{"--L10N"}, Mode::Windowed, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.words.join(u' ')));
        const auto choice = pick(c.words);
        EXPECT_EQ(choice.kind, c.mode);
        EXPECT_EQ(choice.index, c.index);
    }
}

TEST(Program, L10nPrintsTheCheckLine)
{
    const ProcessRun r = runProgram({QStringLiteral("--l10n")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("Pendiente | Último respaldo: 12:00 | Leyendo 1/5…\n"));
}

TEST(Program, ModesThatHaveNotLandedNeverReportSuccess)
{
    for (const QStringList& args : {QStringList{QStringLiteral("boveda")}, QStringList{QStringLiteral("boveda"), QStringLiteral("lista")}}) {
        const ProcessRun r = runProgram(args);
        EXPECT_NE(r.exitCode, 0) << qPrintable(args.join(u' '));
        EXPECT_NE(r.exitCode, -1) << "crashed";
    }
}

TEST(Program, ImportWithoutFileFallsThroughToTheUsageText)
{
    const ProcessRun r = runProgram({QStringLiteral("--import-chatgpt")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("--list")));
}
