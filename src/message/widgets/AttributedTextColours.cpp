// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/widgets/AttributedTextColours.h"

// Turns the colour names carried by coloured text into theme colours, then into concrete ones for
// a palette. Because names are resolved on request, the same coloured text can be drawn again
// under another palette.
const Theme::Colour& AttributedTextColours::theme(const QString& name)
{
    if (name == QLatin1String("keyword"))
        return Theme::keyword();
    if (name == QLatin1String("string"))
        return Theme::string();
    if (name == QLatin1String("number"))
        return Theme::number();
    if (name == QLatin1String("comment"))
        return Theme::comment();
    if (name == QLatin1String("tag"))
        return Theme::tag();
    return Theme::text();
}

QColor AttributedTextColours::colour(const QString& name, const QPalette& palette)
{
    return theme(name).in(palette);
}
