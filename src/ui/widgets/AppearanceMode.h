// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>
#include <QString>

// The program's appearance: the Fusion style with a light or a dark palette.
// apply("light") and apply("dark") put that palette on every window at once;
// any other text follows the desktop: the portal's
// org.freedesktop.appearance color-scheme, read now and followed while it
// changes, else the platform's own palette.
namespace AppearanceMode {

void apply(const QString& setting);

// What apply() last chose: "light", "dark" or "system".
QString current();
// Whether the palette now on the application is the dark one.
bool isDark();

QPalette lightPalette();
QPalette darkPalette();

// The portal's colour scheme: 1 prefers dark, 2 prefers light, 0 (or no
// portal) no preference. Asks the session bus each time.
int portalColorScheme();

} // namespace AppearanceMode
