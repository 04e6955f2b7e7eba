// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/widgets/WindowBinding.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include "base/L10n.h"
#include "settings/Settings.h"
#include "store/Store.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {
// Ties a window to its model through an object that the window owns and that a dynamic property
// makes findable. Binding restores or chooses the frame; after that the event filter drives the
// rest. Moves and resizes restart a timer that ends in saving the frame, activation is passed to
// the store, and the close of a registered extra window is turned into closeTapped(), which may
// ask before the store closes it. Once the store has dropped the model, the next close event
// passes through.
const char* const kProperty = "qvWindowBinding";
} // namespace

WindowBinding* WindowBinding::of(const QWidget* window)
{
    // A window that was never bound has no such property, and the invalid variant converts to
    // null.
    return window ? window->property(kProperty).value<WindowBinding*>() : nullptr;
}

WindowBinding* WindowBinding::attach(QWidget* window, WindowModel* model, Store& store)
{
    // A second attach returns the first binding, even if it is given another model.
    if (WindowBinding* b = of(window))
        return b;
    return new WindowBinding(window, model, store);
}

WindowBinding::WindowBinding(QWidget* window, WindowModel* model, Store& store)
    : QObject(window), m_window(window), m_model(model), m_store(&store)
{
    ++m_attachments;
    window->setProperty(kProperty, QVariant::fromValue(this));
    window->installEventFilter(this);
    m_save = new QTimer(this);
    m_save->setSingleShot(true);
    // Each start() begins the 400 ms again, so a long drag writes the settings once it pauses and
    // not at every step.
    m_save->setInterval(400);
    connect(m_save, &QTimer::timeout, this, &WindowBinding::saveFrame);
    if (model->number() >= 2)
        window->setWindowTitle(model->title());
    // Bound before it shows, the window goes where it was last; else an
    // extra window to a free screen and the main window over most of its
    // screen. A window bound once shown keeps the size it was given.
    const bool beforeShow = !window->isVisible();
    // A remembered frame wins over both placements, so it is tried first. m_placed stays false
    // when the main window goes over its own screen.
    if (beforeShow && restoreFrame()) {
        m_placed = true;
    } else if (model->number() >= 2) {
        m_placed = true;
        placeOnFreeScreen();
    } else if (beforeShow) {
        placeOn(window->screen() ? window->screen() : QGuiApplication::primaryScreen());
    }
    // A window that is already active sends no activation change for it, so the store is told
    // here.
    if (window->isActiveWindow())
        store.setActive(model);
}

int WindowBinding::busyTerminals(const WindowModel& model)
{
    int count = 0;
    // A tab counts only while it runs and either has a command or is busy. With one running
    // command, one idle shell and one ended session the count is 1.
    for (const TerminalSession* t : model.workspace()->tabs())
        if (t->running() && (t->command() || t->busy()))
            ++count;
    return count;
}

QString WindowBinding::closeMessage()
{
    return tr_("¿Cerrar esta ventana?");
}

QString WindowBinding::closeInformative(int count)
{
    return tr_("Hay %1 sesión(es) de IA abiertas en ella. Se detendrán; las conversaciones guardadas se pueden "
               "reanudar después.")
        .arg(count);
}

QStringList WindowBinding::closeButtons()
{
    // The order matters: closeTapped() takes answer 0 as the closing button.
    return {tr_("Cerrar ventana"), tr_("Cancelar")};
}

void WindowBinding::closeTapped()
{
    // m_asking keeps a second press from opening another question while one is open. The guarded
    // pointers turn null if the model or the store is destroyed.
    if (!m_model || !m_store || m_asking)
        return;
    const int count = busyTerminals(*m_model);
    if (count == 0) {
        m_store->closeWindow(m_model);
        return;
    }
    // With no way to ask, a window with busy terminals stays open.
    if (!m_store->platform().ask)
        return;
    m_asking = true;
    // The answer may come after the window, and this binding with it, is gone. The guarded pointer
    // lets the callback notice that, and the model and store are checked again for the same
    // reason.
    QPointer<WindowBinding> self(this);
    m_store->platform().ask(closeMessage(), closeInformative(count), closeButtons(), [self](int answer) {
        if (!self)
            return;
        self->m_asking = false;
        if (answer == 0 && self->m_model && self->m_store)
            self->m_store->closeWindow(self->m_model);
    });
}

bool WindowBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // The lookup by id tells whether the model is still registered. Without that test the
        // close made after unregistering would be refused too, and the window could not go.
        if (event->type() == QEvent::Close && m_model && m_store && m_model->number() >= 2
            && m_store->window(m_model->id()) == m_model) {
            // Still registered: the close button was pressed. The store
            // closes the window itself once the model is gone.
            event->ignore();
            closeTapped();
            // The window does not receive the event, so its own closeEvent() does not run for this
            // press.
            return true;
        }
        // This event comes on losing activation as well, hence the isActiveWindow() test. An
        // unregistered model must not become the active one.
        if (event->type() == QEvent::ActivationChange && m_window->isActiveWindow() && m_model && m_store
            && m_store->window(m_model->id()) == m_model)
            m_store->setActive(m_model);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_window->isVisible())
            m_save->start();
        // A hide or close does not wait for the timer: saveFrame() runs now and stops any pending
        // one.
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            saveFrame();
    }
    return QObject::eventFilter(watched, event);
}

void WindowBinding::placeOnFreeScreen()
{
    if (!m_store)
        return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    // The screens of the other open windows (visible or minimised).
    QSet<QScreen*> used;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const WindowBinding* b = of(w);
        // Passes over unbound windows, this one, and those whose model the store no longer holds.
        if (!b || b == this || !b->m_model || m_store->window(b->m_model->id()) != b->m_model)
            continue;
        if (!w->isVisible() && !w->isMinimized())
            continue;
        if (QScreen* s = w->screen())
            used.insert(s);
    }
    // The fallback when every screen is used. With screens A and B and another window on A, the
    // loop picks B; with windows on both, A remains.
    QScreen* chosen = screens.first();
    for (QScreen* s : screens)
        if (!used.contains(s)) {
            chosen = s;
            break;
        }
    placeOn(chosen);
}

void WindowBinding::placeOn(QScreen* chosen)
{
    if (!chosen)
        return;
    // Works within the area left free by panels. For 1920 × 1040 at the origin, dx is 77 and dy is
    // 42, which gives a frame of 1766 × 956 at (77, 42).
    const QRect visible = chosen->availableGeometry();
    const int dx = qRound(visible.width() * 0.04);
    const int dy = qRound(visible.height() * 0.04);
    const QRect frame = visible.adjusted(dx, dy, -dx, -dy);
    if (QGuiApplication::platformName() == u"wayland"_s) {
        // No client places windows there: only the size is taken.
        m_window->resize(frame.size());
        return;
    }
    m_window->setScreen(chosen);
    m_window->setGeometry(frame);
}

bool WindowBinding::restoreFrame()
{
    if (!m_model)
        return false;
    const std::optional<QRect> frame = Settings::shared().windowFrame(m_model->number());
    if (!frame)
        return false;
    // Only a frame that still shows enough of itself on a connected screen
    // (one unplugged since lands nowhere).
    QScreen* on = nullptr;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect seen = s->availableGeometry().intersected(*frame);
        // A frame at x = 1800 on a screen 1920 wide shows only 120 units of width and is refused;
        // at x = 1700 it shows 220 and passes if its height does. The first screen that qualifies
        // is taken.
        if (seen.width() >= 200 && seen.height() >= 120) {
            on = s;
            break;
        }
    }
    if (!on)
        return false;
    // A saved size below the window's minimum is raised to it: 900 × 700 under a minimum of 1000 ×
    // 600 becomes 1000 × 700. The minimum must therefore be set before attaching.
    const QSize size = frame->size().expandedTo(m_window->minimumSize());
    if (QGuiApplication::platformName() == u"wayland"_s) {
        m_window->resize(size);
        return true;
    }
    m_window->setScreen(on);
    m_window->setGeometry(QRect(frame->topLeft(), size));
    return true;
}

void WindowBinding::saveFrame()
{
    m_save->stop();
    // Hidden, minimised and full-screen windows leave the last saved frame as it was.
    if (!m_model || !m_window->isVisible() || m_window->isMinimized() || m_window->isFullScreen())
        return;
    // A maximised window saves the frame it would return to, not the maximised one. An unchanged
    // frame is not written again, while a number with nothing saved counts as changed.
    const QRect frame = m_window->isMaximized() ? m_window->normalGeometry() : m_window->geometry();
    // A failed write is the store's warning notice; the placement is only
    // lost at the next start.
    if (frame.isValid() && Settings::shared().windowFrame(m_model->number()) != frame)
        (void)Settings::shared().setWindowFrame(m_model->number(), frame);
}
