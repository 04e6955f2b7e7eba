// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// The command lines typed into a login shell to resume, start or duplicate a
// conversation. No value can change what the shell does: identifiers must
// pass a fixed pattern (1 to 128 ASCII letters, digits, ".", "_" or "-",
// beginning with a letter or digit), and every value is one single-quoted
// shell word. Model names are only quoted, never checked.
namespace ShellCommands {

// `codex` true builds the Codex command, false the Claude Code one.
std::optional<QString> resume(bool codex, const QString& id);
// `model` empty means the tool's default model.
QString start(bool codex, const QString& model);
// None when either identifier fails the pattern (also for Codex, whose
// command does not carry `newId`).
std::optional<QString> fork(bool codex, const QString& id, const QString& newId, const QString& model);

// Whether `id` passes the identifier pattern.
bool isValidId(const QString& id);
// POSIX single-quote quoting: the result is one shell word whose content is
// `value` exactly.
QString quote(const QString& value);

} // namespace ShellCommands
