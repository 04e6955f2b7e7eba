// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/ToolLook.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "ui/widgets/Symbols.h"

namespace {

// Works out the tools' colours from a palette and paints symbols in them. Text tones and fills are
// the palette's text colour at a lower opacity, while success and failure use fixed pairs resolved
// for the palette. symbolIcon calls symbol once for the normal and once for the disabled state, so
// the finished icon holds fixed colours and must be built again after a palette change.
QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// The pair is made on first use and then kept, so the returned reference stays valid for later
// calls.
const Theme::Colour& green()
{
    static const Theme::Colour c = Theme::dyn(QColor(0x1f, 0x8f, 0x3a), QColor(0x4c, 0xd9, 0x64));
    return c;
}

const Theme::Colour& red()
{
    static const Theme::Colour c = Theme::dyn(QColor(0xd7, 0x2c, 0x20), QColor(0xff, 0x6b, 0x5f));
    return c;
}

} // namespace

QColor ToolLook::colour(Tone tone, const QPalette& palette)
{
    const QColor text = palette.color(QPalette::Text);
    switch (tone) {
    case Tone::primary:
        return text;
    case Tone::secondary:
        return withAlpha(text, 0.62);
    case Tone::tertiary:
        return withAlpha(text, 0.42);
    case Tone::success:
        return green().in(palette);
    case Tone::failure:
        return red().in(palette);
    }
    // Reached only by a value outside the enumerators; it falls back to the full text colour.
    return text;
}

QColor ToolLook::separator(const QPalette& palette)
{
    return withAlpha(palette.color(QPalette::Text), Theme::isDark(palette) ? 0.18 : 0.14);
}

QColor ToolLook::rowFill(const QPalette& palette)
{
    return withAlpha(palette.color(QPalette::Text), 0.05);
}

QPixmap ToolLook::symbol(const QString& name, const QColor& colour, int size, qreal devicePixelRatio)
{
    const QIcon icon = Symbols::icon(name);
    // The picture is made in device pixels: size 13 at a ratio of 1.5 is 19.5, rounded to 20.
    const int device = qRound(size * devicePixelRatio);
    QPixmap out(device, device);
    out.fill(Qt::transparent);
    // An unknown symbol that gives a null icon leaves a transparent picture of the usual size, so
    // layouts do not shift.
    if (!icon.isNull()) {
        QPainter painter(&out);
        painter.drawPixmap(0, 0, icon.pixmap(QSize(device, device), 1.0));
        // SourceIn keeps the shape's opacity and replaces its colour, so the fill tints the symbol
        // and leaves the background clear. The colour's own alpha counts too, which is how the
        // disabled icon gets fainter.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(out.rect(), colour);
    }
    // Set after painting, because the drawing above uses device pixels; set earlier, the painter
    // would scale those coordinates again.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

QIcon ToolLook::symbolIcon(const QString& name, const QPalette& palette, int size)
{
    // Without an application object there is no screen ratio to ask for, so 1.0 is used.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QColor normal = palette.color(QPalette::ButtonText);
    QColor disabled = normal;
    disabled.setAlphaF(0.35f);
    QIcon icon;
    icon.addPixmap(symbol(name, normal, size, dpr), QIcon::Normal);
    icon.addPixmap(symbol(name, disabled, size, dpr), QIcon::Disabled);
    return icon;
}
