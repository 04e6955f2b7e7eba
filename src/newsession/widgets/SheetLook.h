// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The colours and tinted symbols the new-session sheet and the
// pending-launch detail share (their type sizes are the TypeScale's).
namespace SheetLook {

// The warning orange of problem lines.
QColor orange();
// A symbol drawn in one colour.
QPixmap tinted(const QString& symbol, const QColor& colour, int size);

} // namespace SheetLook
