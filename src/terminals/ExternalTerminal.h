// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

// Hands a folder or a shell script to a terminal application of the desktop:
// the resume script of a conversation, a folder of the code workspace. The
// application is the user's choice (the externalTerminalPath setting, the
// path of an executable) or else the desktop's default terminal.
//
// Terminals are referred to by the absolute path of their executable.
namespace ExternalTerminal {

// A terminal application the system knows how to drive. In the argument
// forms "{folder}" stands for the folder (for a script: the script's
// folder) and "{script}" for the script; both are absolute paths. The
// emulator is also started in that folder, which is how terminals without a
// working-directory option open there.
struct Known
{
    QString name;       // shown in the preferences
    QString executable; // looked up on the search path
    QStringList folderArguments;
    QStringList scriptArguments;

    bool operator==(const Known&) const = default;
};

// One start of an emulator: no shell in between.
struct Command
{
    QString program; // absolute path
    QStringList arguments;
    QString workingDirectory;

    bool operator==(const Command&) const = default;
};

// Starts `command` detached and tells whether it came up: false when it
// could not be started or ended with an error (a non-zero status or a
// signal) within startWindowMs.
using Starter = std::function<bool(const Command& command)>;

inline constexpr int startWindowMs = 1000;

// The known terminals in the order the default is looked for:
// x-terminal-emulator (the desktop's choice), then gnome-terminal, konsole,
// xfce4-terminal, kitty, alacritty, wezterm and xterm.
const QList<Known>& known();

// The desktop's default terminal: the first known one installed; empty
// when there is none.
QString system();
// The terminal to open things with: the externalTerminalPath setting when
// it names an existing executable file (whatever program it is), else
// system().
QString app();
// What the preferences offer: system() first, then every other known
// terminal that is installed, in table order.
QStringList choices();
// The name to show for a terminal: its row's name, else its file name.
QString displayName(const QString& terminal);

// How `terminal` opens `target`: a folder opens a shell there, a file is run
// as a script (it must be executable). None when the target does not exist
// or no terminal is given. A terminal that is no known one gets the form
// every x-terminal-emulator accepts ("-e" and the working folder).
std::optional<Command> commandFor(const QString& terminal, const QString& target);

// Opens `target` with app() and returns at once; the start is watched on a
// worker thread. When it fails and app(), read again then, is not system(),
// system() is tried once. Nothing is reported in either case.
void open(const QString& target);

// The real starter: a new session (setsid), standard input, output and
// error on the null device, signal dispositions reset, and no descriptor
// of ours left open in the emulator. The emulator is not our child: it
// outlives this process. Blocks for up to startWindowMs.
bool startDetached(const Command& command);

// Seams for tests: the PATH-style list the terminals are looked for on
// (none = this process's PATH) and the starter (none = startDetached).
void setSearchPath(const std::optional<QString>& path);
void setStarter(const Starter& starter);

} // namespace ExternalTerminal
