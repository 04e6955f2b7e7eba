// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/widgets/LayoutGlyph.h"

#include <QPainter>
#include <QPainterPath>

#include "terminals/LayoutChooser.h"

void LayoutGlyph::paint(QPainter& p, int count, const QRectF& rect, const QColor& colour)
{
    // Inset by half the line so the stroke stays inside the frame.
    const double half = LayoutChooser::kStrokeWidth / 2;
    const LayoutChooser::Glyph g = LayoutChooser::glyph(count, rect.adjusted(half, half, -half, -half));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, LayoutChooser::kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(g.frame, g.cornerRadius, g.cornerRadius);
    for (const QLineF& line : g.lines)
        p.drawLine(line);
    p.restore();
}
