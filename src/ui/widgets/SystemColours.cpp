// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/SystemColours.h"

#include "ui/widgets/Theme.h"

using namespace Qt::StringLiterals;

// The light and dark pair is built once, at the first call; each call then only picks the value
// for the palette it is given. The other five system colours work the same way.
QColor SystemColours::red(const QPalette& palette)
{
    static const Theme::Colour c = Theme::dyn(QColor(0xff, 0x3b, 0x30), QColor(0xff, 0x45, 0x3a));
    return c.in(palette);
}

QColor SystemColours::orange(const QPalette& palette)
{
    static const Theme::Colour c = Theme::dyn(QColor(0xff, 0x95, 0x00), QColor(0xff, 0x9f, 0x0a));
    return c.in(palette);
}

QColor SystemColours::green(const QPalette& palette)
{
    static const Theme::Colour c = Theme::dyn(QColor(0x34, 0xc7, 0x59), QColor(0x30, 0xd1, 0x58));
    return c.in(palette);
}

QColor SystemColours::blue(const QPalette& palette)
{
    static const Theme::Colour c = Theme::dyn(QColor(0x00, 0x7a, 0xff), QColor(0x0a, 0x84, 0xff));
    return c.in(palette);
}

QColor SystemColours::gray(const QPalette& palette)
{
    // The same grey reads on both surfaces.
    static const Theme::Colour c = Theme::dyn(QColor(0x8e, 0x8e, 0x93), QColor(0x8e, 0x8e, 0x93));
    return c.in(palette);
}

QColor SystemColours::purple(const QPalette& palette)
{
    static const Theme::Colour c = Theme::dyn(QColor(0xaf, 0x52, 0xde), QColor(0xbf, 0x5a, 0xf2));
    return c.in(palette);
}

QColor SystemColours::primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor SystemColours::secondary(const QPalette& palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(Theme::isDark(palette) ? 0.55f : 0.5f);
    return c;
}

// Names match exactly, case included, so "Red" finds nothing. "primary", "secondary" and "white"
// are left to named(), which lets a caller tell a system colour from the rest.
std::optional<QColor> SystemColours::find(const QString& name, const QPalette& palette)
{
    if (name == u"red"_s)
        return red(palette);
    if (name == u"orange"_s)
        return orange(palette);
    if (name == u"green"_s)
        return green(palette);
    if (name == u"blue"_s)
        return blue(palette);
    if (name == u"gray"_s)
        return gray(palette);
    if (name == u"purple"_s)
        return purple(palette);
    return std::nullopt;
}

QColor SystemColours::named(const QString& name, const QPalette& palette)
{
    if (const std::optional<QColor> colour = find(name, palette))
        return *colour;
    if (name == u"secondary"_s)
        return secondary(palette);
    if (name == u"white"_s)
        return QColor(Qt::white);
    // "primary" has no test of its own: it ends up here together with unknown and empty names, so
    // a caller can't tell a misspelt name from the primary colour.
    return primary(palette);
}

// The channels are fractions from 0 to 1, so 0.5 becomes about 128 of 255. No alpha is passed,
// which makes the result opaque.
QColor SystemColours::rgb(const Badges::Rgb& colour)
{
    return QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue));
}
