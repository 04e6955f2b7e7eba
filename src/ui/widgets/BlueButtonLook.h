// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>
#include <QMargins>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// The one drawing of the prominent blue text button, used by StyledButton's
// BlueButtonStyle and by the BlueButtonStyle event filter for any button:
// white semibold label on BlueLook's fill and border, radius 8, over a blue
// shadow; pressed (level 1) the darker fill, a smaller and lighter shadow
// and 97 % size, in between a mix of both. Always one whole line.
namespace BlueButtonLook {

// The label's font: the system font at 13 units, semibold.
QFont font();
// The frame for a label in `font`: 14 left and right, 6 above and below.
QSize frameSize(const QFont& font, const QString& text, const QIcon& icon);
// The room around the frame its shadow needs.
QMargins shadowRoom();
// Draws the look in `frame`; `level` 0 at rest, 1 pressed.
void paint(QPainter& p, const QRectF& frame, qreal level, const QFont& font, const QString& text, const QIcon& icon);

} // namespace BlueButtonLook
