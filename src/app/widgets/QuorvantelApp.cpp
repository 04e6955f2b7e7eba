// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/QuorvantelApp.h"

#include <QApplication>
#include <QUrl>

#include "store/Store.h"
#include "app/widgets/AppMenus.h"
#include "app/widgets/AppearanceMode.h"
#include "app/widgets/Scenes.h"
#include "app/widgets/SessionWindow.h"
#include "app/widgets/TrayIcon.h"
#include "base/L10n.h"
#include "mainwindow/widgets/DesktopPlatform.h"
#include "settings/AppUpdater.h"
#include "settings/Settings.h"

using namespace Qt::StringLiterals;

QuorvantelApp::QuorvantelApp(QObject* parent)
    : QObject(parent)
{
    // The appearance comes before any window exists.
    AppearanceMode::apply(Settings::shared().appearance());
    m_store = std::make_unique<Store>();
    m_scenes = std::make_unique<Scenes>(*m_store);

    AppMenus::Context menus;
    menus.scenes = m_scenes.get();
    menus.updater = &AppUpdater::shared();
    menus.quit = &QuorvantelApp::quit;
    m_scenes->menus = [menus](QMainWindow* window) { AppMenus::fill(window, menus); };

    m_tray = std::make_unique<TrayIcon>(*m_scenes, nullptr, &QuorvantelApp::quit);
    installPlatform();

    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // Windows go before the store they show; the store asks nothing of
        // them afterwards.
        m_store->platform() = StorePlatform {};
        m_tray.reset();
        m_scenes.reset();
    });
}

QuorvantelApp::~QuorvantelApp()
{
    m_store->platform() = StorePlatform {};
    m_tray.reset();
    m_scenes.reset();
    m_store.reset();
}

void QuorvantelApp::quit()
{
    QCoreApplication::quit();
}

void QuorvantelApp::handle(const QStringList& addresses, const QString& token)
{
    QWidget* main = m_scenes->open(u"main"_s);
    Scenes::bringForward(main, token);
    for (const QString& a : addresses) {
        const QUrl url(a, QUrl::StrictMode);
        // Only the main window's handler receives addresses; the store
        // ignores any that is not a valid new-session address.
        if (url.isValid() && url.scheme() == u"quorvantel"_s)
            m_store->openNewSession(url);
    }
}

void QuorvantelApp::installPlatform()
{
    Scenes* scenes = m_scenes.get();
    DesktopPlatform::install(*m_store, [scenes](const WindowModel* model) -> QWidget* {
        return scenes ? scenes->windowOf(model) : nullptr;
    });
}
