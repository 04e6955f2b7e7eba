// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TerminalRegistry.h"

#include <QFileInfo>

#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "store/Notices.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "usage/ClaudeLimits.h"
#include "window/WindowModel.h"
#include "window/WindowRules.h"

// Keeps the map from session id to terminal in step with the tabs in the windows' workspaces. A
// terminal is adopted, started and put in a workspace; only hold enters it in the map, so free
// terminals never appear there. Closing, restarting and replacing share one path: replaceHeld
// updates the map and signals outside holders, the workspace follows, and terminalsChanged goes
// out last, when both agree. The active window stays unset until active() is first asked and falls
// back to the main one.
TerminalRegistry::TerminalRegistry(Notices& notices, QObject* parent) : QObject(parent), m_notices(notices)
{
    // The main window is registered like every other.
    m_mainWindow = new WindowModel(1, QUuid::createUuid(), parent);
    registerWindow(m_mainWindow);
}

// ---- windows ----

WindowModel* TerminalRegistry::active()
{
    if (!m_active)
        m_active = m_mainWindow;
    return m_active;
}

void TerminalRegistry::setActive(WindowModel* model)
{
    if (!model || m_active == model)
        return;
    m_active = model;
    Q_EMIT activeChanged();
}

void TerminalRegistry::registerWindow(WindowModel* model)
{
    model->setParent(parent());
    m_windows << model;
}

WindowModel* TerminalRegistry::openNewWindow(int screens, int openWindows)
{
    // No reported screen still counts as one. With two screens, a second window is allowed while
    // one is open, and a third is refused.
    const int limit = std::max(screens, 1);
    if (openWindows >= limit) {
        m_notices.postWarning(
            tr_("Solo puedes abrir tantas ventanas como pantallas tienes conectadas (%1). Cada ventana "
                "permite hasta 4 terminales.")
                .arg(limit));
        return nullptr;
    }
    QList<int> used;
    for (const WindowModel* w : std::as_const(m_windows))
        used << w->number();
    auto* model = new WindowModel(WindowRules::nextNumber(used), QUuid::createUuid(), parent());
    registerWindow(model);
    return model;
}

WindowModel* TerminalRegistry::owner(const TerminalSession* terminal) const
{
    // Compares addresses only and never looks into the terminal, so a terminal no window shows
    // simply gives null.
    for (WindowModel* w : m_windows) {
        for (const TerminalSession* t : w->workspace()->tabs()) {
            if (t == terminal)
                return w;
        }
    }
    return nullptr;
}

WindowModel* TerminalRegistry::window(const QUuid& id) const
{
    for (WindowModel* w : m_windows) {
        if (w->id() == id)
            return w;
    }
    return nullptr;
}

void TerminalRegistry::closeWindow(WindowModel* model)
{
    // The main window's model lives as long as the store; closing its
    // platform window leaves its terminals running.
    if (!model || model == m_mainWindow)
        return;
    // A copy, because close() takes each terminal out of the workspace while this loop runs. The
    // model must still be registered here: owner() would otherwise miss it, and the removal would
    // go to the active window's workspace.
    const QList<TerminalSession*> tabs = model->workspace()->tabs();
    for (TerminalSession* t : tabs)
        close(t);
    m_windows.removeAll(model);
    const bool wasActive = m_active == model;
    // Moved before windowClosed is sent, so its receivers already find the main window active.
    if (wasActive)
        m_active = m_mainWindow;
    Q_EMIT windowClosed(model);
    if (wasActive)
        Q_EMIT activeChanged();
    // Deleted later, so the pointer just sent with windowClosed stays valid while directly
    // connected slots run.
    model->deleteLater();
}

// ---- terminals ----

bool TerminalRegistry::terminalRunning(const QString& sessionId) const
{
    const TerminalSession* t = m_terminals.value(sessionId);
    return t && t->running();
}

bool TerminalRegistry::canOpenTerminal()
{
    // Counts the tabs of the active window, not the map: with three there is room, with four there
    // is none.
    if (active()->workspace()->tabs().size() < 4)
        return true;
    m_notices.postWarning(tr_("Solo se permiten 4 terminales abiertas a la vez en cada ventana. Cierra una o abre "
                              "otra ventana en otra pantalla."));
    return false;
}

void TerminalRegistry::adopt(TerminalSession* terminal)
{
    if (!terminal)
        return;
    if (!terminal->parent())
        terminal->setParent(parent());
    // Every terminal the store opens is one the user asked for (a new
    // session or terminal, a resume, a restart): it takes the keyboard once
    // it shows.
    terminal->askForKeyboard();
    // Whoever deletes a terminal, no holder keeps it.
    connect(terminal, &QObject::destroyed, this, &TerminalRegistry::forgetTerminal, Qt::UniqueConnection);
}

void TerminalRegistry::hold(const QString& sessionId, TerminalSession* terminal)
{
    m_terminals.insert(sessionId, terminal);
    Q_EMIT terminalsChanged();
}

void TerminalRegistry::setTerminal(const QString& sessionId, TerminalSession* terminal)
{
    adopt(terminal);
    hold(sessionId, terminal);
}

// Runs while the terminal is being destroyed, so only its address may be used. After close() the
// map entry is already gone, and terminalsChanged is not sent twice.
void TerminalRegistry::forgetTerminal(QObject* terminal)
{
    if (replaceHeld(terminal, nullptr))
        Q_EMIT terminalsChanged();
}

bool TerminalRegistry::replaceHeld(const QObject* old, TerminalSession* now)
{
    bool mapChanged = false;
    // Walks the whole map, since one terminal may stand under several ids. erase() returns the
    // next entry, so the iterator moves on only in the other branches.
    for (auto it = m_terminals.begin(); it != m_terminals.end();) {
        if (static_cast<QObject*>(it.value()) != old) {
            ++it;
            continue;
        }
        mapChanged = true;
        if (now) {
            it.value() = now;
            ++it;
        } else {
            it = m_terminals.erase(it);
        }
    }
    // Sent even when the map did not change: outside holders may have a terminal that was never in
    // it.
    Q_EMIT heldReplaced(old, now);
    return mapChanged;
}

void TerminalRegistry::close(TerminalSession* terminal)
{
    if (!terminal)
        return;
    terminal->stop();
    const bool changedMap = replaceHeld(terminal, nullptr);
    WindowModel* w = owner(terminal);
    (w ? w : active())->workspace()->remove(terminal);
    if (changedMap)
        Q_EMIT terminalsChanged();
    // Held by nobody now; a second window that also showed it lets go of it
    // when it is destroyed.
    terminal->deleteLater();
}

void TerminalRegistry::newTerminal(TerminalKind kind, const QString& folder)
{
    if (!canOpenTerminal())
        return;
    const QString directory = QFileInfo(folder).isDir() ? folder : Paths::home();
    // Never passed to hold(), so this id does not enter the map and several free terminals can
    // share it.
    auto* terminal = new TerminalSession(QStringLiteral("tab"), parent());
    adopt(terminal);
    terminal->start(directory, terminalKindCommand(kind),
                    ClaudeLimits::commandFor(directory, terminalKindCommand(kind)));
    active()->workspace()->add(terminal);
}

void TerminalRegistry::restart(TerminalSession* old)
{
    if (!old)
        return;
    // No check for room: the new terminal takes the old one's tab, so a window with four stays at
    // four.
    auto* now = new TerminalSession(old->sessionId(), parent());
    adopt(now);
    now->setName(old->name());
    now->start(old->folder(), old->command(), ClaudeLimits::commandFor(old->folder(), old->command()));
    const bool changedMap = replaceHeld(old, now);
    old->stop();
    WindowModel* w = owner(old);
    (w ? w : active())->workspace()->replace(old, now);
    if (changedMap)
        Q_EMIT terminalsChanged();
    old->deleteLater();
}

// `now` is neither adopted nor started here; that is the caller's part. `old` must not be null.
void TerminalRegistry::replace(TerminalSession* old, TerminalSession* now)
{
    WindowModel* w = owner(old);
    const bool mapChanged = replaceHeld(old, now);
    old->stop();
    (w ? w : active())->workspace()->replace(old, now);
    if (mapChanged)
        Q_EMIT terminalsChanged();
    // Stopped and out of its window: nothing is left to show it.
    if (old->parent() == parent())
        old->deleteLater();
}
