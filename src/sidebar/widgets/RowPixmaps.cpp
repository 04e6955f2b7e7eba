// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/widgets/RowPixmaps.h"

#include <QPainter>
#include <QPaintDevice>
#include <QPixmapCache>

#include "ui/widgets/BadgeView.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/TagChip.h"

using namespace Qt::StringLiterals;

namespace {

// Serves each row image from QPixmapCache under a text key made of what its look depends on; a
// miss renders the image and stores it. The cache may drop entries at any time, so a miss costs a
// redraw and nothing else. Badges and chips are measured before the lookup, because the rectangle
// is returned on a hit too, and are then rendered at the pixel ratio of the painter's device.
// Symbols are handed back instead of painted, so their caller gives the ratio.
QString fontKey(const QFont& font)
{
    return font.key();
}

qreal ratioOf(const QPainter& painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// A transparent pixmap of `size` logical pixels for this ratio, painted by
// `draw` with its origin at the top-left corner.
template <typename Draw>
QPixmap drawn(const QSize& size, qreal ratio, Draw&& draw)
{
    // The pixmap is sized in device pixels: 20x10 at ratio 2 makes 40x20. With the ratio set
    // before the painter opens, `draw` still works in 20x10.
    QPixmap pm(size * ratio);
    pm.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p);
    p.end();
    return pm;
}

} // namespace

QPixmap RowPixmaps::symbol(const QString& name, const QSize& size, const QColor& colour, qreal ratio)
{
    const QString key = u"qv-row-symbol|%1|%2x%3|%4|%5"_s.arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(colour.rgba(), 8, 16)
                            .arg(ratio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = Symbols::icon(name).pixmap(size, ratio);
    QPainter tint(&pm);
    // SourceIn keeps the icon's alpha and replaces its colour, so transparent parts stay
    // transparent. pm.rect() is in device pixels, at ratio 2 twice the logical size; the excess is
    // clipped.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(pm.rect(), colour);
    tint.end();
    QPixmapCache::insert(key, pm);
    return pm;
}

QRect RowPixmaps::badge(QPainter& painter, const QPoint& at, const Badges::FamilyBadge& badge, const QFont& base)
{
    const QSize size = BadgePaint::size(badge, base);
    const qreal ratio = ratioOf(painter);
    // With the ratio in the key, a screen of another scale gets its own image, not a stretched
    // one.
    const QString key = u"qv-row-badge|%1|%2|%3|%4,%5,%6|%7|%8"_s.arg(badge.symbol, badge.text, fontKey(base))
                            .arg(badge.colour.red)
                            .arg(badge.colour.green)
                            .arg(badge.colour.blue)
                            .arg(badge.textSize)
                            .arg(ratio);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = drawn(size, ratio, [&](QPainter& p) { BadgePaint::paint(p, QPoint(0, 0), badge, base); });
        QPixmapCache::insert(key, pm);
    }
    painter.drawPixmap(at, pm);
    return {at, size};
}

QRect RowPixmaps::chip(QPainter& painter, const QPoint& at, const QString& text, const QFont& base,
                       const QColor& accent)
{
    const QSize size = TagChip::size(text, base);
    const qreal ratio = ratioOf(painter);
    const QString key = u"qv-row-chip|%1|%2|%3|%4"_s.arg(text, fontKey(base)).arg(accent.rgba(), 8, 16).arg(ratio);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = drawn(size, ratio, [&](QPainter& p) { TagChip::paint(p, QPoint(0, 0), text, base, accent); });
        QPixmapCache::insert(key, pm);
    }
    painter.drawPixmap(at, pm);
    return {at, size};
}
