// SPDX-License-Identifier: GPL-3.0-or-later
#include "newsession/widgets/SheetLook.h"

#include <QIcon>
#include <QPainter>

#include "ui/widgets/Symbols.h"

// Supplies a fixed orange and recolours symbols: the requested symbol is rendered at the given
// size, then filled with one colour inside its own shape.
QColor SheetLook::orange()
{
    return QColor(0xff, 0x95, 0x00);
}

QPixmap SheetLook::tinted(const QString& symbol, const QColor& colour, int size)
{
    QPixmap pm = Symbols::icon(symbol).pixmap(size, size);
    if (pm.isNull())
        return pm;
    QPainter p(&pm);
    // SourceIn keeps the pixmap's alpha, so the fill colours the symbol and leaves its
    // surroundings transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pm.rect(), colour);
    return pm;
}
