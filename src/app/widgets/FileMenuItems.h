// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QMenu;
class Scenes;
class Store;

// The new-item commands of the "Archivo" menu, in this order: "Nueva
// sesión…" (Ctrl+N), "Nueva ventana" (Ctrl+Shift+N), "Abrir ventana
// principal" (Ctrl+0), "Ver un archivo…" (Ctrl+O), "Bóveda segura…"
// (Ctrl+Shift+B), then "Actualizar y respaldar" (Ctrl+R), "Abrir carpeta del
// archivo" and "Importar exportación de ChatGPT…" (Ctrl+I). They hold no
// state: each only calls the store or opens a window.
namespace FileMenuItems {

struct Context
{
    Store* store = nullptr;
    Scenes* scenes = nullptr;
    // The vault window and the file preview's chooser, which come from
    // their own windows; an item stays disabled while its slot is empty.
    std::function<void()> showVault;
    std::function<void()> pickFile;
    // How many screens there are now (the desktop's count by default).
    std::function<int()> screens;
};

void fill(QMenu* menu, const Context& context);

// Shows the main window (made when needed), brings it forward and
// activates it.
void bringUpMain(Scenes* scenes);

// "Nueva sesión…" of this menu: the sheet at once while some registered
// window is shown or minimised, else after the main window came up.
void newSession(Store* store, Scenes* scenes);

} // namespace FileMenuItems
