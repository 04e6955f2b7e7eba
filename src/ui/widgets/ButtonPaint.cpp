// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/ButtonPaint.h"

#include <algorithm>
#include <vector>

#include <QPainter>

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
    std::vector<QRgb> line(std::size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h;
        const int count = horizontal ? h : w;
        for (int k = 0; k < count; ++k) {
            auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(k))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[k];
            };
            for (int i = 0; i < n; ++i)
                line[std::size_t(i)] = at(i);
            for (int i = 0; i < n; ++i) {
                int a = 0, r = 0, g = 0, b = 0;
                for (int j = i - radius; j <= i + radius; ++j) {
                    if (j < 0 || j >= n)
                        continue;
                    const QRgb c = line[std::size_t(j)];
                    a += qAlpha(c);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                }
                const int d = 2 * radius + 1;
                at(i) = qRgba(r / d, g / d, b / d, a / d);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

} // namespace

QColor ButtonPaint::withAlpha(QColor colour, qreal alpha)
{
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
    QImage image(bounds.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setTransform(p.transform());
        ip.setPen(Qt::NoPen);
        ip.setBrush(colour);
        ip.drawPath(rounded(shape.translated(0, dy), cornerRadius));
    }
    blur(image, std::max(1, int(radius * dpr / 2)));
    p.save();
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
    const QSizeF size = QSizeF(image.size()) / dpr;
    p.drawImage(QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
}
