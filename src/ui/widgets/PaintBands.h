// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QRect>

// Paints that the raster engine would hand to its thread pool are split in
// bands: it hands a fill of 96 spans or more (about one a device row, two
// for a frame's sides, more at antialiased corners) to the pool and waits
// for it, and waking the pool's threads costs more than the drawing, and
// varies from one paint to the next.
namespace PaintBands {

// The height in the widget's pixels of a band of at most `deviceRows` for
// the pixel ratio `ratio`; at a fractional ratio, where a band's edge is no
// whole device row, the whole of `rows`.
inline int rows(double ratio, int rows, int deviceRows)
{
    const int whole = int(std::lround(ratio));
    if (whole < 1 || std::abs(ratio - whole) > 1e-9)
        return std::max(1, rows);
    return std::max(1, deviceRows / whole);
}

// Runs `draw` once per band of `band` rows of `area`, the painter clipped to
// the band (and its clip off afterwards); once, unclipped, where one band
// holds the whole area.
template <typename Draw>
void paint(QPainter& painter, const QRect& area, int band, Draw&& draw)
{
    if (band >= area.height()) {
        draw();
        return;
    }
    for (int y = area.top(); y <= area.bottom(); y += band) {
        painter.setClipRect(QRect(area.left(), y, area.width(), std::min(band, area.bottom() + 1 - y)));
        draw();
    }
    painter.setClipping(false);
}

} // namespace PaintBands
