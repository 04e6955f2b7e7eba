// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "workspace/Prompt.h"

// The menus of the project tree (a folder row, a file row, the empty area)
// and the texts of its dialogs, as records; the tree view builds a menu
// from them each time one opens, so conditional entries follow the state.
namespace TreeMenu {

enum class Action {
    separator,
    newFile,
    newFolder,
    reveal,
    openInTerminal,
    addToChat,
    open,
    preview,
    openWith, // a submenu of OpenWith applications
    compareWith,
    selectForCompare,
    history,
    cut,
    copy,
    paste,
    copyPath,
    copyRelativePath,
    rename,
    remove,
};

struct Item
{
    Action action = Action::separator;
    QString label; // plain text: the view doubles any "&"
    bool enabled = true;
    bool destructive = false;
    friend bool operator==(const Item&, const Item&) = default;
};

// What the conditional entries depend on.
struct State
{
    bool isRepo = false;
    bool hasClip = false;
    std::optional<QString> compareLeft;
};

// The menu of one row, `url` being the row's item.
QList<Item> itemMenu(const QString& url, bool isDir, const State& state);
// The menu of the tree's empty area, acting on the project folder.
QList<Item> emptyAreaMenu(const State& state);

// "Nuevo archivo", "Nueva carpeta", "Renombrar"; empty without a prompt.
QString promptTitle(const std::optional<Prompt>& prompt);
// The item's current name for a rename; "En: /" or "En: src/lib" else.
QString promptMessage(const std::optional<Prompt>& prompt, const QString& root);
// "¿Eliminar «name»?"; empty when nothing is pending.
QString deleteTitle(const std::optional<QString>& pending);
QString deleteMessage();
// The line of an "Abrir con…" submenu without applications.
QString noApplications();

} // namespace TreeMenu
