// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The icon of a pane arrangement (LayoutChooser::glyph) stroked with a
// 1.8-pixel line with round joins: a rounded rectangle with the lines that
// divide it into the panes of `count`.
namespace LayoutGlyph {
void paint(QPainter& p, int count, const QRectF& rect, const QColor& colour);
}
