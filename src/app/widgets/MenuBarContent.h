// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class AppUpdater;
class QMenu;
class Scenes;
class Store;

// The tray icon's menu: "Nueva sesión…" (always with the main window
// brought up first), "Abrir Quorvantel AI Pro", "Bóveda segura…", a
// separator, "Ajustes…", "Buscar actualizaciones…" (enabled only when
// updates are configured), a separator, "Salir de Quorvantel AI Pro".
namespace MenuBarContent {

struct Context
{
    Store* store = nullptr;
    Scenes* scenes = nullptr;
    AppUpdater* updater = nullptr;
    // The vault window comes from its own window; the item stays disabled
    // while this is empty.
    std::function<void()> showVault;
    std::function<void()> quit;
};

void fill(QMenu* menu, const Context& context);

} // namespace MenuBarContent
