// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "catalogue/SessionInfo.h"

// The models smart mode proposes before the user picks one.
namespace SmartDefaults {

// The model for the simple turns of a tool: "claude-haiku-5-5" for Claude;
// for any other source the id of the first Codex option whose detail
// speaks of "easier" or "fast" tasks (in any letter case), else the empty
// text, which leaves the choice to the tool.
QString simpleModel(Source source);

} // namespace SmartDefaults
