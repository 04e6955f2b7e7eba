// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "workspace/FileClip.h"
#include "workspace/FileNode.h"
#include "workspace/Prompt.h"

// The file side of one code workspace: the project folder, its tree, the
// open tabs and the operations behind the tree's menus and prompts (create,
// rename, paste, move to the Trash, hand a reference to a terminal).
//
// Every operation runs synchronously on the calling (main) thread and
// reports its outcome as one short Spanish status message in `message`;
// none throws or shows anything itself. Each one that changes the folder
// lists the tree again and calls `reloadVersions`.
//
// What belongs to the editor, the tabs, the versions pane, the chat
// terminals and the desktop's clipboard is reached through the hooks, so
// the view wires them and tests answer them.
struct ProjectFiles
{
    struct Hooks
    {
        // Opens a file in the editor. Unset: the file becomes `selectedFile`.
        std::function<void(const QString& path)> open;
        // Saves the editor's unsaved edits.
        std::function<void()> save;
        // Closes a tab; `saving` false discards its edits. Unset: the tab is
        // dropped from `openTabs` (and from `selectedFile`).
        std::function<void(const QString& tab, bool saving)> closeTab;
        // Refreshes the versions and the map of changed files.
        std::function<void()> reloadVersions;
        // Types `text` into a running AI terminal working in `cwd`, as one
        // bracketed paste without Return; false when there is none.
        std::function<bool(const QString& cwd, const QString& text)> insertInChat;
        // Clears the desktop's clipboard and puts plain text on it; true
        // when the clipboard holds the text afterwards.
        std::function<bool(const QString& text)> putTextOnClipboard;
        // Clears the desktop's clipboard and puts a file's URL on it.
        std::function<void(const QString& path)> putFileOnClipboard;
        // Moves an item to the user's Trash. Unset: Trash::move.
        std::function<bool(const QString& path)> moveToTrash;
        // Copies an item away from the calling thread, lists the project
        // again there (listTree) and calls `done` on the calling thread with
        // the outcome and the new tree. Unset: the copy runs before paste()
        // returns.
        std::function<void(const QString& from, const QString& to,
                           std::function<void(bool copied, const QList<FileNode>& tree)> done)>
            copyInBackground;
    };

    QString root;
    QList<FileNode> tree;
    std::optional<QString> selectedFile;
    QString text;
    QString original;
    QStringList openTabs;
    QHash<QString, QString> languageOverride;
    std::optional<QString> message;
    std::optional<FileClip> clipboardItem;
    std::optional<Prompt> prompt;
    QString promptText;
    Hooks hooks;

    // Lists the project folder again (depth 0, a fresh budget) into `tree`.
    void reloadTree();
    // The tree of the project folder `root` as reloadTree() lists it. Safe
    // on any thread.
    static QList<FileNode> listTree(const QString& root);

    // Creates a file or a folder from a typed name or relative path below
    // `folder`; a new file is opened, an existing one is opened unchanged.
    bool createItem(const QString& name, const QString& folder, bool isFolder);
    // Carries out the open prompt; `prompt` ends as none.
    void confirmPrompt();
    // Pastes `clipboardItem` into `folder`: a move for a cut item, a copy
    // otherwise, never over an existing item.
    void paste(const QString& folder);
    // Moves an item to the Trash, closing its tabs (and those below it)
    // without saving.
    void trash(const QString& item);
    // Puts the item's URL on the desktop's clipboard.
    void putOnClipboard(const QString& item);
    // Hands "@relative/path" to a running terminal of the project, or puts
    // it on the clipboard.
    void addToChat(const QString& item, bool isDir);
    // Points tabs, selection and language overrides at an item that moved.
    void remap(const QString& from, const QString& to);

    bool hasUnsavedEdits() const;

    // Copies an item (a folder with everything below it) to `to`, where
    // nothing may stand yet; links are copied as links. A copy that fails
    // half-way is removed again. Safe on any thread.
    [[nodiscard]] static bool copyItem(const QString& from, const QString& to);
};
