// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "devtools/NumberBase.h"

// An opaque sRGB colour, components from 0 to 1.
struct RgbColor
{
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// Hue in degrees, saturation and lightness from 0 to 1.
struct HslColor
{
    double hue = 0;
    double saturation = 0;
    double lightness = 0;

    friend bool operator==(const HslColor&, const HslColor&) = default;
};

// Conversions of the colour tool.
namespace ColorValues {

// The tool's first colour: red 0.85, green 0.47, blue 0.34.
RgbColor initial();
// The tool's first HEX text, "#D97857".
QString initialHexInput();

// "#rrggbb", "rrggbb", "#rgb" or "rgb" (spaces and tabs around it ignored,
// every "#" removed, three digits doubled); none for anything else.
std::optional<RgbColor> parseHex(const QString& text);

// Standard RGB to HSL.
HslColor hsl(const RgbColor& color);

// A component times 255, truncated toward zero (0 to 255).
int channel(double component);

// The four rows: "HEX" (#RRGGBB), "RGB" (rgb(R, G, B)), "HSL" (hsl(H, S%,
// L%)) and the declarative-interface initializer.
QList<ValueRow> rows(const RgbColor& color);

} // namespace ColorValues
