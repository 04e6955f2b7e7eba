// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

// The type sizes and colours the new-session sheet and the pending-launch
// detail share.
namespace SheetLook {

QFont titleFont(); // the second title size, bold
QFont calloutFont();
QFont smallFont(); // small secondary lines
QFont captionFont();
// The warning orange of problem lines.
QColor orange();
// A symbol drawn in one colour.
QPixmap tinted(const QString& symbol, const QColor& colour, int size);

} // namespace SheetLook
