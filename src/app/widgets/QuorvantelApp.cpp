// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/QuorvantelApp.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImageReader>
#include <QLayout>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "store/Store.h"
#include "base/Logging.h"
#include "base/Pools.h"
#include "agent/VaultAgentServer.h"
#include "agent/widgets/AgentApproval.h"
#include "app/widgets/AgentSocketLifetime.h"
#include "app/widgets/QuitSignals.h"
#include "terminalarea/widgets/HeaderModel.h"
#include "terminalarea/widgets/UsageToolbar.h"
#include "usage/widgets/UsageToolbarButton.h"
#include "usage/UsageStore.h"
#include "app/widgets/AppMenus.h"
#include "app/widgets/FileMenuItems.h"
#include "app/widgets/MenuBarContent.h"
#include "ui/widgets/AppearanceMode.h"
#include "preferences/widgets/HelpMenuItems.h"
#include "app/widgets/Scenes.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "preferences/widgets/SettingsView.h"
#include "app/widgets/DetailParts.h"
#include "app/widgets/TrayIcon.h"
#include "codepane/widgets/EditorPane.h"
#include "codepane/widgets/OpenEditorButton.h"
#include "mainwindow/widgets/ContentView.h"
#include "newsession/widgets/PendingDetail.h"
#include "detail/widgets/SessionDetail.h"
#include "smart/widgets/SmartSessionView.h"
#include "launch/PendingSession.h"
#include "base/L10n.h"
#include "newsession/widgets/NewSessionSheet.h"
#include "settings/AppUpdater.h"
#include "settings/Settings.h"
#include "devtools/widgets/DevToolsView.h"
#include "preview/widgets/FilePreviewView.h"
#include "preview/widgets/FilePreviewWindow.h"
#include "terminals/widgets/TerminalView.h"
#include "vault/widgets/VaultWindow.h"
#include "preferences/widgets/AboutUsView.h"
#include "preferences/widgets/FeedbackView.h"
#include "preferences/widgets/UpdateResultDialog.h"
#include "ui/widgets/Accessibility.h"
#include "ui/widgets/Prompter.h"
#include "window/WindowModel.h"
#include "mainwindow/widgets/DesktopPlatform.h"
#include "mainwindow/widgets/WindowBinding.h"

using namespace Qt::StringLiterals;

namespace {
// The running application, for the static quit() the menus hold.
QuorvantelApp* g_app = nullptr;
} // namespace

// Builds the windowed program and ties its parts together. The constructor makes the store, then
// the scenes on top of it, and hands the scenes callbacks that build menus and contents when a
// window is made; it then prepares the tray, the desktop services and the agent socket. Later,
// handle() takes the addresses of a start, followUpdates() routes update results, and quit() may
// ask before it leaves. The teardown empties the platform, then drops the tray, the scenes and
// last the store, since the windows are built on it.
QuorvantelApp::QuorvantelApp(QObject* parent) : QObject(parent)
{
    g_app = this;
    m_leave = [] { QuitSignals::quitNow(); };
    // The first image read of the process looks through Qt's image-format
    // plugins; the window's first ones (the style's pixmaps of the menu bar
    // and the search field's clear button) come within milliseconds: that
    // look happens on a pool thread meanwhile, not on the way to the window.
    Pools::start(Pools::waits(), [] {
        QBuffer nothing;
        QImageReader(&nothing, "png").canRead();
    });
    // Screen readers' view of menus and buttons, before any widget exists.
    Accessibility::install();
    // The appearance comes before any window exists.
    AppearanceMode::apply(Settings::shared().appearance());
    m_store = std::make_unique<Store>();
    m_scenes = std::make_unique<Scenes>(*m_store);

    AppMenus::Context menus;
    menus.scenes = m_scenes.get();
    menus.updater = &AppUpdater::shared();
    menus.quit = &QuorvantelApp::quit;
    FileMenuItems::Context file;
    file.store = m_store.get();
    file.scenes = m_scenes.get();
    file.showVault = [] { VaultWindow::show(); };
    file.pickFile = [] { FilePreviewWindow::pick(); };
    // The file context is copied into the lambda, as menus are filled after this constructor's
    // locals are gone.
    menus.fileItems = [file](QMenu* menu) { FileMenuItems::fill(menu, file); };
    Scenes* scenes = m_scenes.get();
    menus.helpItems = [scenes](QMenu* menu) {
        HelpMenuItems::fill(menu, [s = QPointer<Scenes>(scenes)](const QString& scene) {
            if (s)
                s->open(scene);
        });
    };
    m_scenes->menus = [menus](QMainWindow* window) { AppMenus::fill(window, menus); };
    // Scenes calls this for each session window it makes, main or extra. The hooks are built anew
    // per call and copy plain pointers, so the store and scenes must outlive the windows;
    // aboutToQuit and the destructor keep to that order.
    m_scenes->content = [this](WindowModel* model) -> QWidget* {
        ContentView::Hooks hooks;
        Scenes* scenes = m_scenes.get();
        hooks.newWindow = [scenes] { scenes->openNewWindow(); };
        hooks.openVault = [] { VaultWindow::show(); };
        hooks.usageButton = [this]() -> QWidget* { return UsageToolbar::button(*m_store, UsageStore::shared()); };
        Store* store = m_store.get();
        // Picks the view for the selected detail. A branch returns a view only when the store
        // still knows the id; a stale id falls through the tests to nullptr.
        hooks.detail = [store](const ContentRules::Detail& detail, WindowModel* window) -> QWidget* {
            if (detail.kind == ContentRules::Detail::Kind::pending) {
                for (PendingSession* p : store->pending()) {
                    if (p->id() != detail.id)
                        continue;
                    auto* view = new PendingDetail(*store, window, p);
                    if (window) {
                        PendingDetail::WindowParts parts = DetailParts::make(*store, *window);
                        // The folder is copied into the lambda because it may run later, when the
                        // record could have changed or gone.
                        parts.editorButton = [window, cwd = p->record().cwd](QWidget* parent) -> QWidget* {
                            return new OpenEditorButton(cwd, window, parent);
                        };
                        view->setWindowParts(parts);
                    }
                    return view;
                }
            }
            if (detail.kind == ContentRules::Detail::Kind::smart) {
                // Runners are looked up under a prefixed key: id "abc" is asked for as
                // "smart:abc".
                if (SmartRunner* runner = store->smartRunner(u"smart:"_s + detail.id)) {
                    SmartSessionView::Hooks smart;
                    smart.editorButton = [window](const QString& cwd, QWidget* parent) -> QWidget* {
                        return new OpenEditorButton(cwd, window, parent);
                    };
                    return new SmartSessionView(*runner, smart);
                }
            }
            if (detail.kind == ContentRules::Detail::Kind::session) {
                if (const SessionInfo* found = store->find(detail.id)) {
                    const SessionInfo& s = *found;
                    auto* view = new SessionDetail(*store, s);
                    if (window) {
                        SessionDetail::WindowParts parts = DetailParts::make(*store, *window);
                        parts.editorButton = [window, cwd = s.cwd](QWidget* parent) -> QWidget* {
                            return new OpenEditorButton(cwd, window, parent);
                        };
                        view->setWindowParts(parts);
                    }
                    // The header's model chip follows the window's focused
                    // terminal while the terminal tab is shown.
                    auto* chip = new HeaderModel(
                        *store, UsageStore::shared(), window ? window->workspace() : nullptr, s,
                        [view] { return view->tab() == DetailTab::terminal; }, view->modelSlot());
                    // Adding the chip to the slot's layout also makes the slot its parent, so the
                    // chip is destroyed with the slot.
                    view->modelSlot()->layout()->addWidget(chip);
                    // When the view swaps its session the chip must be told, or it would stay on
                    // the earlier one.
                    QObject::connect(view, &SessionDetail::sessionReplaced, chip, &HeaderModel::setSelected);
                    return view;
                }
            }
            return nullptr;
        };
        hooks.editor = [this, store](WindowModel* window) -> QWidget* {
            CodeWorkspaceView::Hooks code;
            code.insertInChat = [store](const QString& cwd, const QString& text) {
                return store->insertInChat(cwd, text);
            };
            Scenes* scenes = m_scenes.get();
            code.openDevTools = [scenes] { scenes->open(u"devtools"_s); };
            code.preview = [](const QString& path, QWidget* parent) -> QWidget* {
                return new FilePreviewView(path, parent);
            };
            code.previewWindow = [](const QString& path) { FilePreviewWindow::show(path); };
            return new EditorPane(window, store, code);
        };
        hooks.newSessionSheet = [store](WindowModel* window, QWidget* parent) -> QWidget* {
            return new NewSessionSheet(*store, window, parent);
        };
        // The hook gets a plain QWidget; one that is not an EditorPane, null included, is passed
        // over.
        hooks.editorFolder = [](QWidget* editor, const std::optional<QString>& cwd) {
            if (auto* pane = qobject_cast<EditorPane*>(editor))
                pane->setSelectionCwd(cwd);
        };
        hooks.editorTerminalActive = [](QWidget* editor, bool active) {
            if (auto* pane = qobject_cast<EditorPane*>(editor))
                pane->setTerminalActive(active);
        };
        return new ContentView(*m_store, model, hooks);
    };
    // An id with no view here gives nullptr, and Scenes::makeSingle() then puts a PlaceholderView
    // in the window.
    m_scenes->sceneContent = [this, scenes](const QString& id) -> QWidget* {
        if (id == u"settings"_s)
            return new SettingsView(*m_store, AppUpdater::shared());
        if (id == u"about"_s)
            return new AboutUsView([scenes] { scenes->open(u"feedback"_s); });
        if (id == u"feedback"_s)
            return new FeedbackView;
        if (id == u"devtools"_s)
            return new DevToolsView;
        return nullptr;
    };
    followUpdates(AppUpdater::shared());

    MenuBarContent::Context tray;
    tray.store = m_store.get();
    tray.scenes = m_scenes.get();
    tray.updater = &AppUpdater::shared();
    tray.quit = &QuorvantelApp::quit;
    tray.showVault = [] { VaultWindow::show(); };
    // The maker is stored rather than run, so makeTray() decides when the icon appears, and
    // clearing the maker stops any later creation.
    m_makeTray = [this, tray] {
        return std::make_unique<TrayIcon>(
            *m_scenes, [tray](QMenu* menu) { MenuBarContent::fill(menu, tray); }, &QuorvantelApp::quit, this);
    };
    // Its menu's icons are the icon theme's first lookup: not on the way to
    // the window and its list.
    const auto later = [this] { QTimer::singleShot(0, this, &QuorvantelApp::makeTray); };
    // If the list is already in, its signal may have come and gone, and waiting for it could leave
    // the program without a tray. Either way makeTray() runs from a zero timer and does nothing if
    // tray() has made the icon meanwhile.
    if (m_store->listSettled())
        later();
    else
        connect(m_store.get(), &Store::listSettledChanged, this, later, Qt::SingleShotConnection);
    installPlatform();
    // A file path clicked in a terminal shows in the preview window (a
    // folder is revealed); nothing clicked there is ever run.
    TerminalView::setFileOpener([](const QUrl& url) { FilePreviewWindow::show(url); });
    // Once the event loop runs, the application has finished starting.
    // Agents' requests are answered through the approval window and the
    // fingerprint; installed before the agent socket opens.
    AgentAccess::install(VaultAgentServer::shared());
    QTimer::singleShot(0, this, [] { AgentSocketLifetime::atStart(); });

    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        AgentSocketLifetime::atQuit();
        // Windows go before the store they show; the store asks nothing of
        // them afterwards.
        m_store->platform() = StorePlatform{};
        // Without its maker, a queued makeTray() can no longer build an icon on scenes that are
        // being destroyed.
        m_makeTray = nullptr;
        // The tray was given a reference to the scenes, so it goes before them.
        m_tray.reset();
        m_scenes.reset();
    });
}

TrayIcon& QuorvantelApp::tray()
{
    makeTray();
    return *m_tray;
}

void QuorvantelApp::makeTray()
{
    if (!m_tray && m_makeTray)
        m_tray = m_makeTray();
}

// Repeats the teardown of aboutToQuit for a run that never reached it; otherwise the tray and
// scenes resets meet null pointers and do nothing. g_app is cleared only if it is this object, so
// a newer instance would keep its place.
QuorvantelApp::~QuorvantelApp()
{
    if (g_app == this)
        g_app = nullptr;
    m_store->platform() = StorePlatform{};
    m_tray.reset();
    m_scenes.reset();
    m_store.reset();
}

void QuorvantelApp::followUpdates(AppUpdater& updater)
{
    connect(&updater, &AppUpdater::checkFinished, this, [this](const UpdateCheckResult& result) {
        if (result.userInitiated) {
            // With no active window, as can happen when the check is started from the tray, the
            // main window becomes the dialog's parent.
            QWidget* parent = QApplication::activeWindow();
            UpdateResultDialog::show(parent ? parent : m_scenes->mainWindow(), result);
        } else if (result.outcome == UpdateCheckResult::Outcome::available) {
            m_store->postNotice(result.message);
        }
    });
}

// Static, so the menus and the tray can hold it as a plain function; with no application object it
// ends the loop without asking.
void QuorvantelApp::quit()
{
    if (g_app)
        g_app->askToQuit();
    else
        QuitSignals::quitNow();
}

int QuorvantelApp::runningAiSessions() const
{
    int count = 0;
    for (const WindowModel* model : m_store->windows())
        count += WindowBinding::busyTerminals(*model);
    return count;
}

QString QuorvantelApp::quitMessage()
{
    return tr_("¿Salir de %1?").arg(tr_("Quorvantel AI Pro"));
}

QString QuorvantelApp::quitInformative(int count)
{
    return tr_("Hay %1 sesión(es) de IA abiertas. Se detendrán; las conversaciones guardadas se pueden reanudar "
               "después.")
        .arg(count);
}

// The order matters: askToQuit() takes answer 0, the first button, as consent.
QStringList QuorvantelApp::quitButtons()
{
    return {tr_("Salir"), tr_("Cancelar")};
}

// Leaves at once when no AI session is running or the platform offers no ask. Otherwise the answer
// comes through the callback, so this call may return before it is known. While a question is
// open, further requests are ignored and do not stack a second one.
void QuorvantelApp::askToQuit()
{
    if (m_askingToQuit)
        return;
    const int count = runningAiSessions();
    if (count == 0 || !m_store->platform().ask) {
        m_leave();
        return;
    }
    // Set before the call, because ask may answer before it returns; set afterwards, the flag
    // would then stay true and block later quits.
    m_askingToQuit = true;
    QPointer<QuorvantelApp> self(this);
    m_store->platform().ask(quitMessage(), quitInformative(count), quitButtons(), [self](int answer) {
        if (!self)
            return;
        // Cleared for either answer, so after "Cancelar" a later quit asks again.
        self->m_askingToQuit = false;
        if (answer == 0)
            self->m_leave();
    });
}

// Opens the main window even when the list is empty, and before the addresses, so it is there when
// the store is asked for a new session.
void QuorvantelApp::handle(const QStringList& addresses, const QString& token)
{
    QWidget* main = m_scenes->open(u"main"_s);
    Scenes::bringForward(main, token);
    // One hand-over opens at most a few sheets' worth of addresses; a start
    // with hundreds of them, or a message of thousands, opens no more.
    if (addresses.size() > maxHandedAddresses)
        qCWarning(lcStore) << "a hand-over brought" << addresses.size() << "addresses; only the first"
                           << maxHandedAddresses << "are taken";
    for (const QString& a : addresses.mid(0, maxHandedAddresses)) {
        // Strict parsing makes a malformed address invalid instead of having Qt repair it.
        const QUrl url(a, QUrl::StrictMode);
        // Only the main window's handler receives addresses; the store
        // ignores any that is not a valid new-session address.
        if (url.isValid() && url.scheme() == u"quorvantel"_s)
            m_store->openNewSession(url);
    }
}

// The lambda finds the window that shows a model. It holds a bare pointer that does not turn null
// when the scenes go, so a teardown must empty the store's platform before it resets them.
void QuorvantelApp::installPlatform()
{
    Scenes* scenes = m_scenes.get();
    DesktopPlatform::install(*m_store, [scenes](const WindowModel* model) -> QWidget* {
        return scenes ? scenes->windowOf(model) : nullptr;
    });
}
