// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The tinted symbols the new-session sheet and the pending-launch detail
// share (their type sizes are the TypeScale's, their colours the
// SystemColours').
namespace SheetLook {

// A symbol drawn in one colour.
QPixmap tinted(const QString& symbol, const QColor& colour, int size);

} // namespace SheetLook
