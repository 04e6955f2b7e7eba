// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class AppUpdater;
class QMainWindow;
class QMenu;
class Scenes;

// The menus of the main and extra windows. "Archivo": the file menu's own
// commands (filled in by `fileItems`), then "Bóveda segura…" (Ctrl+Shift+B,
// the vault window), "Ajustes…" (Ctrl+,) and "Salir" (Ctrl+Q). "Ayuda": the help commands (`helpItems`), then "Buscar
// actualizaciones…", enabled only when updates are configured, which starts
// a check asked for by the user.
namespace AppMenus {

struct Context
{
    Scenes* scenes = nullptr;
    AppUpdater* updater = nullptr;
    std::function<void(QMenu* menu)> fileItems;
    std::function<void(QMenu* menu)> helpItems;
    std::function<void()> quit;
};

void fill(QMainWindow* window, const Context& context);

} // namespace AppMenus
