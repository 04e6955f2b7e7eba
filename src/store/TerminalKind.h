// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// What a free terminal runs: the login shell alone, or one of the AI tools.
enum class TerminalKind { shell, claude, codex };

// The command given to the terminal: none, "claude" or "codex".
std::optional<QString> terminalKindCommand(TerminalKind kind);
