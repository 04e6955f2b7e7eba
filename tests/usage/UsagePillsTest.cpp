// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ctime>

#include "usage/FormatTokens.h"
#include "usage/UsagePills.h"
#include "usage/UsageStore.h"

namespace {

// Checks how a usage snapshot turns into the text, colours, bar and tooltip of a pill for each
// model family. Snapshots are built in memory, without log files. With a limit reading the pill
// shows the percentage used and takes its colour from fixed thresholds; without one it falls back
// to the new tokens of the current local day. Cases that depend on the time zone set it before
// they create any date.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// The reading's date is fixed while several cases pass the real current time, so those cases rely
// on the pill not rejecting a reading for its age.
UsageLimit limit(double percent, int minutes = 300, std::optional<QDateTime> resets = std::nullopt)
{
    UsageLimit l;
    l.usedPercent = percent;
    l.windowMinutes = minutes;
    l.resetsAt = resets;
    l.date = local(2026, 4, 2, 9);
    return l;
}

// Fills the Codex limits only, which serve the openai family; the Claude pill would find no
// reading here.
UsageSnapshot codexAt(double percent)
{
    UsageSnapshot s;
    s.codexLimits = {limit(percent)};
    return s;
}

} // namespace

TEST(UsagePills, WithoutReadingsTodaysNewTokensInGrey)
{
    // Setting the variable alone may not reach the C library's time functions; tzset makes them
    // read it. Both steps precede the first local date.
    qputenv("TZ", "Europe/Madrid");
    ::tzset();
    const QDateTime now = local(2026, 4, 2, 15);
    UsageSnapshot s;
    // Today: 1,000 in + 200 out (+ 5,000 cached, not counted); yesterday's
    // and the other family's replies count neither.
    s.records = {
        {QStringLiteral("a"), local(2026, 4, 2, 10), Family::claude, QStringLiteral("m"), 1000, 5000, 200},
        {QStringLiteral("b"), local(2026, 4, 1, 23), Family::claude, QStringLiteral("m"), 900000, 0, 1},
        {QStringLiteral("c"), local(2026, 4, 2, 11), Family::openai, QStringLiteral("g"), 7, 0, 3},
    };
    const UsagePills::Pill claude = UsagePills::pill(Family::claude, s, now);
    EXPECT_FALSE(claude.limit);
    EXPECT_FALSE(claude.hot);
    EXPECT_TRUE(claude.markSymbol.isEmpty());
    EXPECT_EQ(claude.markSize, 7);
    EXPECT_EQ(claude.name, QStringLiteral("Claude"));
    EXPECT_TRUE(claude.valueIsTokens);
    // Input plus output, 1000 + 200. Leaving out the 5000 cached tokens is what sets this figure
    // apart from UsageRecord::total().
    EXPECT_EQ(claude.value, formatTokens(1200));
    EXPECT_FALSE(claude.showsBar);
    EXPECT_EQ(claude.stateColour, QStringLiteral("secondary"));
    EXPECT_EQ(claude.background, QStringLiteral("secondary"));
    EXPECT_EQ(claude.backgroundOpacity, 0.18);
    EXPECT_EQ(claude.borderOpacity, 0.35);
    EXPECT_EQ(claude.borderWidth, 1);
    EXPECT_EQ(claude.foreground, QStringLiteral("primary"));
    EXPECT_EQ(claude.help,
              QStringLiteral("Claude: el porcentaje aparece después de la primera respuesta en una terminal de la "
                             "app. Pulsa para ver las estadísticas."));

    const QList<UsagePills::Pill> both = UsagePills::pills(s, now);
    ASSERT_EQ(both.size(), 2);
    // Compares the whole struct, so the list must hold exactly what a single call gives, with
    // Claude first.
    EXPECT_EQ(both[0], claude);
    EXPECT_EQ(both[1].name, QStringLiteral("ChatGPT"));
    // The same day's openai reply alone: 7 + 3 = 10.
    EXPECT_EQ(both[1].value, formatTokens(10));
    EXPECT_EQ(both[1].help, QStringLiteral("Sin dato de límite todavía. Pulsa para ver las estadísticas."));
}

TEST(UsagePills, ThresholdsColoursAndBar)
{
    struct Case
    {
        double percent;
        const char* colour;
        const char* value;
        bool hot;
        double border;
        double bar;
    };
    // Colour follows the raw percentage and the text the rounded one, so 69.9 reads "70 %" but is
    // still green, and 99.6 reads "100 %" but is not yet "agotado". Orange starts at 70, red at
    // 85. The bar is percent × 34 / 100, held between 3 and 34: 50 gives 17, and 140 stays at 34.
    const Case cases[] = {
        {0, "green", "0 %", false, 1, 3},
        {5, "green", "5 %", false, 1, 3}, // 1.7 points widen to 3
        {50, "green", "50 %", false, 1, 17},
        {69.9, "green", "70 %", false, 1, 69.9 * 34 / 100},
        {70, "orange", "70 %", false, 2, 70 * 34 / 100.0},
        {84.99, "orange", "85 %", false, 2, 84.99 * 34 / 100},
        {85, "red", "85 %", true, 2, 85 * 34 / 100.0},
        {99.6, "red", "100 %", true, 2, 99.6 * 34 / 100},
        {100, "red", "agotado", true, 2, 34},
        {140, "red", "agotado", true, 2, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        const UsagePills::Pill p = UsagePills::pill(Family::openai, codexAt(c.percent), QDateTime::currentDateTime());
        ASSERT_TRUE(p.limit);
        EXPECT_EQ(p.stateColour, QString::fromLatin1(c.colour));
        EXPECT_EQ(p.value, QString::fromUtf8(c.value));
        EXPECT_FALSE(p.valueIsTokens);
        EXPECT_EQ(p.hot, c.hot);
        EXPECT_EQ(p.borderWidth, c.border);
        EXPECT_EQ(p.borderOpacity, 0.9);
        EXPECT_TRUE(p.showsBar);
        // Allows for the last bits of a product such as 69.9 × 34 / 100, which depend on the order
        // of the operations.
        EXPECT_DOUBLE_EQ(p.barWidth, c.bar);
        // From 85 on the pill is filled solid red, so text and bar turn white to stay visible.
        // Below that, the bar and the faint background share the state colour.
        if (c.hot) {
            EXPECT_EQ(p.markSymbol, QStringLiteral("exclamationmark.triangle.fill"));
            EXPECT_EQ(p.foreground, QStringLiteral("white"));
            EXPECT_EQ(p.background, QStringLiteral("red"));
            EXPECT_EQ(p.backgroundOpacity, 1);
            EXPECT_EQ(p.barColour, QStringLiteral("white"));
            EXPECT_EQ(p.pulseOpacity, 0.55);
        } else {
            EXPECT_TRUE(p.markSymbol.isEmpty());
            EXPECT_EQ(p.foreground, QStringLiteral("primary"));
            EXPECT_EQ(p.background, p.stateColour);
            EXPECT_EQ(p.backgroundOpacity, 0.18);
            EXPECT_EQ(p.barColour, p.stateColour);
            EXPECT_EQ(p.pulseOpacity, 1);
        }
    }
}

TEST(UsagePills, RoundingHalvesAwayFromZero)
{
    // A half tells the rules apart: rounding to even would give 42 here, and adding 0.5 and
    // rounding down would turn -0.5 into 0.
    EXPECT_EQ(UsagePills::roundedPercent(42.5), 43);
    EXPECT_EQ(UsagePills::roundedPercent(42.49), 42);
    EXPECT_EQ(UsagePills::roundedPercent(-0.5), -1);
    EXPECT_EQ(UsagePills::roundedPercent(qQNaN()), 0);
    EXPECT_EQ(UsagePills::percentText(1234.4), QStringLiteral("1234 %")); // no grouping
    // Comparisons with NaN are false, so a plain clamp could let it through as a width; it must
    // end at the minimum of 3.
    EXPECT_EQ(UsagePills::barWidth(qQNaN()), 3);
    EXPECT_EQ(UsagePills::barWidth(-20), 3);
}

TEST(UsagePills, TightestReadingColoursAndTooltipListsAllInStoredOrder)
{
    qputenv("TZ", "UTC");
    ::tzset();
    UsageSnapshot s;
    const QDateTime resets(QDate(2026, 4, 3), QTime(14, 30), Qt::UTC);
    // The fuller window comes second and is also the longer one, so picking the first entry or the
    // shortest window would fail.
    s.codexLimits = {limit(30, 300, resets), limit(90, 10080)};
    const UsagePills::Pill p = UsagePills::pill(Family::openai, s, QDateTime::currentDateTime());
    ASSERT_TRUE(p.limit);
    EXPECT_EQ(p.limit->windowMinutes, 10080);
    EXPECT_EQ(p.stateColour, QStringLiteral("red"));
    EXPECT_EQ(p.value, QStringLiteral("90 %"));
    // One line per window in stored order. The " · " and the reset text appear only for a window
    // that has a reset date.
    EXPECT_EQ(p.help, windowName(300) + QStringLiteral(": 30 % · ") + UsagePills::resetText(resets) + QLatin1Char('\n')
                          + windowName(10080) + QStringLiteral(": 90 %"));
    EXPECT_TRUE(UsagePills::resetText(resets).startsWith(QStringLiteral("Se renueva: ")));
    EXPECT_TRUE(UsagePills::resetText(resets).contains(QStringLiteral("2026")));
    // The Claude pill is untouched by Codex readings.
    EXPECT_FALSE(UsagePills::pill(Family::claude, s, QDateTime::currentDateTime()).limit);
}
