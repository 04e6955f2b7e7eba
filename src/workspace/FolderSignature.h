// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The fingerprint of a project folder that the code workspace compares
// every few seconds to notice changes made by anything else (an AI tool,
// another editor, git): one line per entry below the folder, with its
// path, size and modification time. Entries named like the tree's ignored
// folders are left out with everything below them; symbolic links are
// described themselves and never entered.
namespace FolderSignature {

// Entries that take part at most; later ones are not looked at.
inline constexpr int defaultLimit = 4000;

// "<path>|<size>|<seconds since 1970>\n" per counted entry, depth first in
// name order; empty when `root` cannot be listed (or holds nothing).
QString of(const QString& root, int limit = defaultLimit);

} // namespace FolderSignature
