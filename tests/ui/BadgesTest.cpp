// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "ui/Badges.h"

using namespace Badges;

// Pins the exact words, colours and sizes of the badges. The flag given to familyBadge picks the
// size set: false gives 10, 11, 7 and 3, true the smaller 8, 9, 5 and 1.
TEST(Badges, FamiliesAndSources)
{
    const FamilyBadge claude = familyBadge(Family::claude, false);
    EXPECT_EQ(claude.text, QStringLiteral("Claude"));
    EXPECT_EQ(claude.colour, (Rgb{0.85, 0.47, 0.34}));
    EXPECT_EQ(claude.symbolSize, 10);
    EXPECT_EQ(claude.textSize, 11);
    EXPECT_EQ(claude.horizontalPadding, 7);
    EXPECT_EQ(claude.verticalPadding, 3);
    const FamilyBadge openai = familyBadge(Family::openai, true);
    EXPECT_EQ(openai.text, QStringLiteral("ChatGPT · Codex"));
    EXPECT_EQ(openai.symbol, QStringLiteral("bubble.left.and.text.bubble.right.fill"));
    EXPECT_EQ(familyColor(Family::openai), (Rgb{0.06, 0.60, 0.48}));
    EXPECT_EQ(openai.symbolSize, 8);
    EXPECT_EQ(openai.textSize, 9);
    EXPECT_EQ(openai.horizontalPadding, 5);
    EXPECT_EQ(openai.verticalPadding, 1);

    const struct
    {
        Source source;
        Family family;
        const char* tooltip;
    } cases[] = {
        {Source::claude, Family::claude, "Claude Code"},
        {Source::codex, Family::openai, "Codex"},
        {Source::chatgpt, Family::openai, "ChatGPT"},
    };
    for (const auto& c : cases) {
        const SourceBadge b = sourceBadge(c.source, true);
        // Compares the whole badge with that of the family, so Codex and ChatGPT must look the
        // same and differ in the tooltip alone. A new source needs a row in the table above.
        EXPECT_EQ(b.badge, familyBadge(c.family, true));
        EXPECT_EQ(b.tooltip, QString::fromUtf8(c.tooltip));
    }
}
