// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include "ui/Badges.h"

// The platform's named colours, resolved for a palette's appearance: the
// system red, orange and green of state marks, and the primary and
// secondary label colours of text.
namespace SystemColours {

QColor red(const QPalette& palette);
QColor orange(const QPalette& palette);
QColor green(const QPalette& palette);
QColor purple(const QPalette& palette);
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);

// A colour by its name in the view records: "red", "orange", "green", "purple",
// "primary", "secondary" or "white"; any other name gives the primary
// colour.
QColor named(const QString& name, const QPalette& palette);

// A badge record's colour as a QColor.
QColor rgb(const Badges::Rgb& colour);

} // namespace SystemColours
