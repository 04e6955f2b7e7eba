// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/MoveBadge.h"

#include <QPainter>
#include <QPainterPath>

#include "terminalarea/widgets/TerminalAreaLook.h"

namespace {
// The widget measures 72 + 2 * 16 = 104 each way.
constexpr int kSide = 72;
constexpr int kRoom = 16; // around the square, for the shadow (blur 10, 4 down)
} // namespace

MoveBadge::MoveBadge(QWidget* parent) : QWidget(parent)
{
    // Mouse events go to whatever lies beneath the badge, so it can sit under the pointer without
    // catching them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(kSide + 2 * kRoom, kSide + 2 * kRoom);
}

QRectF MoveBadge::square()
{
    return {double(kRoom), double(kRoom), double(kSide), double(kSide)};
}

void MoveBadge::centreOn(QPointF point)
{
    // The point is in the parent's coordinates: (200, 150) puts the top left corner at (148, 98).
    move(int(point.x() - width() / 2.0), int(point.y() - height() / 2.0));
}

void MoveBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sq = square();
    // The shadow: black at 0.45, 4 down, softened over 10 in rings.
    p.setPen(Qt::NoPen);
    constexpr int rings = 10;
    // Rings go from the widest to the narrowest and overlap, so the shadow darkens inwards: alpha
    // is 1 for ring 10 and 18 for ring 1. The widest reaches 5 out and 4 down, 9 below the square,
    // inside kRoom.
    for (int i = rings; i >= 1; --i) {
        const double grow = i;
        p.setBrush(QColor(0, 0, 0, int(255 * 0.45 / rings * (1.0 - double(i - 1) / rings) * 1.6)));
        p.drawRoundedRect(sq.translated(0, 4).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), 14 + grow / 2,
                          14 + grow / 2);
    }
    p.setBrush(QColor(10, 132, 255));
    p.drawRoundedRect(sq, 14, 14);
    p.setPen(QPen(QColor(255, 255, 255, int(255 * 0.6)), 1.5));
    p.setBrush(Qt::NoBrush);
    // Inset by half the 1.5 pen, with the radius reduced to match, so the outline stays within the
    // square.
    p.drawRoundedRect(sq.adjusted(0.75, 0.75, -0.75, -0.75), 13.25, 13.25);
    TerminalAreaLook::drawSymbol(p, QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"),
                                 QRectF(sq.center().x() - 17, sq.center().y() - 17, 34, 34), Qt::white);
}
