// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>

#include <QColor>
#include <QImage>
#include <QRect>

// What a rendered picture shows, read from its pixels: render tests check
// that a region holds ink of a given colour, or anything but its background.
// Areas are in device-independent pixels of the grabbed widget; the image's
// device-pixel ratio is applied here.
namespace PictureChecks {

inline bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QRect pixelArea(const QImage& image, const QRect& area)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect scaled(int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio),
                       int(area.height() * ratio));
    return scaled.intersected(image.rect());
}

// The pixels inside `area` whose colour lies within `tolerance` (in each
// channel) of `colour`.
inline int pixelsNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 48)
{
    const QRect r = pixelArea(image, area);
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += near(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// The pixels inside `area` that differ from `background` by more than
// `tolerance` in some channel: whatever was drawn there.
inline int pixelsOtherThan(const QImage& image, const QRect& area, const QColor& background, int tolerance = 24)
{
    const QRect r = pixelArea(image, area);
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += near(image.pixelColor(x, y), background, tolerance) ? 0 : 1;
    return count;
}

} // namespace PictureChecks
