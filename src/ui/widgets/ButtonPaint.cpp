// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/ButtonPaint.h"

#include <algorithm>
#include <vector>

#include <QPainter>
#include <QTransform>

namespace {

// Box blur of an image's alpha-premultiplied pixels, horizontally and
// vertically, `radius` pixels each side; three passes come close to a
// Gaussian.
void blur(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // The pixels are reached through one pointer: scanLine() checks for a
    // shared copy on every call.
    uchar* const bits = image.bits();
    // The stride is in bytes, so the row offset is added to the byte pointer before the cast to
    // pixels.
    const qsizetype stride = image.bytesPerLine();
    std::vector<QRgb> line(std::size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h;
        const int count = horizontal ? h : w;
        for (int k = 0; k < count; ++k) {
            auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(bits + k * stride)[i]
                                  : reinterpret_cast<QRgb*>(bits + i * stride)[k];
            };
            // The line is copied first because the results overwrite the same pixels that later
            // neighbours still have to read.
            for (int i = 0; i < n; ++i)
                line[std::size_t(i)] = at(i);
            for (int i = 0; i < n; ++i) {
                int a = 0, r = 0, g = 0, b = 0;
                for (int j = i - radius; j <= i + radius; ++j) {
                    // Pixels beyond the edge count as transparent: they add nothing, yet the
                    // divisor stays the full window. With radius 2, the first pixel of a line of
                    // alpha 255 sums three of five values, 765 / 5 = 153.
                    if (j < 0 || j >= n)
                        continue;
                    const QRgb c = line[std::size_t(j)];
                    a += qAlpha(c);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                }
                const int d = 2 * radius + 1;
                // All four channels share one divisor, so no colour exceeds its alpha and the
                // pixel stays valid as premultiplied.
                at(i) = qRgba(r / d, g / d, b / d, a / d);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// The blurred shadows drawn last, by everything that makes them: a button
// painted again (each selection paints the detail's buttons anew) takes its
// shadow from here instead of blurring it again.
struct ShadowKey
{
    QSize size;
    qreal dpr;
    QTransform transform;
    // Already moved down by the shadow's offset, so the offset needs no field of its own.
    QRectF shape;
    qreal cornerRadius;
    quint64 colour;
    // In physical pixels, as blur() takes it, not in the painter's units.
    int blurRadius;
    // Exact: Qt compares rectangles and transforms within a tolerance.
    bool operator==(const ShadowKey& o) const
    {
        const QTransform& t = transform;
        const QTransform& u = o.transform;
        return size == o.size && dpr == o.dpr && t.m11() == u.m11() && t.m12() == u.m12() && t.m13() == u.m13()
               && t.m21() == u.m21() && t.m22() == u.m22() && t.m23() == u.m23() && t.m31() == u.m31()
               && t.m32() == u.m32() && t.m33() == u.m33() && shape.x() == o.shape.x() && shape.y() == o.shape.y()
               && shape.width() == o.shape.width() && shape.height() == o.shape.height()
               && cornerRadius == o.cornerRadius && colour == o.colour && blurRadius == o.blurRadius;
    }
};

// A small store searched from front to back. The pointer find() returns is good until the next
// keep(), which may move or replace the entries.
class ShadowCache
{
public:
    const QImage* find(const ShadowKey& key) const
    {
        for (const Entry& e : m_entries)
            if (e.key == key)
                return &e.image;
        return nullptr;
    }
    void keep(const ShadowKey& key, const QImage& image)
    {
        // The first 12 shadows are appended; after that the slots are reused in turn, so the 13th
        // replaces the first and the 14th the second. A hit doesn't protect an entry from being
        // replaced.
        if (m_entries.size() < capacity)
            m_entries.push_back({key, image});
        else
            m_entries[m_next++ % capacity] = {key, image};
    }

private:
    static constexpr std::size_t capacity = 12;
    struct Entry
    {
        ShadowKey key;
        QImage image;
    };
    std::vector<Entry> m_entries;
    std::size_t m_next = 0;
};

} // namespace

QColor ButtonPaint::withAlpha(QColor colour, qreal alpha)
{
    // Sets the alpha rather than scaling it: a colour already at 0.5 given 0.08 ends at 0.08.
    colour.setAlphaF(float(alpha));
    return colour;
}

QPainterPath ButtonPaint::rounded(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void ButtonPaint::strokeInside(QPainter& p, const QRectF& rect, qreal radius, const QBrush& brush, qreal width)
{
    if (width <= 0)
        return;
    // A pen is centred on its path, so the path moves in by half the width. Width 1 on radius 8
    // strokes a path 0.5 inside with radius 7.5, and its outer edge meets the shape's edge. The
    // pen and brush stay changed on the painter afterwards.
    const qreal half = width / 2;
    p.setPen(QPen(brush, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(rect.adjusted(half, half, -half, -half), std::max<qreal>(0, radius - half)));
}

void ButtonPaint::shadow(QPainter& p, const QRectF& shape, qreal cornerRadius, const QColor& colour, qreal radius,
                         qreal dy)
{
    if (colour.alpha() == 0)
        return;
    const QRect bounds = p.viewport();
    const qreal dpr = p.device()->devicePixelRatioF();
    // Everything that affects the pixels must be in the key, or a wrong shadow would be reused.
    // The blur becomes physical pixels and is halved, since it runs three times: radius 4 gives 2
    // at ratio 1 and 4 at ratio 2, and radius 1 at ratio 1 would give 0, so it is raised to 1.
    const ShadowKey key{bounds.size(),
                        dpr,
                        p.transform(),
                        shape.translated(0, dy),
                        cornerRadius,
                        quint64(colour.rgba64()),
                        std::max(1, int(radius * dpr / 2))};
    // One cache per thread, so no lock is needed.
    thread_local ShadowCache cache;
    QImage image;
    if (const QImage* kept = cache.find(key)) {
        image = *kept;
    } else {
        image = QImage(bounds.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            // The block ends this painter before blur() writes to the image's pixels directly.
            QPainter ip(&image);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.setTransform(key.transform);
            ip.setPen(Qt::NoPen);
            ip.setBrush(colour);
            ip.drawPath(rounded(key.shape, cornerRadius));
        }
        blur(image, key.blurRadius);
        cache.keep(key, image);
    }
    p.save();
    // The image was drawn with the painter's transform already in it; keeping the transform here
    // would apply it twice.
    p.resetTransform();
    p.drawImage(QPointF(0, 0), image);
    p.restore();
}

void ButtonPaint::drawTintedIcon(QPainter& p, const QIcon& icon, const QRectF& rect, const QColor& colour)
{
    const qreal dpr = p.device()->devicePixelRatioF();
    QPixmap pixmap = icon.pixmap(QSize(glyphSize, glyphSize), dpr);
    if (pixmap.isNull())
        return;
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter ip(&image);
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(image.rect(), colour);
    }
    image.setDevicePixelRatio(dpr);
    // Taken from the pixels received, since an icon may supply fewer than asked for: 32 pixels at
    // ratio 2 fill 16 units, 20 pixels fill 10 and are centred unstretched.
    const QSizeF size = QSizeF(image.size()) / dpr;
    p.drawImage(QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
}
