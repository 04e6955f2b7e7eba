// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/FileMenuItems.h"

#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QUrl>

#include "app/widgets/Scenes.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "store/Store.h"
#include "ui/widgets/Symbols.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

bool shownOrMinimised(const QWidget* w)
{
    return w && (w->isVisible() || w->isMinimized());
}

int openWindows(Store* store, Scenes* scenes)
{
    int n = 0;
    for (const WindowModel* m : store->windows())
        if (shownOrMinimised(scenes->windowOf(m)))
            ++n;
    return n;
}

QAction* add(QMenu* menu, const QString& symbol, const QString& text, const QKeySequence& key,
             std::function<void()> action)
{
    QAction* a = menu->addAction(symbol.isEmpty() ? QIcon() : Symbols::icon(symbol), text);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (action)
        QObject::connect(a, &QAction::triggered, menu, [action] { action(); });
    else
        a->setEnabled(false);
    return a;
}

} // namespace

void FileMenuItems::bringUpMain(Scenes* scenes)
{
    if (QWidget* main = scenes->open(u"main"_s)) {
        if (main->isMinimized())
            main->showNormal();
        Scenes::bringForward(main);
    }
}

void FileMenuItems::newSession(Store* store, Scenes* scenes)
{
    // Registration order; the first shown or minimised window ends the search.
    for (const WindowModel* m : store->windows()) {
        if (shownOrMinimised(scenes->windowOf(m))) {
            store->presentNewSession();
            return;
        }
    }
    bringUpMain(scenes);
    store->presentNewSession();
}

void FileMenuItems::fill(QMenu* menu, const Context& c)
{
    Store* store = c.store;
    Scenes* scenes = c.scenes;
    const auto screens = c.screens ? c.screens : [] { return int(QGuiApplication::screens().size()); };

    add(menu, u"plus.rectangle.on.rectangle"_s, tr_("Nueva sesión…"), QKeySequence(Qt::CTRL | Qt::Key_N),
        [store, scenes] { newSession(store, scenes); });
    add(menu, u"macwindow"_s, tr_("Nueva ventana"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
        [store, scenes, screens] {
            if (WindowModel* model = store->openNewWindow(screens(), openWindows(store, scenes)))
                scenes->open(u"extra"_s, model->id());
        });
    add(menu, u"macwindow"_s, tr_("Abrir ventana principal"), QKeySequence(Qt::CTRL | Qt::Key_0),
        [scenes] { bringUpMain(scenes); });
    add(menu, u"doc.text"_s, tr_("Ver un archivo…"), QKeySequence(Qt::CTRL | Qt::Key_O), c.pickFile);
    add(menu, u"lock"_s, tr_("Bóveda segura…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), c.showVault);
    menu->addSeparator();
    add(menu, u"arrow.clockwise"_s, tr_("Actualizar y respaldar"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [store] { store->refresh(); });
    add(menu, u"folder"_s, tr_("Abrir carpeta del archivo"), {}, [] {
        Paths::ensure();
        QDesktopServices::openUrl(QUrl::fromLocalFile(Paths::archive()));
    });
    add(menu, u"square.and.arrow.down"_s, tr_("Importar exportación de ChatGPT…"), QKeySequence(Qt::CTRL | Qt::Key_I),
        [store, scenes] {
            bringUpMain(scenes);
            store->importChatGPT();
        });
}
