// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

// The applications that can open a file, from the desktop entries of the
// XDG data folders, and starting one of them on one file.
//
// The defaults of mimeapps.list come first, then every other entry whose
// MimeType names the file's type or one of its parent types, in folder
// order. Entries that are Hidden, NoDisplay, no Application, or whose
// TryExec program is missing are left out; an entry found in an earlier
// folder hides those of the same id in later ones.
//
// The program is started from the Exec field split into an argument vector
// by the entry rules (quotes and escapes), with %f %F %u %U standing for
// the one file and every other field code dropped. It never goes through a
// shell, so a file name cannot become a command.
namespace OpenWith {

struct App
{
    QString id;   // the desktop-file id ("org.gnome.gedit.desktop")
    QString name; // Name, in the user's language when the entry has it
    QString exec; // the Exec field as written
    QString file; // the entry's path
    friend bool operator==(const App&, const App&) = default;
};

// The applications listed in the "Abrir con…" submenu at most.
inline constexpr int shownLimit = 20;

// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS + /applications.
QStringList applicationFolders();
// $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS and the application folders: where
// mimeapps.list is looked for, the first one first.
QStringList mimeappsFiles();

// The entry at `file` as the application `id`; none when it is not an
// application that may be shown (Hidden, NoDisplay, TryExec missing, no
// Exec).
std::optional<App> readEntry(const QString& file, const QString& id);

// The applications for the MIME types in `types` (the file's own first).
QList<App> forTypes(const QStringList& types);
// The applications for the file at `path` (its type by name and contents,
// and the types it belongs to; none for a file of no known type).
QList<App> forFile(const QString& path);

// The Exec field split into words; none when its quoting is broken.
std::optional<QStringList> splitExec(const QString& exec);
// The argument vector that opens `path` with `app`: the program (an
// absolute path, found on PATH when the entry names only a command) and
// its arguments. None when the Exec field is broken or the program is not
// found.
std::optional<QStringList> commandLine(const App& app, const QString& path);

// Starts `app` on `path`, detached (a session of its own, standard streams
// on the null device), away from the calling thread; returns false at once
// when there is no command line to start.
bool open(const App& app, const QString& path);

} // namespace OpenWith
