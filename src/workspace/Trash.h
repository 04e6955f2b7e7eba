// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The user's freedesktop Trash.
namespace Trash {

// $XDG_DATA_HOME/Trash (by default ~/.local/share/Trash).
QString homeTrash();

// Moves the item at `path` (a link itself, not what it points to) into the
// Trash with its restore record. The home Trash's "files" and "info" folders
// are made first (mode 0700), because without them the move does not reach
// the Trash. True only when the item has left its place and stands in the
// Trash; `inTrash` then receives its new path.
[[nodiscard]] bool move(const QString& path, QString* inTrash = nullptr);

} // namespace Trash
