// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QHash>
#include <QString>

// The kinds of tool data folder the user may grant to the application.
enum class Folder { claude, codex };

QString folderRawValue(Folder folder);
std::optional<Folder> folderFromRawValue(const QString& raw);

inline size_t qHash(Folder f, size_t seed = 0) noexcept
{
    return ::qHash(int(f), seed);
}

// Folders granted during this run. Written on the GUI thread when the user
// grants a folder, read from any thread by Paths::claudeDir()/codexDir().
//
// There is no sandbox on Linux: a grant is simply the folder the user chose,
// used in place of the default one for the rest of the run. Its path is also
// stored under the folder's settings key (claudeFolderBookmark,
// codexFolderBookmark), which nothing reads back. No window of this build
// asks for a grant (FolderGrantDialog is its dialog, opened by nothing): the
// program reads the tools' folders in the home without asking, so roots()
// stays empty unless a test grants one.
namespace Access {

// The folder's name in the home folder, shown and proposed: ".claude", ".codex".
QString folderName(Folder folder);
// The item whose presence proves the right folder: "projects", "sessions".
QString proofItem(Folder folder);
// Whether `path` holds the folder's proof item.
bool holdsSessions(Folder folder, const QString& path);

// Grants `path` (made absolute and clean) as the folder of its kind: stores
// it under the folder's settings key and records it in roots(), replacing an
// earlier grant. A folder without the proof item is refused: false, nothing
// stored, an earlier grant stays.
bool grant(Folder folder, const QString& path);

std::optional<QString> root(Folder folder);
void setRoot(Folder folder, const QString& path);
QHash<Folder, QString> roots();
void clearRoots();

} // namespace Access
