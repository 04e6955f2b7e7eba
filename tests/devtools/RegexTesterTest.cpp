// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devtools/RegexTester.h"

TEST(RegexTester, InitialStateListsTheTwoAddresses)
{
    const QString text = RegexTester::initialText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Escríbenos a")));
    EXPECT_TRUE(text.section(u'\n', 1).startsWith(QStringLiteral("o a")));
    const RegexRun r = RegexTester::run(RegexTester::initialPattern(), text, true, false);
    EXPECT_TRUE(r.hasExpression);
    EXPECT_FALSE(r.invalid);
    EXPECT_FALSE(r.timedOut);
    ASSERT_EQ(r.matches.size(), 2);
    EXPECT_EQ(r.matches.at(0).line, 1);
    EXPECT_EQ(r.matches.at(0).column, 14);
    EXPECT_EQ(r.matches.at(1).line, 2);
    EXPECT_EQ(r.matches.at(1).column, 5);
    EXPECT_TRUE(r.matches.at(0).groups.isEmpty());
    EXPECT_TRUE(r.matches.at(1).groups.isEmpty());
    EXPECT_EQ(RegexTester::countText(r.matches.size()), QStringLiteral("2 coincidencias"));
    EXPECT_EQ(RegexTester::positionText(r.matches.at(1)), QStringLiteral("L2:C5"));
}

TEST(RegexTester, EmptyAndInvalidPatterns)
{
    const RegexRun empty = RegexTester::run(QString(), QStringLiteral("abc"), true, false);
    EXPECT_FALSE(empty.hasExpression);
    EXPECT_FALSE(empty.invalid);
    EXPECT_TRUE(empty.matches.isEmpty());
    const RegexRun bad = RegexTester::run(QStringLiteral("("), QStringLiteral("abc"), true, false);
    EXPECT_FALSE(bad.hasExpression);
    EXPECT_TRUE(bad.invalid);
    EXPECT_TRUE(bad.matches.isEmpty());
    EXPECT_EQ(RegexTester::invalidText(), QStringLiteral("Expresión no válida"));
}

TEST(RegexTester, OptionsCaseAndLineAnchors)
{
    EXPECT_EQ(RegexTester::run(QStringLiteral("hola"), QStringLiteral("HOLA"), true, false).matches.size(), 1);
    EXPECT_EQ(RegexTester::run(QStringLiteral("hola"), QStringLiteral("HOLA"), false, false).matches.size(), 0);
    const QString text = RegexTester::initialText();
    EXPECT_EQ(RegexTester::run(QStringLiteral("^o"), text, true, false).matches.size(), 0);
    const RegexRun on = RegexTester::run(QStringLiteral("^o"), text, true, true);
    ASSERT_EQ(on.matches.size(), 1);
    EXPECT_EQ(on.matches.at(0).line, 2);
    EXPECT_EQ(on.matches.at(0).column, 1);
}

TEST(RegexTester, GroupsThatTookNoPartAreLeftOut)
{
    const RegexRun r = RegexTester::run(QStringLiteral("(a)|(b)"), QStringLiteral("xb"), false, false);
    ASSERT_EQ(r.matches.size(), 1);
    EXPECT_EQ(r.matches.at(0).groups, QStringList{"b"});
    EXPECT_EQ(RegexTester::groupsText(r.matches.at(0)), QStringLiteral("$1=b"));
    const RegexRun two = RegexTester::run(QStringLiteral("(\\w)(\\d)"), QStringLiteral("a1"), false, false);
    ASSERT_EQ(two.matches.size(), 1);
    EXPECT_EQ(RegexTester::groupsText(two.matches.at(0)), QStringLiteral("$1=a  $2=1"));
}

TEST(RegexTester, MatchLimitIsNotATimeOut)
{
    const RegexRun emptyMatches = RegexTester::run(QStringLiteral("x*"), QString(800, u'a'), false, false);
    EXPECT_EQ(emptyMatches.matches.size(), 500);
    EXPECT_TRUE(emptyMatches.matches.at(0).text.isEmpty());
    EXPECT_FALSE(emptyMatches.timedOut);
    const RegexRun many = RegexTester::run(QStringLiteral("a"), QString(600, u'a'), false, false);
    EXPECT_EQ(many.matches.size(), 500);
    EXPECT_FALSE(many.timedOut);
    EXPECT_EQ(RegexTester::countText(many.matches.size()), QStringLiteral("500 coincidencias"));
}

TEST(RegexTester, CatastrophicPatternIsCutByTheBudget)
{
    const QString text = QString(40, u'a') + u'!';
    const RegexRun r = RegexTester::run(QStringLiteral("(a+)+$"), text, false, false);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(RegexTester::timedOutText(), QStringLiteral("La expresión tarda demasiado: se cortó la búsqueda."));
    EXPECT_TRUE(r.hasExpression);
}

TEST(RegexTester, ColumnsCountUtf16Units)
{
    const RegexRun r = RegexTester::run(QStringLiteral("x"), QStringLiteral("😀x\n😀😀x"), false, false);
    ASSERT_EQ(r.matches.size(), 2);
    EXPECT_EQ(r.matches.at(0).column, 3);
    EXPECT_EQ(r.matches.at(1).line, 2);
    EXPECT_EQ(r.matches.at(1).column, 5);
}
