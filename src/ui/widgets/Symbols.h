// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

// The one icon lookup of the program, keyed by symbol names such as
// "doc.on.doc" or "sparkles.rectangle.stack". Where a freedesktop icon name
// means the same thing ("edit-copy", "folder", …) the desktop theme's icon is
// used; every name also has an SVG drawn for this program, bundled as
// ":/symbols/<name>.svg", which stands in whenever the theme lacks the icon
// (offscreen, minimal desktops) and is the only image of names without a
// standard counterpart. The drawn symbols take the application palette's
// text colour when painted, so they follow an appearance switch.
namespace Symbols {

QIcon icon(const QString& name);

// The freedesktop name used for `name`, empty when there is none.
QString themeName(const QString& name);

// The resource path of the bundled SVG of `name`.
QString bundledPath(const QString& name);

} // namespace Symbols
