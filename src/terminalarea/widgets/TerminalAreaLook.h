// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;
class QWidget;

// The colours and symbols the terminal area paints with, resolved from the
// palette of the widget drawn so light and dark follow the appearance
// setting (its type sizes are the TypeScale's). Sizes are device-independent
// pixels.
namespace TerminalAreaLook {

QColor primary(const QWidget* w);   // the primary text colour
QColor secondary(const QWidget* w); // the secondary text colour
QColor accent(const QWidget* w);    // the accent (selection) colour
QColor green();                     // a running process
QColor gray();                      // an ended process
QColor windowBackground(const QWidget* w);
QColor barMaterial(const QWidget* w);   // behind bars
QColor terminalBackground();            // white 0.1, as the terminal view
QColor alpha(QColor c, double opacity); // c at `opacity` of its own alpha
// `over` at `opacity` composed on the opaque `under`.
QColor blend(const QColor& under, const QColor& over, double opacity);

// A symbol (Symbols::icon) painted in one colour, `size` pixels square.
QPixmap symbol(const QString& name, int size, const QColor& colour, qreal dpr);
void drawSymbol(QPainter& p, const QString& name, const QRectF& box, const QColor& colour);

} // namespace TerminalAreaLook
