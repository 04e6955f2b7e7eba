// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "sidebar/ScrollBoxGeometry.h"

using namespace ScrollBoxGeometry;

TEST(ScrollBoxGeometry, ScrollsOnlyBeyondTheLimit)
{
    EXPECT_FALSE(scrolls(0, 3));
    EXPECT_FALSE(scrolls(3, 3));
    EXPECT_TRUE(scrolls(4, 3));
}

TEST(ScrollBoxGeometry, BarOnlyWhenRowsAreMoreThanOnePointTaller)
{
    EXPECT_FALSE(hasBar(200, 200));
    EXPECT_FALSE(hasBar(200, 201));
    EXPECT_TRUE(hasBar(200, 201.5));
}

TEST(ScrollBoxGeometry, ThumbHeightAndPlace)
{
    EXPECT_DOUBLE_EQ(thumbHeight(200, 2000), 28); // 20 is below the minimum
    EXPECT_DOUBLE_EQ(thumbHeight(200, 400), 100);
    const struct
    {
        double top;
        double progress;
        double offset;
    } cases[] = {
        {0, 0, 0},       // at the start
        {-100, 0.5, 50}, // half way: (200 − 100) × 0.5
        {-200, 1, 100},  // at the bottom
        {-500, 1, 100},  // overshoot clamps
        {30, 0, 0},      // bounce above the top clamps
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(progress(200, 400, c.top), c.progress) << c.top;
        EXPECT_DOUBLE_EQ(thumbOffset(200, 400, c.top), c.offset) << c.top;
    }
}

TEST(ScrollBoxGeometry, DragAimsAtTheRowUnderTheFraction)
{
    QStringList ids;
    for (int i = 0; i < 11; ++i)
        ids << QStringLiteral("r%1").arg(i);
    // Box 200, rows 400: thumb 100, travel 100; y − 50 over 100.
    const struct
    {
        double y;
        QString id;
        double anchor;
    } cases[] = {
        {0, QStringLiteral("r0"), 0},                                      // very top
        {50, QStringLiteral("r0"), 0},                                     // thumb centre at the top
        {100, QStringLiteral("r5"), 0.5},                                  // 10 × 0.5
        {150, QStringLiteral("r10"), 1},  {200, QStringLiteral("r10"), 1}, // very bottom
    };
    for (const auto& c : cases) {
        const auto t = dragTarget(ids, 200, 400, c.y);
        ASSERT_TRUE(t) << c.y;
        EXPECT_EQ(t->id, c.id) << c.y;
        EXPECT_NEAR(t->anchor, c.anchor, 1e-9) << c.y;
    }
    EXPECT_FALSE(dragTarget({}, 200, 400, 10));
    // Three rows at a quarter: position 0.5 rounds away from zero, to 1.
    const auto half = dragTarget({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 200, 400, 75);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->id, QStringLiteral("b"));
}

TEST(ScrollBoxGeometry, TinyTravelIsNotDividedBy)
{
    // Rows 200.5 tall in a box of 200: the thumb leaves less than 1 point of
    // travel, so the offset from the thumb centre is clamped as it is.
    const double half = thumbHeight(200, 200.5) / 2;
    EXPECT_DOUBLE_EQ(dragFraction(200, 200.5, half - 1), 0);
    EXPECT_NEAR(dragFraction(200, 200.5, half + 0.5), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(dragFraction(200, 200.5, half + 3), 1);
}

TEST(ScrollBoxGeometry, SelectionScrollsOnlyOnAChangeAfterAppearing)
{
    const std::optional<QString> none;
    const std::optional<QString> a = QStringLiteral("a");
    const std::optional<QString> b = QStringLiteral("b");
    EXPECT_FALSE(scrollsToSelection(none, a, true));
    EXPECT_TRUE(scrollsToSelection(none, a, false));
    EXPECT_TRUE(scrollsToSelection(a, b, false));
    EXPECT_FALSE(scrollsToSelection(a, a, false));
    EXPECT_FALSE(scrollsToSelection(a, none, false));
    EXPECT_FALSE(scrollsToSelection(a, QString(), false));
}
