// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The rules of the code pane that need no widget.
namespace EditorPanel {

// Whether the code pane may be offered for `folder`: not empty, an
// existing folder, and not the home folder. The home folder is compared
// after cleaning and resolving links, so "/home/u/", "/home/u/." or a link
// to the home count as the home (where starting versions would make the
// whole home a repository).
bool isAvailable(const QString& folder, const QString& home);
bool isAvailable(const QString& folder);

} // namespace EditorPanel
