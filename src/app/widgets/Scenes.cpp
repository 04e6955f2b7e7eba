// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/Scenes.h"
#include "mainwindow/widgets/DesktopPlatform.h"

#include <QGuiApplication>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLayout>
#include <QVBoxLayout>

#include "store/Store.h"
#include "app/widgets/PlaceholderView.h"
#include "mainwindow/widgets/RootView.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "base/L10n.h"
#include "ui/widgets/CloseKeys.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

// Makes, finds and raises the program's windows. open() is the way in: the main window and the
// single ones are made on first use, while an extra one needs a model the store knows under its
// UUID. The content, menus and sceneContent callbacks must be set before the first open(), as they
// are read while a window is built and not applied to it later. When the store drops a model, its
// window is closed as well.
Scenes::Scenes(Store& store, QObject* parent) : QObject(parent), m_store(store)
{
    // A model unregistered by the store takes its window along.
    connect(&m_store, &Store::windowClosed, this, [this](WindowModel* model) {
        if (SessionWindow* w = windowOf(model))
            w->closeUnregistered();
    });
}

Scenes::~Scenes()
{
    for (const auto& w : std::as_const(m_extra))
        delete w.data();
    for (const auto& w : std::as_const(m_single))
        delete w.data();
    delete m_main.data();
}

QString Scenes::title(const QString& id)
{
    if (id == u"devtools"_s)
        return tr_("Herramientas para desarrolladores");
    if (id == u"about"_s)
        return tr_("Sobre nosotros");
    if (id == u"feedback"_s)
        return tr_("Enviar comentarios");
    if (id == u"settings"_s)
        return tr_("Ajustes");
    return tr_("Quorvantel AI Pro");
}

// The token must be in place before the raise that may use it.
void Scenes::bringForward(QWidget* w, const QString& token)
{
    DesktopPlatform::rememberActivationToken(token);
    DesktopPlatform::raise(w);
}

// Gives nullptr for a model without a window; null entries of deleted windows are skipped.
SessionWindow* Scenes::windowOf(const WindowModel* model) const
{
    if (m_main && m_main->model() == model)
        return m_main;
    for (const auto& w : m_extra)
        if (w && w->model() == model)
            return w;
    return nullptr;
}

// Looks up without making: value() adds no entry, and an unknown id or a window that is gone gives
// nullptr.
QWidget* Scenes::find(const QString& id, const QUuid& uuid) const
{
    if (id == u"main"_s)
        return m_main;
    if (id == u"extra"_s)
        return m_extra.value(uuid);
    return m_single.value(id);
}

// Each window gets its own action, as a Qt::WindowShortcut works only while the window it was
// added to is active.
void Scenes::addCommonShortcuts(QWidget* window)
{
    auto* devtools = new QAction(title(u"devtools"_s), window);
    devtools->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    devtools->setShortcutContext(Qt::WindowShortcut);
    connect(devtools, &QAction::triggered, this, [this] { open(u"devtools"_s); });
    window->addAction(devtools);
}

SessionWindow* Scenes::makeSessionWindow(WindowModel* model)
{
    auto* w = new SessionWindow(m_store, model);
    if (content)
        if (QWidget* c = content(model))
            w->root()->setContent(c);
    if (menus)
        menus(w);
    addCommonShortcuts(w);
    // Emitted after the content and menus are in, so a listener meets the finished window.
    Q_EMIT windowCreated(w, model == m_store.mainWindow() ? u"main"_s : u"extra"_s);
    return w;
}

QWidget* Scenes::makeSingle(const QString& id)
{
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title(id));
    w->setAccessibleName(title(id));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* inner = sceneContent ? sceneContent(id) : nullptr;
    if (!inner) {
        const QSize size = id == u"devtools"_s   ? QSize(900, 600)
                           : id == u"settings"_s ? QSize(620, 460)
                           : id == u"about"_s    ? QSize(420, 300)
                                                 : QSize(460, 380);
        // The fallback size reaches resize() below through the placeholder's sizeHint().
        inner = new PlaceholderView(size);
    }
    layout->addWidget(inner);
    // About and feedback are exactly as large as what they show.
    if (id == u"about"_s || id == u"feedback"_s)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    else
        w->resize(inner->sizeHint());
    addCommonShortcuts(w);
    CloseKeys::install(w);
    Q_EMIT windowCreated(w, id);
    return w;
}

// Hidden windows are left out: with the main window hidden and one extra on screen the count is 1.
int Scenes::openWindowCount() const
{
    int count = 0;
    auto counts = [](const QWidget* w) { return w && (w->isVisible() || w->isMinimized()); };
    if (counts(m_main))
        ++count;
    for (const auto& w : m_extra)
        if (counts(w))
            ++count;
    return count;
}

SessionWindow* Scenes::openNewWindow()
{
    const int screens = int(QGuiApplication::screens().size());
    // The store is told the number of screens and of open windows and may refuse with a null
    // model; then no window is made.
    WindowModel* model = m_store.openNewWindow(screens, openWindowCount());
    if (!model)
        return nullptr;
    return qobject_cast<SessionWindow*>(open(u"extra"_s, model->id()));
}

QWidget* Scenes::open(const QString& id, const QVariant& value)
{
    if (id == u"main"_s) {
        if (!m_main)
            m_main = makeSessionWindow(m_store.mainWindow());
        bringForward(m_main);
        return m_main;
    }
    if (id == u"extra"_s) {
        // Without a value a fresh UUID is used, which matches no window or model, so open("extra")
        // alone ends in nullptr.
        const QUuid uuid = value.isValid() ? value.toUuid() : QUuid::createUuid();
        if (SessionWindow* w = m_extra.value(uuid)) {
            bringForward(w);
            return w;
        }
        WindowModel* model = uuid.isNull() ? nullptr : m_store.window(uuid);
        if (!model || model == m_store.mainWindow()) {
            // No registered model has that UUID: its window closes itself
            // before it is ever shown, so none is made.
            return nullptr;
        }
        SessionWindow* w = makeSessionWindow(model);
        m_extra.insert(uuid, w);
        connect(w, &QObject::destroyed, this, [this, uuid] { m_extra.remove(uuid); });
        bringForward(w);
        return w;
    }
    // Checked before m_single[id] below, which would add an entry for an unknown name.
    if (id != u"devtools"_s && id != u"about"_s && id != u"feedback"_s && id != u"settings"_s)
        return nullptr;
    // A single window deletes itself on close, which leaves a null pointer here, and the next
    // open() makes a new one.
    QPointer<QWidget>& slot = m_single[id];
    if (!slot)
        slot = makeSingle(id);
    bringForward(slot);
    return slot;
}
