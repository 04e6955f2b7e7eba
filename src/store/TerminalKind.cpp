// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TerminalKind.h"

// Turns a kind into the command name to run; the shell, like a value outside the enum, gives no
// command.
std::optional<QString> terminalKindCommand(TerminalKind kind)
{
    switch (kind) {
    case TerminalKind::shell:
        return std::nullopt;
    case TerminalKind::claude:
        return QStringLiteral("claude");
    case TerminalKind::codex:
        return QStringLiteral("codex");
    }
    return std::nullopt;
}
