// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/BadgeView.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"

namespace {

// Measures and paints a badge as a rounded capsule, and wraps that in a fixed-size widget. The
// paint function asks the size function for its rectangle, and both take the font and the symbol's
// side from the same helpers, so what is measured is what is drawn. The widget keeps its own badge
// record and passes it, with its current font, to these two functions for its size hint and its
// paint event.
QFont textFont(const Badges::FamilyBadge& badge, const QFont& base)
{
    // The badge's size is in device-independent pixels, as every size of
    // the look; Theme's system font makes points of it.
    QFont f = base;
    f.setPointSizeF(Theme::systemFont(badge.textSize).pointSizeF());
    f.setWeight(QFont::DemiBold);
    return f;
}

int symbolSide(const Badges::FamilyBadge& badge)
{
    return qRound(badge.symbolSize + 1);
}

} // namespace

QSize BadgePaint::size(const Badges::FamilyBadge& badge, const QFont& base)
{
    const QFontMetrics fm(textFont(badge, base));
    // Padding is rounded before it is doubled, so left and right get the same whole number: 5.6
    // gives 6 + 6 = 12, where rounding the sum would give 11.
    int w = 2 * qRound(badge.horizontalPadding) + fm.horizontalAdvance(badge.text);
    if (!badge.symbol.isEmpty())
        w += symbolSide(badge) + 3;
    // The symbol's side counts even when there is no symbol, so a badge keeps the same height with
    // or without one.
    const int h = 2 * qRound(badge.verticalPadding) + qMax(fm.height(), symbolSide(badge));
    return {w, h};
}

QRect BadgePaint::paint(QPainter& painter, const QPoint& at, const Badges::FamilyBadge& badge, const QFont& base)
{
    const QRect r(at, size(badge, base));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(float(badge.colour.red), float(badge.colour.green), float(badge.colour.blue)));
    painter.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
    int x = r.left() + qRound(badge.horizontalPadding);
    if (!badge.symbol.isEmpty()) {
        const int side = symbolSide(badge);
        const QIcon icon = Symbols::icon(badge.symbol);
        // Symbols are drawn white on the coloured capsule.
        QPixmap pm = icon.pixmap(QSize(side, side), painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        // SourceIn keeps the symbol's alpha and replaces its colour, so the icon's own colours
        // don't matter. This painter has to end before the pixmap is drawn below.
        QPainter tint(&pm);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pm.rect(), Qt::white);
        tint.end();
        painter.drawPixmap(QRect(x, r.center().y() - side / 2, side, side), pm);
        // The same 3 pixel gap that size() added; change both together or the text no longer fits
        // its capsule.
        x += side + 3;
    }
    painter.setFont(textFont(badge, base));
    painter.setPen(Qt::white);
    painter.drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, badge.text);
    painter.restore();
    return r;
}

BadgeView::BadgeView(const Badges::SourceBadge& badge, QWidget* parent) : BadgeView(badge.badge, parent)
{
    setToolTip(badge.tooltip.toHtmlEscaped());
    // Runs after the delegated constructor, so the tooltip replaces the badge text that was set
    // there as the accessible name.
    setAccessibleName(badge.tooltip);
}

BadgeView::BadgeView(const Badges::FamilyBadge& badge, QWidget* parent) : QWidget(parent), m_badge(badge)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (accessibleName().isEmpty())
        setAccessibleName(badge.text);
}

BadgeView::~BadgeView() = default;

QSize BadgeView::sizeHint() const
{
    return BadgePaint::size(m_badge, font());
}

void BadgeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BadgePaint::paint(p, QPoint(0, 0), m_badge, font());
}
