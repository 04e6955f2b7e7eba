// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/BadgeView.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"

BadgeView::BadgeView(Look look, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
{
    setAccessibleName(m_look.text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont BadgeView::textFont() const
{
    return Theme::systemFont(m_look.textSize, QFont::DemiBold);
}

bool BadgeView::hasSymbol() const
{
    return !m_look.symbol.isEmpty()
           && (QFile::exists(Symbols::bundledPath(m_look.symbol)) || !Symbols::themeName(m_look.symbol).isEmpty());
}

QSize BadgeView::sizeHint() const
{
    const QFontMetricsF fm(textFont());
    double w = fm.horizontalAdvance(m_look.text) + 2 * m_look.horizontalPadding;
    if (hasSymbol())
        w += m_look.symbolSize + 4;
    const double h = std::max(fm.height(), m_look.symbolSize) + 2 * m_look.verticalPadding;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void BadgeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_look.colour;
    fill.setAlphaF(Theme::isDark(palette()) ? 0.28 : 0.16);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, fill);

    double x = m_look.horizontalPadding;
    if (hasSymbol()) {
        const int s = int(m_look.symbolSize);
        Symbols::icon(m_look.symbol).paint(&p, QRect(int(x), (height() - s) / 2, s, s));
        x += m_look.symbolSize + 4;
    }
    p.setFont(textFont());
    p.setPen(Theme::isDark(palette()) ? m_look.colour.lighter(130) : m_look.colour.darker(115));
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_look.text);
}
