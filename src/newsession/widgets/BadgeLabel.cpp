// SPDX-License-Identifier: GPL-3.0-or-later
#include "newsession/widgets/BadgeLabel.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"

namespace {

// Draws a badge from a stored copy of its record. sizeHint() and paintEvent() lay out the same
// parts, so padding, symbol size, the gap of 4 and the font have to agree in both; this helper
// gives them one font.
QFont textFont(const Badges::FamilyBadge& b)
{
    return Theme::systemFont(b.textSize, QFont::DemiBold);
}

} // namespace

BadgeLabel::BadgeLabel(const Badges::FamilyBadge& badge, QWidget* parent)
    : QWidget(parent)
    , m_badge(badge)
{
    setAccessibleName(badge.text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// With a padding of 6, a symbol of 9 and text 40 wide, the width is 12 + 9 + 4 + 40 = 65. Painting
// then starts the text at 19 and has 46 left: the text plus the right padding.
QSize BadgeLabel::sizeHint() const
{
    const QFontMetrics fm(textFont(m_badge));
    const int symbol = qRound(m_badge.symbolSize);
    const int w = qRound(2 * m_badge.horizontalPadding) + symbol + 4 + fm.horizontalAdvance(m_badge.text);
    const int h = qRound(2 * m_badge.verticalPadding) + qMax(fm.height(), symbol);
    return {w, h};
}

void BadgeLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, QColor::fromRgbF(float(m_badge.colour.red), float(m_badge.colour.green),
                                         float(m_badge.colour.blue)));
    const int symbol = qRound(m_badge.symbolSize);
    const int x = qRound(m_badge.horizontalPadding);
    const QIcon icon = Symbols::icon(m_badge.symbol);
    if (!icon.isNull()) {
        QPixmap pm = icon.pixmap(symbol, symbol);
        // Symbols are drawn white on the badge.
        QPainter tint(&pm);
        // SourceIn keeps the symbol's alpha and replaces its colour, so the fill reaches only the
        // pixels already drawn.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pm.rect(), Qt::white);
        tint.end();
        p.drawPixmap(x, (height() - symbol) / 2, pm);
    }
    p.setPen(Qt::white);
    p.setFont(textFont(m_badge));
    p.drawText(QRect(x + symbol + 4, 0, width() - x - symbol - 4, height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_badge.text);
}
