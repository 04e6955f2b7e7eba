// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QImage;
class QTextStream;
class QWidget;

// The capture of the render modes: the staged view, centred at a fixed
// size on a background, in a top-level window shown without activation
// and lowered (offscreen when there is no display), grabbed at the screen's
// device-pixel ratio.
namespace RenderCapture {

// Turns the event loop for `ms` milliseconds.
void settle(int ms);

// The window that holds `content` centred at `size` on `background`. The
// caller owns it; it is shown, lowered and never activated.
QWidget* host(QWidget* content, QSize size, const QColor& background);

// What the window shows now, at its screen's device-pixel ratio.
QImage grab(QWidget* window);

// Writes `image` as PNG to `output` whole and atomically. On success
// prints "ok <output>" on `out`; otherwise one Spanish line on `err` and
// nothing on `out`.
[[nodiscard]] bool write(const QImage& image, const QString& output, QTextStream& out, QTextStream& err);

} // namespace RenderCapture
