// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "catalogue/SessionInfo.h"
#include "usage/UsageLimit.h"
#include "usage/UsageSnapshot.h"

// What the two usage pills of a window's toolbar show, computed afresh from
// a snapshot at every redraw: one pill per tool family, with the share of
// its tightest rate-limit window or, while it has no reading, the new
// tokens it spent today. Colours are named ("red", "orange", "green",
// "secondary", "primary", "white"); the mark's circle is drawn in the
// family's own colour, which the view takes from the family.
namespace UsagePills {

// The share at or above which a reading is hot (red, warning triangle,
// pulse) and from which it is orange.
inline constexpr double kHot = 85;
inline constexpr double kOrange = 70;

// The usage bar's track and its narrowest fill, in points.
inline constexpr double kTrackWidth = 34;
inline constexpr double kTrackHeight = 6;
inline constexpr double kMinimumFill = 3;

struct Pill
{
    Family family = Family::claude;
    std::optional<UsageLimit> limit; // the family's tightest reading
    double percent = 0;              // its usedPercent, 0 without a limit
    bool hot = false;                // percent >= 85

    // The mark: the warning symbol when hot, else (empty) a 7 by 7 circle
    // in the family's colour.
    QString markSymbol;
    double markSize = 7;

    QString name;              // "Claude" or "ChatGPT", shown as it stands (semibold)
    QString value;             // today's new tokens, or the percentage / "agotado" (bold)
    bool valueIsTokens = true; // tokens are in the secondary colour

    // The usage bar, shown only with a limit.
    bool showsBar = false;
    double barWidth = kMinimumFill;
    QString barColour; // "white" when hot, else the state colour

    QString stateColour = QStringLiteral("secondary");
    QString foreground = QStringLiteral("primary"); // "white" when hot
    QString background = QStringLiteral("secondary");
    double backgroundOpacity = 0.18; // 1 when hot (solid red)
    QString borderColour = QStringLiteral("secondary");
    double borderOpacity = 0.35; // 0.9 with a limit
    double borderWidth = 1;      // 2 from 70 %
    double pulseOpacity = 1;     // the low end of the pulse: 0.55 when hot

    double fontSize = 12;
    double horizontalPadding = 9;
    double verticalPadding = 5;
    double spacing = 5;

    QString help; // the tooltip

    friend bool operator==(const Pill&, const Pill&) = default;
};

// The pill of one family at `now` (today's tokens are counted from local
// midnight of that day).
Pill pill(Family family, const UsageSnapshot& snapshot, const QDateTime& now);

// The two pills of the toolbar, in their order: Claude, then ChatGPT.
QList<Pill> pills(const UsageSnapshot& snapshot, const QDateTime& now);

// A share rounded to the nearest integer, halves away from zero.
qint64 roundedPercent(double percent);
// The rounded share followed by " %".
QString percentText(double percent);
// "red" from 85, "orange" from 70, "green" below; "secondary" without a
// limit.
QString stateColour(const std::optional<UsageLimit>& limit);
// The fill of the bar: the share capped at 100 on the 34-point track, never
// narrower than 3 points.
double barWidth(double percent);
// The tooltip: one line per reading of the family, in stored order, or the
// family's message when it has none.
QString help(Family family, const UsageSnapshot& snapshot);
// The reset time as the tooltip and the dashboard write it.
QString resetText(const QDateTime& at);

} // namespace UsagePills
