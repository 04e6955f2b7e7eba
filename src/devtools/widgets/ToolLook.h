// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "ui/widgets/Theme.h"

class QWidget;
class QPalette;

// The colours, fonts and symbol tints of the developer tools, resolved from
// the palette of the widget drawn so that light and dark both work.
namespace ToolLook {

enum class Tone { primary, secondary, tertiary, success, failure };

// The colour of a tone in a palette (its text colour, dimmed, or green/red).
QColor colour(Tone tone, const QPalette& palette);
// The separator line and the faint fill of rows and boxes.
QColor separator(const QPalette& palette);
QColor rowFill(const QPalette& palette);

// A bundled symbol drawn in one colour, at `size` device-independent pixels.
QPixmap symbol(const QString& name, const QColor& colour, int size, qreal devicePixelRatio);
// The symbol as an icon in the palette's button-text colour, dimmed when
// disabled.
QIcon symbolIcon(const QString& name, const QPalette& palette, int size = 14);

} // namespace ToolLook
