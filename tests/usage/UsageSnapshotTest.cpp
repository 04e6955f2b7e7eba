// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ctime>

#include "usage/UsageKeys.h"
#include "usage/UsageSnapshot.h"

namespace {

// Local dates in a zone with daylight-saving changes.
void madrid()
{
    // The zone is set for the whole process and is not put back. tzset() makes the C library take
    // up the new value, so a test that needs these dates calls this before it builds any.
    qputenv("TZ", "Europe/Madrid");
    ::tzset();
}

// Reads the date in whatever zone the process has at that moment, hence madrid() first.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

UsageRecord rec(const QString& key, const QDateTime& date, Family family, const QString& model, qint64 input,
                qint64 cached, qint64 output)
{
    return {key, date, family, model, input, cached, output};
}

} // namespace

// A period of n days counts today as its first, so it starts n - 1 days back: seven days from 2
// April begin on 27 March, thirty on 4 March.
TEST(UsageSnapshot, PeriodsStartAtLocalMidnight)
{
    madrid();
    const QDateTime now = local(2026, 4, 2, 15, 30);
    EXPECT_EQ(UsageSnapshot::start(1, now), local(2026, 4, 2));
    EXPECT_EQ(UsageSnapshot::start(7, now), local(2026, 3, 27));
    // The first and the last minute of a day give the same start, as the time of day in now plays
    // no part.
    EXPECT_EQ(UsageSnapshot::start(7, local(2026, 4, 2, 0, 0)), local(2026, 3, 27));
    EXPECT_EQ(UsageSnapshot::start(7, local(2026, 4, 2, 23, 59)), local(2026, 3, 27));
    // Across the spring change (29 March) the period still starts at midnight.
    EXPECT_EQ(UsageSnapshot::start(30, now), local(2026, 3, 4));
    // Taking 29 times 24 hours from midnight on 2 April would land on 3 March at 23:00, because 29
    // March has only 23 hours. The start has to be found by calendar days.
    EXPECT_EQ(UsageSnapshot::start(30, now).time(), QTime(0, 0));
    EXPECT_EQ(UsageSnapshot::start(30, now.toUTC()), local(2026, 3, 4));
    // An invalid date gives an invalid start, not some default period.
    EXPECT_EQ(UsageSnapshot::start(5, QDateTime()), QDateTime());
}

TEST(UsageSnapshot, TotalsOverAPeriod)
{
    madrid();
    const QDateTime now = local(2026, 6, 10, 12);
    UsageSnapshot s;
    // The first two records lie a minute apart on either side of midnight, which shows that the
    // start of a period belongs to it.
    s.records = {
        rec("claude:a", local(2026, 6, 9, 23, 59), Family::claude, "opus", 100, 10, 1),
        rec("claude:b", local(2026, 6, 10, 0, 0), Family::claude, "opus", 200, 20, 2),
        rec("claude:c", local(2026, 6, 12, 8, 0), Family::claude, "opus", 300, 30, 3), // after now: counts
        rec("codex:1", local(2026, 6, 10, 9, 0), Family::openai, "gpt-5", 5, 6, 7),
    };
    // Records b and c: 200 + 300 input, 20 + 30 cached, 2 + 3 output, from two records. The period
    // has no upper end, so c counts though it is two days ahead.
    EXPECT_EQ(s.totals(Family::claude, 1, now), (UsageTotals{500, 50, 5, 2}));
    EXPECT_EQ(s.totals(Family::claude, 2, now), (UsageTotals{600, 60, 6, 3}));
    // The sum is 600 + 60 + 6; the number of records, 3, is not part of it.
    EXPECT_EQ(s.totals(Family::claude, 2, now).total(), 666);
    EXPECT_EQ(s.totals(Family::openai, 30, now), (UsageTotals{5, 6, 7, 1}));
    // Seven days up to 1 July start on 25 June, well after the only Codex record.
    EXPECT_EQ(s.totals(Family::openai, 7, local(2026, 7, 1)), UsageTotals{});
    EXPECT_EQ(UsageSnapshot{}.totals(Family::claude, 30, now), UsageTotals{});
}

TEST(UsageSnapshot, TightestLimit)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    UsageSnapshot s;
    // The windows differ in both lists, while the percentages differ only for Claude; the Codex
    // pair is a tie.
    s.claudeLimits = {{40, 300, std::nullopt, at}, {75, 10080, std::nullopt, at}};
    s.codexLimits = {{50, 300, std::nullopt, at}, {50, 10080, std::nullopt, at}};
    ASSERT_TRUE(s.tightest(Family::claude));
    EXPECT_EQ(s.tightest(Family::claude)->usedPercent, 75);
    ASSERT_TRUE(s.tightest(Family::openai));
    // The tie at 50 % goes to the 300-minute window, which is both the first listed and the
    // shorter. This check does not tell which of the two decides.
    EXPECT_EQ(s.tightest(Family::openai)->windowMinutes, 300);
    s.codexLimits.clear();
    EXPECT_FALSE(s.tightest(Family::openai));
}

// Models are ranked by input plus output, without cached tokens: "busy" has 1000 + 500 = 1500 and
// goes before "cached-heavy" with 200, despite the latter's 100000 cached.
TEST(UsageSnapshot, ByModelOrdersByNewTokens)
{
    madrid();
    const QDateTime now = local(2026, 6, 10, 12);
    UsageSnapshot s;
    s.records = {
        rec("claude:1", now, Family::claude, "cached-heavy", 100, 100000, 100),
        rec("claude:2", now, Family::claude, "busy", 600, 0, 200),
        rec("claude:3", now.addSecs(-60), Family::claude, "busy", 400, 5, 300),
        rec("claude:4", local(2026, 5, 1), Family::claude, "old", 999999, 0, 0),
        rec("codex:1", now, Family::openai, "gpt-5", 1, 1, 1),
    };
    const auto models = s.byModel(Family::claude, 30, now);
    // "old" drops out because thirty days back from 10 June start on 12 May, and "gpt-5" because
    // it is of the other family.
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[0].model, QStringLiteral("busy"));
    EXPECT_EQ(models[0].totals, (UsageTotals{1000, 5, 500, 2}));
    EXPECT_EQ(models[1].model, QStringLiteral("cached-heavy"));
    EXPECT_EQ(models[1].totals, (UsageTotals{100, 100000, 100, 1}));
    EXPECT_TRUE(s.byModel(Family::openai, 1, local(2026, 6, 20)).isEmpty());
}

// Days are cut at local midnight: 23:59 on 28 March and 00:01 on 29 March are two minutes apart
// and fall in separate groups, though in UTC both are still 28 March.
TEST(UsageSnapshot, ByDayGroupsFamiliesAndLocalDays)
{
    madrid();
    const QDateTime now = local(2026, 3, 30, 12);
    UsageSnapshot s;
    s.records = {
        rec("claude:late", local(2026, 3, 28, 23, 59), Family::claude, "opus", 1, 0, 1),
        rec("claude:early", local(2026, 3, 29, 0, 1), Family::claude, "opus", 2, 0, 2),
        rec("claude:day", local(2026, 3, 29, 12, 0), Family::claude, "opus", 3, 0, 3),
        rec("codex:day", local(2026, 3, 29, 13, 0), Family::openai, "gpt-5", 4, 4, 4),
        rec("claude:old", local(2026, 3, 20, 12, 0), Family::claude, "opus", 9, 9, 9),
    };
    const auto days = s.byDay(7, now);
    // One group for 28 March and two for 29 March, one per family. The record of 20 March lies
    // before the start of the seven days, 24 March.
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].day, local(2026, 3, 28));
    EXPECT_EQ(days[0].totals, (UsageTotals{1, 0, 1, 1}));
    EXPECT_EQ(days[1].day, local(2026, 3, 29));
    EXPECT_EQ(days[2].day, local(2026, 3, 29));
    // The order of two families within one day is left open, so each is picked by its family.
    const auto& claudeDay = days[1].family == Family::claude ? days[1] : days[2];
    const auto& codexDay = days[1].family == Family::claude ? days[2] : days[1];
    EXPECT_EQ(claudeDay.totals, (UsageTotals{5, 0, 5, 2}));
    EXPECT_EQ(codexDay.totals, (UsageTotals{4, 4, 4, 1}));
    // Both groups share a day, so the id needs the family as well as the date to stay unique.
    EXPECT_NE(claudeDay.id(), codexDay.id());
    EXPECT_EQ(claudeDay.id(), QStringLiteral("claude") + secondsText(local(2026, 3, 29)));
    EXPECT_EQ(codexDay.id(),
              QStringLiteral("openai") + QString::number(local(2026, 3, 29).toSecsSinceEpoch()) + QStringLiteral(".0"));
}

TEST(UsageSnapshot, SecondsText)
{
    // Whole numbers keep one decimal, so the text for a whole second ends in ".0"; other values
    // keep just the decimals they need.
    EXPECT_EQ(secondsText(0.0), QStringLiteral("0.0"));
    EXPECT_EQ(secondsText(1.0), QStringLiteral("1.0"));
    EXPECT_EQ(secondsText(1796122800.25), QStringLiteral("1796122800.25"));
    EXPECT_EQ(secondsText(QDateTime::fromMSecsSinceEpoch(1796122800001, Qt::UTC)), QStringLiteral("1796122800.001"));
    EXPECT_EQ(secondsText(-1.5), QStringLiteral("-1.5"));
}

TEST(UsageSnapshot, TheIndexAnswersAsTheRecordsDo)
{
    madrid();
    UsageSnapshot plain;
    // Around the spring change (29 March), at both ends of local days, in
    // UTC and local form, a day in the future, and both families.
    const QDateTime base = local(2026, 3, 31, 12);
    int n = 0;
    // 42 days from 19 February to 1 April, four records on each.
    for (int day = -40; day <= 1; ++day) {
        for (const int hour : {0, 1, 12, 23}) {
            const QDateTime at = local(2026, 3, 31, hour).addDays(day);
            const QString key = QStringLiteral("k%1").arg(++n);
            // Every third record goes to openai, and every second one below is held in UTC, so the
            // two patterns mix.
            const Family family = n % 3 ? Family::claude : Family::openai;
            const QString model = QStringLiteral("m%1").arg((day + 40) % 3);
            plain.records.append(rec(key, n % 2 ? at.toUTC() : at, family, model, n, n % 7, 2 * n));
        }
    }
    // The last second of 28 March, right against the boundary of the day on which the clocks
    // change.
    plain.records.append(rec("claude:edge", local(2026, 3, 29, 0, 0).addSecs(-1), Family::claude, "opus", 5, 5, 5));
    // Copied before the index is built, so that plain goes on answering from the records
    // themselves and serves as the reference.
    UsageSnapshot indexed = plain;
    indexed.buildIndex();
    ASSERT_TRUE(indexed.indexed);
    // Fewer entries than the 169 records shows that the index groups them and is not a mere copy.
    EXPECT_LT(indexed.index.size(), indexed.records.size());

    // Noon two days after the change, then early and late on the short day itself, where a slip in
    // day length would move the start of a period.
    for (const QDateTime& now : {base, local(2026, 3, 29, 0, 30), local(2026, 3, 29, 23, 59)}) {
        for (const int days : {1, 7, 30}) {
            SCOPED_TRACE(now.toString(Qt::ISODate).toStdString() + " " + std::to_string(days));
            for (const Family family : {Family::claude, Family::openai}) {
                EXPECT_EQ(indexed.totals(family, days, now), plain.totals(family, days, now));
                EXPECT_EQ(indexed.byModel(family, days, now), plain.byModel(family, days, now));
            }
            EXPECT_EQ(indexed.byDay(days, now), plain.byDay(days, now));
        }
    }
}
