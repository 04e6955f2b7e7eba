// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Badges.h"

// Builds badge records by plain lookup: the family picks colour, symbol and words, the compact
// flag picks the sizes, and a source's badge is its family's badge plus a tooltip.
Badges::Rgb Badges::familyColor(Family family)
{
    return family == Family::claude ? Rgb{0.85, 0.47, 0.34} : Rgb{0.06, 0.60, 0.48};
}

Badges::FamilyBadge Badges::familyBadge(Family family, bool compact)
{
    FamilyBadge b;
    if (family == Family::claude) {
        b.symbol = QStringLiteral("sparkle");
        b.text = QStringLiteral("Claude");
    } else {
        // Every family but claude lands here, as it does in familyColor, so both choices must
        // change together.
        b.symbol = QStringLiteral("bubble.left.and.text.bubble.right.fill");
        b.text = QStringLiteral("ChatGPT · Codex");
    }
    b.colour = familyColor(family);
    b.symbolSize = compact ? 8 : 10;
    b.textSize = compact ? 9 : 11;
    b.horizontalPadding = compact ? 5 : 7;
    b.verticalPadding = compact ? 1 : 3;
    return b;
}

Badges::SourceBadge Badges::sourceBadge(Source source, bool compact)
{
    return {familyBadge(familyOf(source), compact), sourceToolName(source)};
}
