// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// Start text of the JSON tool, set only by the screen-rendering mode before
// it builds the window content; absent in normal runs.
namespace DevToolsDebug {

std::optional<QString> sampleJSON();
void setSampleJSON(std::optional<QString> text);

} // namespace DevToolsDebug
