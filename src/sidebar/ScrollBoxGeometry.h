// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// The arithmetic of the fixed-height list box with its own scroll bar: when
// the box scrolls at all, when its bar exists, the thumb's size and place,
// and which row a drag on the bar aims at. Heights are in points.
namespace ScrollBoxGeometry {

// More rows than `limit` make a scrolling box of fixed height; up to
// `limit` rows are a plain stack that never scrolls.
bool scrolls(qsizetype rows, int limit);

// The bar exists only when the rows are more than 1 point taller than the
// box.
bool hasBar(double boxHeight, double rowsHeight);

// The larger of boxHeight² / rowsHeight and 28.
double thumbHeight(double boxHeight, double rowsHeight);

// How far the rows are scrolled, 0 at the top and 1 at the bottom; `rowsTop`
// is the top of the rows in the box's own space (0 at the start, negative
// once scrolled).
double progress(double boxHeight, double rowsHeight, double rowsTop);

// How far down the thumb lies from the top of the bar.
double thumbOffset(double boxHeight, double rowsHeight, double rowsTop);

// The fraction a pointer `y` points down the bar aims at, 0…1.
double dragFraction(double boxHeight, double rowsHeight, double y);

// Where a drag at `y` scrolls to: the id at round((ids − 1) × fraction),
// halves away from zero, shown with the vertical anchor `anchor` (the
// fraction itself). None for an empty list.
struct DragTarget
{
    QString id;
    double anchor = 0;

    friend bool operator==(const DragTarget&, const DragTarget&) = default;
};
std::optional<DragTarget> dragTarget(const QStringList& ids, double boxHeight, double rowsHeight, double y);

// Whether a change of the selected id scrolls the box: only a change to a
// non-empty id, and never when the box first appears.
bool scrollsToSelection(const std::optional<QString>& before, const std::optional<QString>& after,
                        bool firstAppearance);

} // namespace ScrollBoxGeometry
