// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QMap>
#include <QString>

struct FileNode;

// The change marks of the project tree's rows, computed from the map of
// changed files (path relative to the project folder → status letter "A",
// "D" or "M") each time a row is drawn; nothing is stored.
namespace TreeMarks {

// The colour a mark is drawn in.
enum class Colour { Green, Red, Orange };

// The folder bullet.
QString bullet();

// A folder: the bullet when any changed path lies below it. A file: its own
// status letter, none when it has none.
std::optional<QString> mark(const FileNode& node, const QString& root, const QMap<QString, QString>& changed);

// Green for "A", red for "D", orange for every other mark (the bullet too).
Colour colour(const QString& mark);

// The help text shown over a mark.
QString help(const QString& mark);

} // namespace TreeMarks
