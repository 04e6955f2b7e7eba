// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QColor>
#include <QPalette>
#include <QString>

#include "ui/Badges.h"

// The one table of the system's named colours, each with its light and its
// dark value, resolved for a palette's appearance: the red, orange, green,
// blue, grey and purple of state marks, tints and badges, and the primary
// and secondary label colours of text. Views name these colours instead of
// writing their own values.
namespace SystemColours {

QColor red(const QPalette& palette);
QColor orange(const QPalette& palette);
QColor green(const QPalette& palette);
QColor blue(const QPalette& palette);
QColor gray(const QPalette& palette);
QColor purple(const QPalette& palette);
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);

// One of the six system colours by its name in the view records ("red",
// "orange", "green", "blue", "gray", "purple"); none for any other name.
std::optional<QColor> find(const QString& name, const QPalette& palette);
// A colour by its name in the view records: a system colour, "primary",
// "secondary" or "white"; any other name gives the primary colour.
QColor named(const QString& name, const QPalette& palette);

// A badge record's colour as a QColor.
QColor rgb(const Badges::Rgb& colour);

} // namespace SystemColours
