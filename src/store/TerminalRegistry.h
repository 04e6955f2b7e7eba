// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include "store/TerminalKind.h"

class Notices;
class TerminalSession;
class WindowModel;

// The windows and the terminals the store holds: the window models in the
// order they were registered, the active one, and the terminal each listed
// session runs in. Terminals live in the windows' workspaces; this registry
// keeps them in step with every holder and lets them go once nothing shows
// them. The terminals and windows it takes belong to its parent (the store).
// GUI thread.
class TerminalRegistry final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminalRegistry)

public:
    TerminalRegistry(Notices& notices, QObject* parent);

    // ---- windows ----
    // The main window's model: number 1, never replaced or removed.
    WindowModel* mainWindow() const { return m_mainWindow; }
    // The window the user worked in last; the main window until another
    // one is made active.
    WindowModel* active();
    void setActive(WindowModel* model);
    const QList<WindowModel*>& windows() const { return m_windows; }
    // Appends the model; the registry's parent takes it.
    void registerWindow(WindowModel* model);
    // A new extra window's model, numbered with the smallest free number and
    // registered; refused with the warning notice (null) when `openWindows`
    // reaches the number of screens (at least 1).
    WindowModel* openNewWindow(int screens, int openWindows);
    // The first registered window whose workspace holds this very terminal.
    WindowModel* owner(const TerminalSession* terminal) const;
    WindowModel* window(const QUuid& id) const;
    // Closes every terminal of the window, unregisters it and hands the
    // active role back to the main window.
    void closeWindow(WindowModel* model);

    // ---- terminals ----
    const QHash<QString, TerminalSession*>& terminals() const { return m_terminals; }
    bool hasTerminal(const QString& sessionId) const { return m_terminals.contains(sessionId); }
    bool terminalRunning(const QString& sessionId) const;
    // Whether the active window has room for another terminal (at most
    // four); otherwise the warning notice says so.
    bool canOpenTerminal();
    // Takes a terminal the store opens: owned, forgotten by every holder
    // when deleted, and given the keyboard once it shows.
    void adopt(TerminalSession* terminal);
    // Keeps `terminal` (adopted) as the terminal of a listed session.
    void hold(const QString& sessionId, TerminalSession* terminal);
    // adopt, then hold.
    void setTerminal(const QString& sessionId, TerminalSession* terminal);
    // Puts `now` wherever `old` is held (the map here and, through
    // heldReplaced, the store's other holders), or takes `old` out when
    // `now` is null. Whether the map changed.
    bool replaceHeld(const QObject* old, TerminalSession* now);
    // Stops the terminal and takes it out of every holder.
    void close(TerminalSession* terminal);
    // A free terminal in the active window, in `folder` when that is a
    // folder, else in the home folder.
    void newTerminal(TerminalKind kind, const QString& folder);
    // Replaces the terminal by a fresh one with the same session id, name,
    // folder and command, in every holder, in the same tab and pane.
    void restart(TerminalSession* terminal);
    // Puts `now` where `old` was (its window, tab and pane, and every
    // holder), stops `old` and lets it go when the registry's parent owns it.
    void replace(TerminalSession* old, TerminalSession* now);

Q_SIGNALS:
    void terminalsChanged();
    void activeChanged();
    // A window model was unregistered: its platform window is to close.
    void windowClosed(WindowModel* model);
    // Sent inside replaceHeld, for the holders outside the registry.
    void heldReplaced(const QObject* old, TerminalSession* now);

private:
    void forgetTerminal(QObject* terminal);

    Notices& m_notices;
    QHash<QString, TerminalSession*> m_terminals;
    WindowModel* m_mainWindow = nullptr;
    WindowModel* m_active = nullptr;
    QList<WindowModel*> m_windows;
};
