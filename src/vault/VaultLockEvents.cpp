// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultLockEvents.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUuid>

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QString connectToBus(const QString& address, const char* role)
{
    if (address.isEmpty())
        return {};
    const QString name = QStringLiteral("quorvantel-vault-%1-%2")
                             .arg(QLatin1String(role), QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return {};
    }
    return name;
}

} // namespace

VaultLockEvents::VaultLockEvents(const QString& systemAddress, const QString& sessionAddress, const QString& sessionId,
                                 QObject* parent)
    : QObject(parent), m_systemName(connectToBus(systemAddress, "system")),
      m_sessionName(connectToBus(sessionAddress, "session"))
{
    if (!m_systemName.isEmpty()) {
        QDBusConnection bus(m_systemName);
        bus.connect(QString(), kLogin1Path, kManager, QStringLiteral("PrepareForSleep"), this,
                    SLOT(onPrepareForSleep(bool)));
        if (!sessionId.isEmpty()) {
            watchSession(sessionPath(sessionId));
        } else {
            QDBusMessage call =
                QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kManager, QStringLiteral("GetSessionByPID"));
            call << quint32(::getpid());
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isValid())
                    watchSession(reply.value().path());
                w->deleteLater();
            });
        }
    }
    if (!m_sessionName.isEmpty()) {
        QDBusConnection bus(m_sessionName);
        bus.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                    QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                    SLOT(onScreenSaverActive(bool)));
        bus.connect(QString(), QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
                    QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActive(bool)));
    }
}

VaultLockEvents::~VaultLockEvents()
{
    if (!m_systemName.isEmpty())
        QDBusConnection::disconnectFromBus(m_systemName);
    if (!m_sessionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_sessionName);
}

VaultLockEvents* VaultLockEvents::forThisSession(QObject* parent)
{
    // The standard addresses: DBUS_SESSION_BUS_ADDRESS for the session bus,
    // DBUS_SYSTEM_BUS_ADDRESS or the well-known socket for the system bus.
    QString system = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (system.isEmpty())
        system = QStringLiteral("unix:path=/run/dbus/system_bus_socket");
    return new VaultLockEvents(system, qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                               qEnvironmentVariable("XDG_SESSION_ID"), parent);
}

QString VaultLockEvents::sessionPath(const QString& sessionId)
{
    // logind escapes every byte that is not an ASCII letter or digit, and a
    // leading digit, as "_" and two lower-case hex digits.
    QString label;
    const QByteArray bytes = sessionId.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || (digit && i > 0))
            label += QLatin1Char(c);
        else
            label += QStringLiteral("_%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    }
    if (label.isEmpty())
        label = QStringLiteral("_");
    return kLogin1Path + QLatin1String("/session/") + label;
}

void VaultLockEvents::watchSession(const QString& path)
{
    if (m_systemName.isEmpty() || path.isEmpty())
        return;
    QDBusConnection bus(m_systemName);
    bus.connect(QString(), path, kSession, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
    bus.connect(QString(), path, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(onSessionProperties(QString, QVariantMap, QStringList)));
}

void VaultLockEvents::onPrepareForSleep(bool starting)
{
    if (starting)
        Q_EMIT lockRequested();
}

void VaultLockEvents::onSessionLock()
{
    Q_EMIT lockRequested();
}

void VaultLockEvents::onSessionProperties(const QString& interface, const QVariantMap& changed,
                                          const QStringList& invalidated)
{
    if (interface != kSession)
        return;
    const auto active = changed.constFind(QStringLiteral("Active"));
    // An invalidated Active may mean either; locking is the safe reading.
    if ((active != changed.constEnd() && !active->toBool()) || invalidated.contains(QStringLiteral("Active")))
        Q_EMIT lockRequested();
}

void VaultLockEvents::onScreenSaverActive(bool active)
{
    if (active)
        Q_EMIT lockRequested();
}
