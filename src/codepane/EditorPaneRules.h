// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the code pane beside the terminals and of the button that
// shows it: which folder the pane shows, the project menu, its captions and
// help texts, and why nothing is shown. Folders count as available by
// EditorPanel::isAvailable against `home`.
namespace EditorPaneRules {

// What the pane is evaluated from.
struct Inputs
{
    std::optional<QString> lock;          // the window's locked project
    bool terminalActive = false;          // the window shows a terminal
    std::optional<QString> focusedFolder; // folder of the focused terminal
    QString focusedLabel;                 // that terminal's label
    std::optional<QString> selectionCwd;  // folder of the sidebar's item
    QStringList terminalFolders;          // folders of the tabs, in order
    QString home;
};

// The folder shown: the lock, then (with a terminal active) the focused
// terminal's folder, then the selection's folder, then the focused
// terminal's folder; each only when available.
std::optional<QString> folder(const Inputs& in);
// A lock is set and the folder shown is exactly it.
bool locked(const Inputs& in);
// The selection's folder, then the terminals' folders, each available one
// once, in the order first seen.
QStringList projects(const Inputs& in);
QString emptyReason(const Inputs& in);

// One entry of the project menu.
struct MenuEntry
{
    enum class Kind { follow, separator, lock };
    Kind kind = Kind::follow;
    QString label;
    QString folder; // for `lock`
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};
QList<MenuEntry> menu(const Inputs& in);

// The menu button's label: the folder's last component or "Sin proyecto".
QString menuLabel(const Inputs& in);
QString menuSymbol(const Inputs& in);
QString caption(const Inputs& in);
QString lockSymbol(const Inputs& in);
QString lockHelp(const Inputs& in);
// What the lock button sets the window's lock to.
std::optional<QString> lockAfterToggle(const Inputs& in);

// The file the workspace opens first: `folder` joined with the screenshot
// mode's relative path (QUORVANTEL_SHOT_FILE) when that is set and stays
// inside the folder.
std::optional<QString> startFile(const QString& folder, const QString& shotFile);

// The show-editor button: whether a folder could be shown, and its help.
bool buttonAvailable(const QString& cwd, const std::optional<QString>& focusedFolder, const QString& home);
QString buttonHelp(bool editorOpen, bool available);

} // namespace EditorPaneRules
