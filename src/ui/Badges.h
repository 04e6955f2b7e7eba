// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "catalogue/SessionInfo.h"

// The badges of tool families and sources as plain records, shared by every
// list that shows where a session comes from. The family colours are exact.
namespace Badges {

struct Rgb
{
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of a family's badge, which the usage charts reuse.
Rgb familyColor(Family family);

struct FamilyBadge
{
    QString symbol;
    QString text;
    Rgb colour;
    double symbolSize = 10; // bold
    double textSize = 11;   // semibold
    double horizontalPadding = 7;
    double verticalPadding = 3;
    friend bool operator==(const FamilyBadge&, const FamilyBadge&) = default;
};
FamilyBadge familyBadge(Family family, bool compact);

// A family badge with the source's name as its tooltip.
struct SourceBadge
{
    FamilyBadge badge;
    QString tooltip;
    friend bool operator==(const SourceBadge&, const SourceBadge&) = default;
};
SourceBadge sourceBadge(Source source, bool compact);

} // namespace Badges
