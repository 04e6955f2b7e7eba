// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The application's fixed folders and files. Paths are absolute and carry
// no trailing slash.
//
// home and support are fixed at first use for the whole process:
//  - home: $QUORVANTEL_HOME when set (even empty), else the account's home
//    from the user database, else $HOME;
//  - support: $QUORVANTEL_SUPPORT when set, else
//    $XDG_DATA_HOME/Quorvantel AI (default ~/.local/share/Quorvantel AI).
// The tool folders are computed on every use, so a folder granted during the
// run (Access) counts from the next use on. Only ensure() creates folders.
namespace Paths {

QString home();
QString support();
QString archive();   // support + "/archivo"
QString orgFile();   // support + "/organizacion.json"
QString cacheFile(); // support + "/cache-v2.json"
QString claudeDir(); // granted claude folder, else home + "/.claude"
QString codexDir();  // granted codex folder, else home + "/.codex"

// Whether the tools' root folder `root` (a projects or sessions folder) may
// be read: always when it is a folder of its own; when it is itself a
// symbolic link, only when the link leads outside the home (another disk
// holding only the tool's data), never to the home, into it or to a folder
// above it, where it would take the home's other files for the tool's.
bool usableToolRoot(const QString& root);

// `path` with the home folder written "~" when, and only when, the path
// begins with it and the home's name ends there: with the home /home/al,
// "/home/al/x" gives "~/x" and "/home/al" gives "~", while "/home/alice/x"
// and "/srv/home/al/x" stay whole. A home of "/" or "" shortens nothing.
QString withTilde(const QString& path);

// Makes sure the support folder (mode 0700) and the archive inside it exist.
// Once, it moves the folder of the product's earlier name ("Yestrovalinden",
// beside the support folder) into place when the support folder is missing.
// Never fails: whatever cannot be created is left for the next call.
void ensure();

// Forgets the values fixed at first use, so a test can point the
// environment elsewhere. Never called by the program itself.
void resetForTesting();

} // namespace Paths
