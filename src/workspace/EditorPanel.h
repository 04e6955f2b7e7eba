// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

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

// The folders a window can offer the code pane.
struct FolderSources
{
    std::optional<QString> locked;          // the folder the pane is locked to
    std::optional<QString> focusedTerminal; // the focused terminal's folder
    std::optional<QString> selectedSession; // the selected session's folder
    bool terminalShowing = false;           // the terminal area is in view
};

// The folder the pane shows: the locked one; else, while the terminal area
// is in view, the focused terminal's; else the selected session's; else the
// focused terminal's. Only folders isAvailable() accepts (against `home`)
// count; none when no source is available.
std::optional<QString> folder(const FolderSources& sources, const QString& home);

} // namespace EditorPanel
