// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

// A private message bus with the real gnome-keyring-daemon on it, unlocked
// with a throw-away password, made the first time a test asks and kept for
// the rest of the test process (libsecret keeps its connection to the
// session bus for the life of the process). The process's session bus
// (DBUS_SESSION_BUS_ADDRESS) points at it from then on, so the desktop's
// own keyring is never touched; the same bus stands in for the system bus
// of the fake fingerprint service. Both daemons end with the process. They
// live in a folder of their own beside the process's sandbox, with a home
// there, so they outlast the fresh home every case gets.
class KeyringBus
{
public:
    static const KeyringBus& shared();

    // Empty when dbus-daemon or gnome-keyring-daemon is missing or did not
    // come up; why() says which.
    QString address() const { return m_address; }
    bool ready() const { return !m_address.isEmpty(); }
    QString why() const { return m_why; }

    ~KeyringBus();

private:
    KeyringBus();

    QTemporaryDir m_dir;
    QString m_address;
    QString m_why;
    qint64 m_busPid = 0;
    qint64 m_keyringPid = 0;
};
