// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLinearGradient>

// The two gradients of the application's prominent blue buttons. Both run
// from the top edge to the bottom edge of whatever they fill or stroke
// (object bounding mode), so one gradient serves every size.
namespace BlueLook {

// The fill: lighter on top, a darker pair while pressed. A new gradient on
// every call.
QLinearGradient fill(bool pressed);

// The border: white at 45 % on top to black at 15 % below; built once.
const QLinearGradient& border();

} // namespace BlueLook
