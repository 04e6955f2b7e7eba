// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (the end of the desktop session) quit the
// program the way "Salir" does, through the event loop, so every quit
// handler runs. The handler only writes a byte to a pipe; the event loop
// reads it.
class QuitSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitSignals)

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Ends the event loop now, whatever the windows say: the quit handlers
    // (aboutToQuit: the vault locks and takes its copy off the clipboard,
    // the store stops its terminals) run as the loop returns. Not
    // QCoreApplication::quit(), which first asks every window to close and
    // gives up when one refuses, as the main window does (it only hides, so
    // the tray can bring it back): with another window still shown, such as
    // the vault's, the program would stay.
    static void quitNow();

private:
    QSocketNotifier* m_notifier = nullptr;
};
