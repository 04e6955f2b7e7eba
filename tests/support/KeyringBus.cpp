// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyringBus.h"

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "Sandbox.h"

namespace {

bool waitUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A daemon's process object. It is never destroyed: the daemon is ended by
// its pid when the process exits, after Qt's objects are gone.
QProcess* daemonProcess()
{
    auto* p = new QProcess;
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return p;
}

} // namespace

const KeyringBus& KeyringBus::shared()
{
    static KeyringBus bus;
    return bus;
}

KeyringBus::KeyringBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty() || keyring.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon or gnome-keyring-daemon not available");
        return;
    }
    const Sandbox& sandbox = Sandbox::current();
    QDir().mkpath(sandbox.runtime());
    const QString socket = sandbox.root() + QLatin1String("/keyring-bus");
    const QString address = QLatin1String("unix:path=") + socket;

    // Both daemons are children that end with this process, also when it
    // is killed; their output goes nowhere, so whoever reads the test's
    // output is not kept waiting by them.
    auto* bus = daemonProcess();
    bus->setProgram(daemon);
    bus->setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QLatin1String("--address=") + address});
    bus->start();
    if (!bus->waitForStarted(10000) || !waitUntil([&] { return QFileInfo::exists(socket); }, 10000)) {
        m_why = QStringLiteral("the private bus did not start");
        return;
    }

    // The login keyring is made (or opened) with this password, read from
    // standard input.
    const QString password = sandbox.root() + QLatin1String("/keyring-password");
    writeFile(password, "contraseña de prueba");
    m_busPid = bus->processId();
    auto* secrets = daemonProcess();
    secrets->setProgram(keyring);
    secrets->setArguments(
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    QStringList env = sandbox.environment();
    env.append(QLatin1String("DBUS_SESSION_BUS_ADDRESS=") + address);
    secrets->setEnvironment(env);
    secrets->setStandardInputFile(password);
    secrets->start();
    if (!secrets->waitForStarted(10000)) {
        m_why = QStringLiteral("gnome-keyring-daemon did not start");
        return;
    }
    const bool up = waitUntil(
        [&] {
            QDBusConnection probe = QDBusConnection::connectToBus(address, QStringLiteral("keyring-probe"));
            const bool there =
                probe.isConnected()
                && probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
            QDBusConnection::disconnectFromBus(QStringLiteral("keyring-probe"));
            return there;
        },
        15000);
    m_keyringPid = secrets->processId();
    if (!up) {
        m_why = QStringLiteral("the keyring did not appear on the bus");
        return;
    }

    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    // The bus goes away when the process ends; GLib's shared connection
    // must not take the process down with it then.
    if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(session, FALSE);
        g_object_unref(session);
    }
    m_address = address;
}

KeyringBus::~KeyringBus()
{
    if (m_keyringPid > 0)
        ::kill(pid_t(m_keyringPid), SIGTERM);
    if (m_busPid > 0)
        ::kill(pid_t(m_busPid), SIGTERM);
}
