// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include "ui/widgets/Theme.h"

// The palette colours behind the colour names of AttributedText, so message
// code blocks draw with the editor's palette.
namespace AttributedTextColours {

// "text", "keyword", "string", "number", "comment", "tag"; any other name
// is plain text.
const Theme::Colour& theme(const QString& name);
QColor colour(const QString& name, const QPalette& palette);

} // namespace AttributedTextColours
