// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// The guess of a text's indentation step, for the status bar and the width
// of the editor's indentation guides.
namespace Indentation {

// The step in spaces (2 to 8; 4 when no line is indented with spaces), from
// the leading spaces of the first 600 non-empty lines; none when more of
// those lines begin with a tab than with a space.
std::optional<int> detect(const QString& text);

// How many non-empty lines detect() looks at.
inline constexpr int linesRead = 600;

} // namespace Indentation
