// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/widgets/SmartLook.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"

using namespace Qt::StringLiterals;

namespace {

// Turns colour and symbol names into painted pieces that follow the surrounding palette. TintLabel
// keeps its colour by name and writes the resolved colour into its own palette, so the text and
// the symbol beside it take the same ink; a palette or parent change resolves the name again.
// Capsule stores what set() gives it and resolves its colours at each paint instead.
QPixmap tinted(const QString& symbol, const QColor& colour, int size, qreal ratio)
{
    QPixmap pm = Symbols::icon(symbol).pixmap(QSize(size, size), ratio);
    if (pm.isNull())
        return pm;
    QPainter p(&pm);
    // SourceIn keeps the symbol's alpha and replaces its colour, so the fill shows only where the
    // symbol has ink and soft edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pm.rect(), colour);
    return pm;
}

} // namespace

QPixmap SmartLook::symbol(const QString& name, const QColor& colour, int size, qreal ratio)
{
    return tinted(name, colour, size, ratio);
}

QColor SmartLook::colour(const QString& name, const QWidget* widget)
{
    // Read from the parent because a TintLabel writes its tint into its own palette, and reading
    // that back could feed an old tint into the next one.
    const QPalette& pal = widget->parentWidget() ? widget->parentWidget()->palette() : widget->palette();
    if (name == u"accent"_s)
        return pal.color(QPalette::Highlight);
    return SystemColours::named(name, pal);
}

TintLabel::TintLabel(const QString& text, const QFont& font, const QString& colour, QWidget* parent)
    : QLabel(parent), m_colour(colour)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyTint();
}

void TintLabel::setColourName(const QString& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    applyTint();
}

void TintLabel::setSymbol(const QString& symbol, int size)
{
    m_symbol = symbol;
    m_symbolSize = size;
    setIndent(-1);
    // The left margin reserves the symbol's strip: size 12 moves the text 16 pixels in, and an
    // empty symbol gives the strip back.
    setContentsMargins(symbol.isEmpty() ? 0 : size + 4, 0, 0, 0);
    updateGeometry();
    update();
}

void TintLabel::applyTint()
{
    // setPalette() delivers PaletteChange before it returns; the flag stops changeEvent() from
    // calling back here without end.
    m_applying = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, SmartLook::colour(m_colour, this));
    setPalette(p);
    m_applying = false;
}

void TintLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (!m_applying && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        applyTint();
}

QSize TintLabel::sizeHint() const
{
    QSize s = QLabel::sizeHint();
    return {s.width(), std::max(s.height(), m_symbolSize)};
}

QSize TintLabel::minimumSizeHint() const
{
    QSize s = QLabel::minimumSizeHint();
    return {s.width(), std::max(s.height(), m_symbolSize)};
}

void TintLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (m_symbol.isEmpty())
        return;
    QPainter p(this);
    const QPixmap pm = tinted(m_symbol, palette().color(QPalette::WindowText), m_symbolSize, devicePixelRatioF());
    const int top = (height() - m_symbolSize) / 2;
    p.drawPixmap(QRect(0, top, m_symbolSize, m_symbolSize), pm);
}

Capsule::Capsule(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Capsule::set(const QString& text, const QString& symbol, const QString& fill, double opacity,
                  const QString& textColour, const QFont& font, QMargins padding)
{
    m_text = text;
    m_symbol = symbol;
    m_fill = fill;
    m_opacity = opacity;
    m_textColour = textColour;
    m_padding = padding;
    setFont(font);
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize Capsule::sizeHint() const
{
    const QFontMetrics fm(font());
    // The symbol's side is the line height, plus a gap of 4; paintEvent() steps by the same
    // amounts, so both must change together. With line height 14, text 40 wide and padding 8, 3,
    // 8, 3 a capsule with a symbol asks for 74 by 20.
    const int symbol = m_symbol.isEmpty() ? 0 : fm.height() + 4;
    return {m_padding.left() + symbol + fm.horizontalAdvance(m_text) + m_padding.right(),
            m_padding.top() + fm.height() + m_padding.bottom()};
}

void Capsule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = SmartLook::colour(m_fill, this);
    fill.setAlphaF(float(m_opacity));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // Half the height as radius makes the ends full semicircles.
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, fill);
    const QColor ink = SmartLook::colour(m_textColour, this);
    const QFontMetrics fm(font());
    int x = m_padding.left();
    if (!m_symbol.isEmpty()) {
        const int s = fm.height();
        p.drawPixmap(QRect(x, m_padding.top(), s, s), tinted(m_symbol, ink, s, devicePixelRatioF()));
        x += s + 4;
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRect(x, m_padding.top(), width() - x, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
