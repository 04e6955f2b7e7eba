// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/MenuBarContent.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "app/widgets/FileMenuItems.h"
#include "app/widgets/Scenes.h"
#include "base/L10n.h"
#include "settings/AppUpdater.h"
#include "store/Store.h"
#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

// Builds the tray menu from plain pointers and callbacks: it adds the items in order and ties each
// one's triggered signal to a small lambda. The lambdas copy what they need out of the context, so
// the context may be gone after the call, but the store, scenes and updater must still exist when
// an item is chosen. The menu is the context object of the connections, so they end with it. A
// menu that already has items is added to, not cleared: a second call on the same menu would
// double them.
void MenuBarContent::fill(QMenu* menu, const Context& c)
{
    Store* store = c.store;
    Scenes* scenes = c.scenes;
    const QString name = tr_("Quorvantel AI Pro");

    QAction* newSession = menu->addAction(Symbols::icon(u"plus.rectangle.on.rectangle"_s), tr_("Nueva sesión…"));
    QObject::connect(newSession, &QAction::triggered, menu, [store, scenes] {
        FileMenuItems::bringUpMain(scenes);
        store->presentNewSession();
    });
    QAction* open = menu->addAction(Symbols::icon(u"macwindow"_s), tr_("Abrir %1").arg(name));
    QObject::connect(open, &QAction::triggered, menu, [scenes] { FileMenuItems::bringUpMain(scenes); });
    QAction* vault = menu->addAction(Symbols::icon(u"lock"_s), tr_("Bóveda segura…"));
    if (const auto show = c.showVault)
        QObject::connect(vault, &QAction::triggered, menu, [show] { show(); });
    else
        vault->setEnabled(false);
    menu->addSeparator();

    QAction* settings = menu->addAction(Symbols::icon(u"gearshape"_s), tr_("Ajustes…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(settings, &QAction::triggered, menu, [scenes] {
        if (QWidget* w = scenes->open(u"settings"_s))
            Scenes::bringForward(w);
    });
    QAction* updates = menu->addAction(Symbols::icon(u"arrow.clockwise"_s), tr_("Buscar actualizaciones…"));
    AppUpdater* updater = c.updater;
    // This state is taken once, when the menu is filled; the lambda asks again when the item is
    // chosen.
    updates->setEnabled(updater && updater->configured());
    QObject::connect(updates, &QAction::triggered, menu, [updater] {
        if (updater && updater->configured())
            updater->checkForUpdates();
    });
    menu->addSeparator();

    QAction* quit = menu->addAction(Symbols::icon(u"power"_s), tr_("Salir de %1").arg(name));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    const auto leave = c.quit;
    QObject::connect(quit, &QAction::triggered, menu, [leave] {
        if (leave)
            leave();
    });
}
