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
namespace Access {

std::optional<QString> root(Folder folder);
void setRoot(Folder folder, const QString& path);
QHash<Folder, QString> roots();
void clearRoots();

} // namespace Access
