// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "smart/SmartViewRules.h"

// What the smart views show, from session values.

using namespace Qt::StringLiterals;
using namespace SmartViewRules;

namespace {

// Builds turns and sessions in memory and compares what the SmartViewRules functions return with
// the texts and flags a view would show. The sessions give the two routes different tools, because
// who has seen which turn depends on the tool that answered it. The tests then add finished turns,
// change one field at a time and ask again, so each expectation rests on that one change. Answer
// cutting is checked apart, on plain strings.
SmartTurn finished(Route route, Source source)
{
    SmartTurn t;
    t.prompt = u"Hecho"_s;
    t.route = route;
    t.engine = Engine{source, {}};
    t.output = u"ok"_s;
    t.finished = true;
    return t;
}

SmartSession mixed()
{
    SmartSession s;
    s.mode = SmartMode::mixto;
    s.complex = Engine{Source::claude, {}};
    s.simple = Engine{Source::codex, u"m"_s};
    return s;
}

} // namespace

TEST(SmartViewRules, PreviewFollowsTheForcedRouteOrTheClassifier)
{
    SmartSession s = mixed();
    // An empty draft has no preview. The nullopt route means that nothing is forced and the
    // classifier decides.
    EXPECT_EQ(preview(s, QString(), std::nullopt), std::nullopt);
    const std::optional<Preview> forced = preview(s, u"hola"_s, Route::complex);
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->route, Route::complex);
    EXPECT_EQ(forced->reason, u"elegido por ti"_s);
    EXPECT_EQ(forced->engine, s.complex);
    EXPECT_EQ(previewReason(forced->reason), u"(elegido por ti) →"_s);
    // White space alone shows the preview, but cannot be sent.
    EXPECT_TRUE(preview(s, u"  "_s, std::nullopt).has_value());
    EXPECT_FALSE(canSend(u" \n\t"_s));
    EXPECT_TRUE(canSend(u" x "_s));
    const std::optional<Preview> classified = preview(s, u"Refactoriza la arquitectura del módulo"_s, std::nullopt);
    ASSERT_TRUE(classified);
    // Which route the classifier picks for this text is left open; only the match between route
    // and engine is required.
    EXPECT_EQ(classified->engine, classified->route == Route::complex ? s.complex : s.simple);
}

TEST(SmartViewRules, ContextOnlyInMixtoWhenABlockWouldGo)
{
    SmartSession s = mixed();
    s.turns << finished(Route::simple, Source::codex);
    // Claude has not seen Codex's turn; Codex has nothing new to get.
    EXPECT_TRUE(preview(s, u"x"_s, Route::complex)->context);
    EXPECT_FALSE(preview(s, u"x"_s, Route::simple)->context);
    // The same turn and route that gave a context block in mixto give none in ahorro.
    s.mode = SmartMode::ahorro;
    EXPECT_FALSE(preview(s, u"x"_s, Route::complex)->context);
}

TEST(SmartViewRules, CostsAndCounts)
{
    SmartTurn t;
    EXPECT_EQ(turnCost(t), std::nullopt);
    EXPECT_EQ(turnTokens(t), std::nullopt);
    // Zero is a known cost and gets a text, unlike an unset one.
    t.cost = 0.0;
    t.tokens = 1234;
    EXPECT_EQ(turnCost(t), u"US$ 0.0000"_s);
    EXPECT_EQ(turnTokens(t), u"1234 tokens"_s);
    t.cost = 0.12345;
    EXPECT_EQ(turnCost(t), u"US$ 0.1235"_s);
    t.tools = {u"a"_s, u"b"_s, u"c"_s};
    EXPECT_EQ(actionsLabel(t), u"3 acciones"_s);

    // The header drops a total of zero, though a single turn shows it, and uses three decimals
    // instead of four.
    EXPECT_EQ(headerCost({1, 2, 0.0}), std::nullopt);
    EXPECT_EQ(headerCost({1, 2, 0.25}), u"· US$ 0.250"_s);
    EXPECT_EQ(counts({1, 2, 0.0}), u"1 simples · 2 complejas"_s);
}

TEST(SmartViewRules, RetryGoesToTheLastFinishedSimpleTurnWhileIdle)
{
    SmartSession s = mixed();
    s.turns << finished(Route::simple, Source::codex) << finished(Route::simple, Source::codex);
    EXPECT_FALSE(retryHandedTo(s, 0, false));
    EXPECT_TRUE(retryHandedTo(s, 1, false));
    // The same turn is refused as soon as the last argument is true, so the index alone is not
    // enough.
    EXPECT_FALSE(retryHandedTo(s, 1, true));
    EXPECT_TRUE(showsRetry(s.turns[1], true));
    EXPECT_FALSE(showsRetry(s.turns[1], false));
    EXPECT_FALSE(showsRetry(finished(Route::complex, Source::claude), true));
    SmartTurn failed = finished(Route::simple, Source::codex);
    failed.failed = true;
    EXPECT_TRUE(showsRetry(failed, true));
    // A default turn is unfinished and has no output. Its answer shows once there is text, before
    // it finishes.
    SmartTurn running;
    EXPECT_FALSE(showsRetry(running, true));
    EXPECT_FALSE(showsAnswer(running));
    running.output = u"a"_s;
    EXPECT_TRUE(showsAnswer(running));
}

TEST(SmartViewRules, AnswerCutsStayPutAsTheTextGrowsAndNeverSplitCode)
{
    // 102 characters each, so ten make 1020 and a limit of 300 must give a cut.
    const QString para = QString(100, u'a') + u"\n\n"_s;
    QString text;
    for (int i = 0; i < 10; ++i)
        text += para;
    const QList<qsizetype> cuts = answerCuts(text, 300);
    ASSERT_FALSE(cuts.isEmpty());
    // A cut is the index just after a blank line.
    for (qsizetype c : cuts)
        EXPECT_EQ(text.mid(c - 2, 2), u"\n\n"_s);
    // Growing the text keeps every earlier cut.
    const QList<qsizetype> grown = answerCuts(text + para + u"más"_s, 300);
    EXPECT_EQ(grown.mid(0, cuts.size()), cuts);

    // Blank lines inside a fenced block are no place to cut.
    QString code = u"```\n"_s;
    // Over 1000 characters against a limit of 100: the limit gives way to the fence.
    for (int i = 0; i < 10; ++i)
        code += QString(100, u'x') + u"\n\n"_s;
    code += u"```\nfin\n"_s;
    EXPECT_TRUE(answerCuts(code, 100).isEmpty());
    EXPECT_TRUE(answerCuts(u"corto"_s, 100).isEmpty());
}
