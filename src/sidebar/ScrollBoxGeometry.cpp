// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/ScrollBoxGeometry.h"

#include <algorithm>
#include <cmath>

bool ScrollBoxGeometry::scrolls(qsizetype rows, int limit)
{
    return rows > limit;
}

bool ScrollBoxGeometry::hasBar(double boxHeight, double rowsHeight)
{
    return rowsHeight > boxHeight + 1;
}

double ScrollBoxGeometry::thumbHeight(double boxHeight, double rowsHeight)
{
    if (rowsHeight <= 0)
        return std::max(boxHeight, 28.0);
    return std::max(boxHeight * boxHeight / rowsHeight, 28.0);
}

double ScrollBoxGeometry::progress(double boxHeight, double rowsHeight, double rowsTop)
{
    const double range = rowsHeight - boxHeight;
    if (range <= 0)
        return 0;
    return std::clamp(-rowsTop / range, 0.0, 1.0);
}

double ScrollBoxGeometry::thumbOffset(double boxHeight, double rowsHeight, double rowsTop)
{
    return (boxHeight - thumbHeight(boxHeight, rowsHeight)) * progress(boxHeight, rowsHeight, rowsTop);
}

double ScrollBoxGeometry::dragFraction(double boxHeight, double rowsHeight, double y)
{
    const double thumb = thumbHeight(boxHeight, rowsHeight);
    double fraction = y - thumb / 2;
    const double travel = boxHeight - thumb;
    if (travel > 1)
        fraction /= travel;
    return std::clamp(fraction, 0.0, 1.0);
}

std::optional<ScrollBoxGeometry::DragTarget> ScrollBoxGeometry::dragTarget(const QStringList& ids, double boxHeight,
                                                                           double rowsHeight, double y)
{
    if (ids.isEmpty())
        return std::nullopt;
    const double fraction = dragFraction(boxHeight, rowsHeight, y);
    // std::round rounds halves away from zero.
    const auto index = static_cast<qsizetype>(std::round(static_cast<double>(ids.size() - 1) * fraction));
    return DragTarget{ids.at(std::clamp<qsizetype>(index, 0, ids.size() - 1)), fraction};
}

bool ScrollBoxGeometry::scrollsToSelection(const std::optional<QString>& before, const std::optional<QString>& after,
                                           bool firstAppearance)
{
    if (firstAppearance || before == after)
        return false;
    return after && !after->isEmpty();
}
