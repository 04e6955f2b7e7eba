// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

class AppUpdater;
class Scenes;
class Store;
class TrayIcon;

// The windowed application: the one Store (made after the application
// object), the appearance applied before the first window, the scenes, the
// tray icon and the menus, and the desktop services the store uses
// (questions and panels through the Prompter, the clipboard, the browser,
// the file manager, raising windows).
//
// Addresses handed to the program (on its command line, or by a later start
// through the single-instance socket) go to Store::openNewSession only;
// none means "show the main window".
class QuorvantelApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuorvantelApp)

public:
    explicit QuorvantelApp(QObject* parent = nullptr);
    ~QuorvantelApp() override;

    Store& store() const { return *m_store; }
    Scenes& scenes() const { return *m_scenes; }
    // The tray icon is made once the store's first list is in and shown
    // (Store::listSettled), in a turn of its own, so the window and its list
    // come first; asked for before that, it is made at once.
    TrayIcon& tray();

    // Shows the main window, then hands each `quorvantel:` address to the
    // store, at most `maxHandedAddresses` of one hand-over (the rest are
    // dropped with a log line). `token` is the desktop's activation token,
    // used to raise.
    void handle(const QStringList& addresses, const QString& token = {});
    static constexpr qsizetype maxHandedAddresses = 16;

    // The results of `updater`'s checks (the shared one from the start): a
    // check the user asked for answers in a dialog; one the daily schedule
    // ran speaks up, as the store's notice, only when it found a release.
    void followUpdates(AppUpdater& updater);

    // "Salir" (menus, tray, Ctrl+Q): while AI tools run in the embedded
    // terminals it asks first ("¿Salir de Quorvantel AI Pro?"); then the
    // same path as the desktop's quit request, so every quit handler
    // (store, vault, delegate) runs. SIGTERM, SIGHUP and logout quit
    // without asking.
    static void quit();

    // The running AI sessions of every window (as the close guard counts
    // them) and the question's texts.
    int runningAiSessions() const;
    static QString quitMessage();
    static QString quitInformative(int count);
    static QStringList quitButtons();
    // What quitting finally does (QuitSignals::quitNow); tests replace it.
    void setQuitAction(std::function<void()> leave) { m_leave = std::move(leave); }

private:
    void installPlatform();
    void askToQuit();
    void makeTray();

    bool m_askingToQuit = false;
    std::function<void()> m_leave;

    std::unique_ptr<Store> m_store;
    std::unique_ptr<Scenes> m_scenes;
    std::unique_ptr<TrayIcon> m_tray;
    std::function<std::unique_ptr<TrayIcon>()> m_makeTray;
};
