// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/CodeColours.h"

const Theme::Colour& CodeColours::theme(std::optional<Syntax::Colour> colour)
{
    if (!colour)
        return Theme::text();
    switch (*colour) {
    case Syntax::Colour::keyword:
        return Theme::keyword();
    case Syntax::Colour::string:
        return Theme::string();
    case Syntax::Colour::number:
        return Theme::number();
    case Syntax::Colour::comment:
        return Theme::comment();
    case Syntax::Colour::tag:
        return Theme::tag();
    }
    return Theme::text();
}

QColor CodeColours::colour(std::optional<Syntax::Colour> colour, const QPalette& palette)
{
    return theme(colour).in(palette);
}

QColor CodeColours::colour(TreeMarks::Colour colour, const QPalette& palette)
{
    static const Theme::Colour green =
        Theme::dyn(QColor::fromRgbF(0.16f, 0.65f, 0.27f), QColor::fromRgbF(0.19f, 0.82f, 0.35f));
    static const Theme::Colour red =
        Theme::dyn(QColor::fromRgbF(0.90f, 0.20f, 0.17f), QColor::fromRgbF(1.00f, 0.27f, 0.23f));
    static const Theme::Colour orange =
        Theme::dyn(QColor::fromRgbF(0.95f, 0.55f, 0.00f), QColor::fromRgbF(1.00f, 0.62f, 0.04f));
    switch (colour) {
    case TreeMarks::Colour::Green:
        return green.in(palette);
    case TreeMarks::Colour::Red:
        return red.in(palette);
    case TreeMarks::Colour::Orange:
        return orange.in(palette);
    }
    return orange.in(palette);
}
