// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/PreviewBar.h"

#include <QPainter>

#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"

// Paints a plain bar background with a line along its bottom pixel row, and recolours symbols by
// using their alpha as a stencil.
void PreviewBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::barBackground().in(this));
    p.fillRect(QRect(0, height() - 1, width(), 1), Theme::hairline().in(this));
}

QPixmap tintedSymbol(const QString& name, int size, const QColor& colour, qreal dpr)
{
    const QPixmap pixmap = Symbols::icon(name).pixmap(QSize(size, size), dpr);
    if (pixmap.isNull())
        return {};
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter p(&image);
        // SourceIn keeps the fill only where the symbol has alpha, so soft edges survive.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), colour);
    }
    QPixmap tinted = QPixmap::fromImage(image);
    tinted.setDevicePixelRatio(dpr);
    return tinted;
}
