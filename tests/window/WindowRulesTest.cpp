// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "window/WindowRules.h"

TEST(WindowRules, SmallestFreeNumber)
{
    const struct
    {
        QList<int> used;
        int next;
    } cases[] = {{{}, 1}, {{1}, 2}, {{1, 3}, 2}, {{3, 1, 2}, 4}, {{2}, 1}, {{1, 1, 2}, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(WindowRules::nextNumber(c.used), c.next);
}
