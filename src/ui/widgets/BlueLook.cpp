// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/BlueLook.h"

namespace {

// Builds the top-to-bottom gradients for the fill and the border of the blue buttons. Object mode
// makes the coordinates 0 to 1 fractions of the painted shape.
QLinearGradient vertical(const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

} // namespace

QLinearGradient BlueLook::fill(bool pressed)
{
    if (pressed)
        return vertical(QColor::fromRgbF(0.05f, 0.36f, 0.85f), QColor::fromRgbF(0.03f, 0.28f, 0.72f));
    return vertical(QColor::fromRgbF(0.25f, 0.56f, 1.00f), QColor::fromRgbF(0.04f, 0.40f, 0.92f));
}

const QLinearGradient& BlueLook::border()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QLinearGradient gradient =
        vertical(QColor::fromRgbF(1, 1, 1, 0.45f), QColor::fromRgbF(0, 0, 0, 0.15f));
    return gradient;
}
