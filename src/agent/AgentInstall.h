// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

// The files that let the AI tools find and use the vault command: the two
// command shims `bin/boveda` and `bin/vault` in the support folder, which
// exec the application's executable with "boveda" first, and one skill file
// per tool (`skills/boveda/SKILL.md` or `skills/vault/SKILL.md` in the
// tool's data folder) that explains the commands and their rules.
//
// Skill files live in other programs' folders, so every one written here
// carries the marker line, and a file without it is never overwritten or
// removed. Nothing here follows a symbolic link below the tool's folder or
// in place of a shim: a link found there counts as someone else's file and
// is left alone. File-system failures are ignored; callers show what
// installed() finds afterwards. Main thread only.
namespace AgentInstall {

// One AI tool that can receive a skill file: its display name ("Claude",
// "Codex") and the location of the skill file in the current language.
struct Target
{
    QString name;
    QString location;

    friend bool operator==(const Target&, const Target&) = default;
};

// The line that marks a skill file as the application's.
QString marker();

// True when the application's language begins with "en".
bool english();

// "vault" in English, else "boveda": the skill's folder and name and the
// shim the skill file points at by default.
QString commandWord(bool english);

// A path quoted for a POSIX shell: in single quotes, every single quote
// inside written as '\''.
QString shellQuoted(const QString& path);

// The targets, Claude first, for each of the two data folders that exists.
QList<Target> targets(const QString& claudeDir, const QString& codexDir, bool english);

// The text of a skill file whose examples run `command`.
QString skill(const QString& command, bool english);

// The names of the targets whose skill file, in either language, is the
// application's.
QStringList installed(const QList<Target>& targets);

// Writes the skill files (taking away the application's skill of the other
// language) and returns installed(targets). Without `command` the skill
// points at the current language's shim in the support folder's bin.
QStringList install(const QList<Target>& targets, const std::optional<QString>& command, bool english);

// Removes the application's skill files of both languages.
void uninstall(const QList<Target>& targets);

// The content of a shim that starts `executable` as the vault command.
QByteArray shim(const QString& executable);

// Writes one shim at `location` with mode 0700, creating missing folders
// with mode 0700. A file there that is not a shim (or a link) stays.
void writeShim(const QString& executable, const QString& location);

// Writes bin/boveda and then bin/vault in the support folder, both for the
// running executable.
void writeShims();

// The running program's executable; empty when the system reports none.
QString executablePath();

} // namespace AgentInstall
