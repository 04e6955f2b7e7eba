// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QColor>
#include <QPalette>

#include "ui/widgets/Theme.h"
#include "workspace/Syntax.h"
#include "workspace/TreeMarks.h"

// The palette colours of the workspace's named colours.
namespace CodeColours {

// A syntax colour as a palette entry; none stands for plain text.
const Theme::Colour& theme(std::optional<Syntax::Colour> colour);
QColor colour(std::optional<Syntax::Colour> colour, const QPalette& palette);

// The colour of a project-tree mark: the platform's green, red and orange
// of the palette's appearance.
QColor colour(TreeMarks::Colour colour, const QPalette& palette);

} // namespace CodeColours
