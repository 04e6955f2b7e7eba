// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Whether the file-manager entries that come with the program are in place:
// the Nautilus module in Nautilus's extension folder, the KDE service menu
// ("kio/servicemenus") and the hidden "Abrir con" entry ("applications"),
// all three named after the program's identifier. The preferences show it
// as "Instalada" or "No instalada".
namespace FileManagerEntry {

inline constexpr char moduleName[] = "libquorvantel-nautilus.so";
inline constexpr char serviceMenuName[] = "com.ostermallevinder.quorvantelai.newsession.desktop";
inline constexpr char hiddenEntryName[] = "com.ostermallevinder.quorvantelai.folder.desktop";

// The data folders looked in: XDG_DATA_HOME (default ~/.local/share),
// XDG_DATA_DIRS (default /usr/local/share:/usr/share) and the share folder
// beside the running program's bin folder.
QStringList dataFolders();
// Nautilus's extension folder of this build, and the same folder below the
// running program's prefix.
QStringList moduleFolders();

// All three files found in those folders.
bool installed();
bool installedIn(const QStringList& dataFolders, const QStringList& moduleFolders);

} // namespace FileManagerEntry
