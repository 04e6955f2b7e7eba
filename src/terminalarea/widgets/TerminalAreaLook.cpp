// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/TerminalAreaLook.h"

#include <QPainter>
#include <QWidget>

#include "terminals/widgets/TerminalView.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"

// Resolves colours from the palette of the widget passed in, or from fixed values, and tints
// symbols with them. Nothing is cached, so a palette change shows at the next paint. The derived
// colours go through alpha(), and drawSymbol() goes through symbol().
QColor TerminalAreaLook::primary(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

QColor TerminalAreaLook::secondary(const QWidget* w)
{
    return alpha(primary(w), 0.6);
}

QColor TerminalAreaLook::accent(const QWidget* w)
{
    return w->palette().color(QPalette::Highlight);
}

QColor TerminalAreaLook::green()
{
    return {52, 199, 89};
}

QColor TerminalAreaLook::gray()
{
    return {142, 142, 147};
}

QColor TerminalAreaLook::windowBackground(const QWidget* w)
{
    return w->palette().color(QPalette::Window);
}

QColor TerminalAreaLook::barMaterial(const QWidget* w)
{
    return Theme::barBackground().in(w);
}

QColor TerminalAreaLook::terminalBackground()
{
    return TerminalView::background();
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.6 comes out at 0.3.
QColor TerminalAreaLook::alpha(QColor c, double opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QColor TerminalAreaLook::blend(const QColor& under, const QColor& over, double opacity)
{
    // A channel of 0.1 under one of 1.0 at opacity 0.3 gives 0.1 × 0.7 + 1.0 × 0.3 = 0.37. The
    // result is opaque; the alpha of `under` is not read.
    const double a = over.alphaF() * opacity;
    return QColor::fromRgbF(float(under.redF() * (1 - a) + over.redF() * a),
                            float(under.greenF() * (1 - a) + over.greenF() * a),
                            float(under.blueF() * (1 - a) + over.blueF() * a));
}

QPixmap TerminalAreaLook::symbol(const QString& name, int size, const QColor& colour, qreal dpr)
{
    QPixmap pixmap = Symbols::icon(name).pixmap(QSize(size, size), dpr);
    if (pixmap.isNull())
        return pixmap;
    QPainter p(&pixmap);
    // SourceIn keeps the alpha of the symbol and takes the colour from the fill, so the shape
    // survives and its own colours do not.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), colour);
    return pixmap;
}

void TerminalAreaLook::drawSymbol(QPainter& p, const QString& name, const QRectF& box, const QColor& colour)
{
    // The symbol is a square of the shorter side, cut to whole pixels and centred: a 20 × 13.5 box
    // gives 13 × 13.
    const int size = int(std::min(box.width(), box.height()));
    const QPixmap pixmap = symbol(name, size, colour, p.device() ? p.device()->devicePixelRatioF() : 1.0);
    const QRectF target(box.center().x() - size / 2.0, box.center().y() - size / 2.0, size, size);
    p.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}
