// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/LinkButton.h"

#include <QPainter>

#include "terminalarea/widgets/TerminalAreaLook.h"
#include "ui/widgets/TypeScale.h"

using namespace TerminalAreaLook;

// The text also serves as the accessible name, since the link look is painted by hand; StrongFocus
// makes the button reachable by Tab as well as by click.
LinkButton::LinkButton(const QString& text, const QString& symbol, bool muted, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_muted(muted)
{
    setText(text);
    setAccessibleName(text);
    setFont(TypeScale::caption());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The symbol takes a square of the text's height plus a gap of 4. With height 14 and a text 60
    // wide, the hint is 60 + 18 + 8 = 86 by 20.
    const int icon = m_symbol.isEmpty() ? 0 : fm.height() + 4;
    return {fm.horizontalAdvance(text()) + icon + 8, fm.height() + 6};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour = m_muted ? secondary(this) : accent(this);
    if (isDown())
        colour = alpha(colour, 0.6);
    const QFontMetrics fm(font());
    const int icon = m_symbol.isEmpty() ? 0 : fm.height() + 4;
    // Centres symbol and text as one group, so the icon width must match sizeHint: at 86 wide, x
    // starts at 4.
    double x = (width() - (fm.horizontalAdvance(text()) + icon)) / 2.0;
    if (icon) {
        drawSymbol(p, m_symbol, QRectF(x, (height() - fm.height()) / 2.0, fm.height(), fm.height()), colour);
        x += icon;
    }
    p.setFont(font());
    p.setPen(colour);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus() || underMouse()) {
        p.setPen(QPen(alpha(colour, 0.6), 1));
        // x is already past the symbol, so only the text is underlined.
        const double y = height() / 2.0 + fm.ascent() / 2.0 + 2;
        p.drawLine(QPointF(x, y), QPointF(x + fm.horizontalAdvance(text()), y));
    }
}
