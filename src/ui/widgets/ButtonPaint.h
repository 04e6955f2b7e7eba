// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>

class QBrush;
class QPainter;

// The drawing steps the button looks share: rounded shapes, a border inside
// the edge, a soft shadow, an icon in one colour.
namespace ButtonPaint {

inline constexpr int glyphSize = 16; // icons are drawn at 16 × 16

QColor withAlpha(QColor colour, qreal alpha);
QPainterPath rounded(const QRectF& rect, qreal radius);
// A border of `width` drawn inside the shape's edge.
void strokeInside(QPainter& p, const QRectF& rect, qreal radius, const QBrush& brush, qreal width);
// A soft shadow of the shape: `radius` of blur, moved down by `dy`.
void shadow(QPainter& p, const QRectF& shape, qreal cornerRadius, const QColor& colour, qreal radius, qreal dy);
// The icon painted in one colour, centred in the rectangle.
void drawTintedIcon(QPainter& p, const QIcon& icon, const QRectF& rect, const QColor& colour);

} // namespace ButtonPaint
