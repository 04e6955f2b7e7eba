// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One windowed instance per support folder. The first start takes an
// exclusive lock on "instancia.lock" in the (0700) support folder and listens
// on "instancia.sock" beside it; holding the lock proves any socket file
// found there is left over from a crashed instance, so it is replaced, never
// trusted. A later start over the same folder finds the lock taken, connects,
// hands over its addresses (none means "show the main window") and its
// activation token, and exits. The lock is the kernel's (flock), so it goes
// with the process however that ends, and two simultaneous starts cannot
// both become the first.
//
// The listener accepts only peers of the same user (SO_PEERCRED) and reads
// one bounded message from each.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role {
        First,      // this process holds the lock and listens
        HandedOver, // another instance took the message
        Failed,     // the lock is held but nobody answered
    };

    // Largest message accepted, in bytes.
    static constexpr qsizetype maxMessageBytes = 64 * 1024;

    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands `addresses` and `token` to the
    // instance that holds it (waiting up to `waitMs` for it to answer).
    Role start(const QStringList& addresses, const QString& token, int waitMs = 3000);

    // The steps of start(), for a program that takes the lock before it
    // has made its GUI application object: whether this process now holds
    // the lock (false with error() set when the lock file cannot be
    // opened); listening (needs the application object); handing over.
    bool takeLock();
    bool listen();
    Role handOver(const QStringList& addresses, const QString& token, int waitMs = 3000);

    QString lockPath() const;
    QString socketPath() const;
    // Why start() failed, for the user.
    QString error() const { return m_error; }

    // The activation token of the desktop that started this process
    // (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on X11).
    static QString environmentToken();

Q_SIGNALS:
    // A later start handed these over; empty addresses: show the main window.
    void received(const QStringList& addresses, const QString& token);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString m_folder;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    QString m_error;
};
