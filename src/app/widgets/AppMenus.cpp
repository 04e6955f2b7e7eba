// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/AppMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/widgets/Scenes.h"
#include "base/L10n.h"
#include "settings/AppUpdater.h"
#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

void AppMenus::fill(QMainWindow* window, const Context& context)
{
    QMenuBar* bar = window->menuBar();

    QMenu* file = bar->addMenu(tr_("&Archivo"));
    file->setAccessibleName(tr_("Archivo"));
    if (context.fileItems) {
        context.fileItems(file);
        if (!file->isEmpty())
            file->addSeparator();
    }
    QAction* settings = file->addAction(Symbols::icon(u"gearshape"_s), tr_("Ajustes…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    Scenes* scenes = context.scenes;
    QObject::connect(settings, &QAction::triggered, window, [scenes] {
        if (scenes)
            scenes->open(u"settings"_s);
    });
    file->addSeparator();
    QAction* quit = file->addAction(Symbols::icon(u"power"_s), tr_("Salir"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    const auto quitAction = context.quit;
    QObject::connect(quit, &QAction::triggered, window, [quitAction] {
        if (quitAction)
            quitAction();
    });

    QMenu* help = bar->addMenu(tr_("A&yuda"));
    help->setAccessibleName(tr_("Ayuda"));
    if (context.helpItems) {
        context.helpItems(help);
        if (!help->isEmpty())
            help->addSeparator();
    }
    QAction* updates = help->addAction(Symbols::icon(u"arrow.clockwise"_s), tr_("Buscar actualizaciones…"));
    AppUpdater* updater = context.updater;
    updates->setEnabled(updater && updater->configured());
    QObject::connect(updates, &QAction::triggered, window, [updater] {
        if (updater && updater->configured())
            updater->checkForUpdates();
    });
}
