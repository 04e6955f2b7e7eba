// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QString>

#include "smart/SmartTurns.h"

namespace {

// Makes a turn that is complex and finished unless told otherwise. Tests that need a running turn
// must pass false at the end, since many of the functions tested here skip unfinished turns.
SmartTurn turn(Source source, QString model, QString prompt, QString output, Route route = Route::complex,
               bool finished = true)
{
    SmartTurn t;
    t.engine = {source, std::move(model)};
    t.prompt = std::move(prompt);
    t.output = std::move(output);
    t.route = route;
    t.finished = finished;
    return t;
}

QString repeat(QChar c, int n)
{
    return QString(n, c);
}

// ---- Closing a turn ---------------------------------------------------------------

struct CloseCase
{
    // Zero is a clean end and anything else an error, but the status alone does not decide whether
    // the turn failed.
    int status;
    const char* output;
    const char* errText;
    bool failed;
    const char* expected;
};

class SmartTurnsClose : public ::testing::TestWithParam<CloseCase>
{
};

// A turn fails only if the status is not zero and there is no output. The error text then becomes
// the output, or a fixed message if that is empty too. Once there is an answer, the error text is
// dropped: status 15 with "ya casi" keeps those words and is no failure.
TEST_P(SmartTurnsClose, FinishedAndFailedOnlyWithoutAnswer)
{
    const CloseCase& c = GetParam();
    SmartSession s;
    // The turn starts unfinished, so the finished flag checked below can only come from close().
    s.turns << turn(Source::claude, QString(), QStringLiteral("hola"), QString::fromUtf8(c.output), Route::simple,
                    false);
    ASSERT_TRUE(SmartTurns::close(s, 0, c.status, QString::fromUtf8(c.errText)));
    EXPECT_TRUE(s.turns.at(0).finished);
    EXPECT_EQ(s.turns.at(0).failed, c.failed);
    EXPECT_EQ(s.turns.at(0).output, QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, SmartTurnsClose,
    ::testing::Values(
        // A clean end with nothing said stays empty and is not a failure.
        CloseCase{0, "", "avisos", false, ""}, CloseCase{1, "", "", true, "La herramienta terminó con un error."},
        // What the real claude writes when it refuses to skip permissions as root.
        CloseCase{
            1, "", "--dangerously-skip-permissions cannot be used with root/sudo privileges for security reasons\n",
            true, "--dangerously-skip-permissions cannot be used with root/sudo privileges for security reasons\n"},
        // A stopped run (SIGTERM) that had already answered keeps its text.
        CloseCase{15, "ya casi", "", false, "ya casi"}, CloseCase{0, "listo", "ruido", false, "listo"}));

TEST(SmartTurns, CloseKeepsTheLast1500CharactersOfTheErrorOutput)
{
    SmartSession s;
    s.turns << turn(Source::codex, QString(), QStringLiteral("x"), QString(), Route::simple, false);
    // 2000 characters, each of several code points.
    const QString flag = QStringLiteral("\U0001F1EA\U0001F1F8");
    // These 6 letters and 1994 flags make the 2000 characters, so the last 1500 are flags alone.
    QString err = QStringLiteral("inicio");
    for (int i = 0; i < 1994; ++i)
        err += flag;
    ASSERT_TRUE(SmartTurns::close(s, 0, 2, err));
    // The limit counts characters as a reader sees them. One flag takes 4 UTF-16 units in a
    // QString, so 1500 flags are 6000 units; cutting at 1500 units would keep just 375 of them.
    EXPECT_EQ(s.turns.at(0).output, err.right(1500 * flag.size()));
    EXPECT_TRUE(s.turns.at(0).failed);
}

TEST(SmartTurns, CloseOfAMissingTurnChangesNothing)
{
    SmartSession s;
    s.turns << turn(Source::claude, QString(), QStringLiteral("x"), QString(), Route::simple, false);
    const SmartSession before = s;
    // With one turn, index 1 is just past the end and -1 lies before the start. Both return false
    // and leave the session as it was.
    EXPECT_FALSE(SmartTurns::close(s, 1, 1, QStringLiteral("e")));
    EXPECT_FALSE(SmartTurns::close(s, -1, 1, QStringLiteral("e")));
    EXPECT_EQ(s, before);
}

// ---- Versions ------------------------------------------------------------------------

TEST(SmartTurns, VersionMessage)
{
    // The number is the turn's place in the session counted from one, so index 2 gives 3. A line
    // break in the prompt becomes a space, which keeps the message on one line.
    SmartSession s;
    s.turns << turn(Source::claude, QString(), QStringLiteral("a"), QString())
            << turn(Source::claude, QString(), QStringLiteral("b"), QString())
            << turn(Source::claude, QStringLiteral("modelo-m"), QStringLiteral("add\ntests"), QString());
    EXPECT_EQ(SmartTurns::versionMessage(s, s.turns.at(2)), QStringLiteral("Iteración 3: add tests (modelo-m)"));

    // The first 60 characters of a long prompt; its placeholders stay text.
    const QString prompt = QStringLiteral("%2 %3\n") + repeat(QLatin1Char('p'), 94);
    s.turns << turn(Source::codex, QString(), prompt, QString());
    // "%2 %3" and the line break take 6 of the 60 characters, which leaves 54 of the 94 letters.
    // Filling the message with chained arg() calls could replace the prompt's own %2 with the
    // model name.
    EXPECT_EQ(SmartTurns::versionMessage(s, s.turns.at(3)), QStringLiteral("Iteración 4: %2 %3 ")
                                                                + repeat(QLatin1Char('p'), 54)
                                                                + QStringLiteral(" (modelo actual)"));
}

TEST(SmartTurns, VersionsUnlessSwitchedOff)
{
    SmartSession s;
    // The setting has three states, and unset counts as on. Only an explicit false stops the
    // versions.
    EXPECT_TRUE(SmartTurns::versionsAfterTurns(s));
    s.autoVersion = true;
    EXPECT_TRUE(SmartTurns::versionsAfterTurns(s));
    s.autoVersion = false;
    EXPECT_FALSE(SmartTurns::versionsAfterTurns(s));
}

TEST(SmartTurns, NamesOfToolsAndModels)
{
    EXPECT_EQ(SmartTurns::toolName(Source::claude), QStringLiteral("Claude Code"));
    EXPECT_EQ(SmartTurns::toolName(Source::codex), QStringLiteral("Codex"));
    EXPECT_EQ(SmartTurns::toolName(Source::chatgpt), QStringLiteral("ChatGPT"));
    // No configuration and no logs in the test home: the tool's model is unknown.
    EXPECT_EQ(SmartTurns::modelName({Source::codex, QString()}), QStringLiteral("modelo actual"));
    // A model id that is not known is shown as it stands.
    EXPECT_EQ(SmartTurns::modelName({Source::claude, QStringLiteral("modelo-raro")}), QStringLiteral("modelo-raro"));
    // A model of one space is a model.
    EXPECT_EQ(SmartTurns::modelName({Source::codex, QStringLiteral(" ")}), QStringLiteral(" "));
}

// ---- Context hand-over -----------------------------------------------------------------

TEST(SmartTurns, ContextTellsTheOtherToolWhatHappened)
{
    SmartSession s;
    s.mode = SmartMode::mixto;
    s.turns << turn(Source::claude, QStringLiteral("c-1"), QStringLiteral("primero"), QStringLiteral("hecho 1"))
            << turn(Source::codex, QStringLiteral("x-1"), QStringLiteral("segundo"), QStringLiteral("hecho 2"))
            << turn(Source::codex, QString(), QStringLiteral("tercero"), QStringLiteral("hecho 3"))
            << turn(Source::codex, QString(), QStringLiteral("en marcha"), QString(), Route::complex, false);
    // The block starts after Claude's own last turn, so "primero" is left out. The running turn is
    // left out as well, because it has no answer to report yet. The text ends with the heading for
    // the current request, ready for the new prompt to follow.
    const std::optional<QString> block = SmartTurns::sharedContext(s, Source::claude);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block,
              QStringLiteral(
                  "[Contexto de Quorvantel AI: otra IA trabajó en esta misma carpeta. Esto es lo que pasó desde tu "
                  "última intervención. Los archivos ya tienen sus cambios.]\n\n"
                  "### Usuario:\nsegundo\n\n### Codex (x-1):\nhecho 2\n\n"
                  "### Usuario:\ntercero\n\n### Codex (modelo actual):\nhecho 3\n\n"
                  "[Fin del contexto]\n\nPetición actual:\n"));
    // The tool that ran last already knows everything.
    EXPECT_FALSE(SmartTurns::sharedContext(s, Source::codex));
    // Codex and ChatGPT are different sources although both run the Codex tool.
    const auto forChatgpt = SmartTurns::sharedContext(s, Source::chatgpt);
    // ChatGPT has no turn in this session, so its block goes back to the first one.
    ASSERT_TRUE(forChatgpt);
    EXPECT_TRUE(forChatgpt->contains(QStringLiteral("### Claude Code (c-1):\nhecho 1\n\n")));
    EXPECT_TRUE(forChatgpt->contains(QStringLiteral("tercero")));

    // The turns are the same, but ahorro hands over no context.
    s.mode = SmartMode::ahorro;
    EXPECT_FALSE(SmartTurns::sharedContext(s, Source::claude));
}

TEST(SmartTurns, ContextHoldsTheLastEightTurnsAndTheEndOfLongAnswers)
{
    SmartSession s;
    s.mode = SmartMode::mixto;
    EXPECT_FALSE(SmartTurns::sharedContext(s, Source::claude));
    // Claude's turn comes first, so the 11 Codex turns after it are all new to Claude. The limit
    // of eight then keeps requests 4 to 11.
    s.turns << turn(Source::claude, QString(), QStringLiteral("claude"), QStringLiteral("c"));
    for (int i = 1; i <= 11; ++i)
        s.turns << turn(Source::codex, QString(), QStringLiteral("pedido %1").arg(i), QStringLiteral("r%1").arg(i));
    // The answer is 6 + 2994 = 3000 characters long. Its last 2500 are kept, so the opening word
    // falls in the part cut off.
    s.turns.last().output = QStringLiteral("INICIO") + repeat(QLatin1Char('z'), 2994);
    const QString block = *SmartTurns::sharedContext(s, Source::claude);
    EXPECT_FALSE(block.contains(QStringLiteral("pedido 3\n")));
    for (int i = 4; i <= 11; ++i)
        EXPECT_TRUE(block.contains(QStringLiteral("pedido %1\n").arg(i))) << i;
    EXPECT_EQ(block.count(QStringLiteral("### Usuario:")), 8);
    EXPECT_FALSE(block.contains(QStringLiteral("INICIO")));
    // The text on both sides fixes the length exactly: 2500 letters between the heading and the
    // end mark.
    EXPECT_TRUE(block.contains(QStringLiteral(":\n") + repeat(QLatin1Char('z'), 2500) + QStringLiteral("\n\n[Fin")));
    EXPECT_FALSE(block.contains(repeat(QLatin1Char('z'), 2501)));
}

// ---- Repeat on the strong model and counters ------------------------------------------

TEST(SmartTurns, RetryRepeatsTheLastFinishedSimpleRequest)
{
    SmartSession s;
    EXPECT_FALSE(SmartTurns::retryText(s));
    // The later turn is still running and is passed over, so the finished simple request before it
    // is the one repeated.
    s.turns << turn(Source::claude, QString(), QStringLiteral("cambia el color"), QStringLiteral("ok"), Route::simple)
            << turn(Source::claude, QString(), QStringLiteral("otro"), QString(), Route::complex, false);
    EXPECT_EQ(SmartTurns::retryText(s),
              QStringLiteral("(Repite la tarea anterior con más cuidado: revisa lo que se hizo y "
                             "corrígelo si hace falta.)\n\ncambia el color"));
    s.turns << turn(Source::codex, QString(), QStringLiteral("fuerte"), QStringLiteral("ok"), Route::complex);
    // The last finished turn was already complex, so there is nothing to repeat on a stronger
    // model. The simple request further back no longer counts.
    EXPECT_FALSE(SmartTurns::retryText(s));
}

TEST(SmartTurns, PreviousRouteAndStatsCountFinishedTurnsOnly)
{
    SmartSession s;
    EXPECT_FALSE(SmartTurns::previousRoute(s));
    EXPECT_EQ(SmartTurns::stats(s), (SmartTurns::Stats{0, 0, 0}));
    SmartTurn a = turn(Source::claude, QString(), QStringLiteral("a"), QString(), Route::simple);
    a.cost = 0.25;
    SmartTurn b = turn(Source::claude, QString(), QStringLiteral("b"), QString(), Route::simple);
    b.cost = 0.5;
    SmartTurn c = turn(Source::codex, QString(), QStringLiteral("c"), QString(), Route::complex);
    c.tokens = 100;
    SmartTurn d = turn(Source::claude, QString(), QStringLiteral("d"), QString(), Route::simple, false);
    // The running turn has a cost that would show up if it were counted: 4.75 instead of 0.75.
    d.cost = 4;
    s.turns << a << b << c << d;
    // Two simple turns, one complex turn and 0.25 + 0.5 = 0.75 in cost. The Codex turn has tokens
    // but no cost set, and adds nothing to the sum.
    EXPECT_EQ(SmartTurns::stats(s), (SmartTurns::Stats{2, 1, 0.75}));
    // The route comes from the third turn, since the simple one after it has not finished.
    EXPECT_EQ(SmartTurns::previousRoute(s), Route::complex);
}

} // namespace
