// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The desktop events after which an open vault must be locked, as the
// system reports them on D-Bus:
//  - the machine is about to sleep (logind's PrepareForSleep on the system bus);
//  - the login session is locked (logind's Lock of this session) or stops
//    being the active one (its Active property turns false: a switch to
//    another user);
//  - the screen saver or screen lock starts (ActiveChanged of
//    org.freedesktop.ScreenSaver or org.gnome.ScreenSaver on the session bus).
// Display sleep has no desktop-independent signal and is not watched. A bus
// that cannot be reached is skipped; nothing fails.
class VaultLockEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VaultLockEvents)

public:
    // Listens on the buses at these addresses (empty: skip that bus). The
    // login session is the one named `sessionId` (XDG_SESSION_ID); when it
    // is empty the session of this process is asked of logind.
    VaultLockEvents(const QString& systemBusAddress, const QString& sessionBusAddress, const QString& sessionId,
                    QObject* parent = nullptr);
    ~VaultLockEvents() override;

    // This desktop session's buses and login session.
    static VaultLockEvents* forThisSession(QObject* parent);

    // logind's object path of a session id ("2" -> ".../session/_32").
    static QString sessionPath(const QString& sessionId);

    // The buses actually listened on.
    bool listeningOnSystemBus() const { return !m_systemName.isEmpty(); }
    bool listeningOnSessionBus() const { return !m_sessionName.isEmpty(); }

Q_SIGNALS:
    void lockRequested();

private Q_SLOTS:
    void onPrepareForSleep(bool starting);
    void onSessionLock();
    void onSessionProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onScreenSaverActive(bool active);

private:
    void watchSession(const QString& path);

    QString m_systemName; // our connection names, empty when not connected
    QString m_sessionName;
};
