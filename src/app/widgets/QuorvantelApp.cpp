// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/QuorvantelApp.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "store/Store.h"
#include "app/widgets/AppMenus.h"
#include "app/widgets/AppearanceMode.h"
#include "app/widgets/Scenes.h"
#include "app/widgets/SessionWindow.h"
#include "app/widgets/TrayIcon.h"
#include "mainwindow/widgets/ContentView.h"
#include "base/L10n.h"
#include "settings/AppUpdater.h"
#include "settings/Settings.h"
#include "ui/widgets/Prompter.h"

using namespace Qt::StringLiterals;

namespace {

// The file manager selects the file; without one on the bus its folder opens.
void reveal(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s,
        u"/org/freedesktop/FileManager1"_s, u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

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
    m_scenes->content = [this](WindowModel* model) -> QWidget* {
        ContentView::Hooks hooks;
        Scenes* scenes = m_scenes.get();
        hooks.newWindow = [scenes] { scenes->openNewWindow(); };
        return new ContentView(*m_store, model, hooks);
    };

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
    StorePlatform& p = m_store->platform();
    Scenes* scenes = m_scenes.get();
    auto windowFor = [scenes](WindowModel* model) -> QWidget* {
        if (!scenes)
            return nullptr;
        if (SessionWindow* w = scenes->windowOf(model))
            return w;
        return QApplication::activeWindow();
    };
    Store* store = m_store.get();
    p.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    p.openUrl = [](const QUrl& address) { return QDesktopServices::openUrl(address); };
    p.revealFile = &reveal;
    p.raiseWindow = [scenes](WindowModel* model) {
        if (SessionWindow* w = scenes->windowOf(model))
            Scenes::bringForward(w);
    };
    p.ask = [store, windowFor](const QString& message, const QString& informative, const QStringList& buttons,
                               std::function<void(int)> done) {
        Prompter::ask(windowFor(store->active()), message, informative, buttons, std::move(done));
    };
    p.chooseSaveFile = [store, windowFor](const QString& suggestedName, const QString& extension,
                                          std::function<void(const std::optional<QString>&)> done) {
        Prompter::saveFile(windowFor(store->active()), tr_("Guardar"), suggestedName,
            { extension.toUpper() + u" (*."_s + extension + u')' }, extension, std::move(done));
    };
    p.chooseExportFile = [store, windowFor](std::function<void(const std::optional<QString>&)> done) {
        Prompter::openFile(windowFor(store->active()), Store::importPanelMessage(), Store::importPanelButton(),
            { tr_("Exportación de ChatGPT (*.zip *.json)") }, std::move(done));
    };
}
