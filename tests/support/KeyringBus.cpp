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

// Beside the sandbox, not in it (it is the temporary folder of the tests).
QString besideTheSandbox()
{
    return QFileInfo(Sandbox::current().root()).absolutePath() + QLatin1String("/qv-keyring-XXXXXX");
}

} // namespace

const KeyringBus& KeyringBus::shared()
{
    static KeyringBus bus;
    // Every case begins with the test main's environment again.
    if (bus.ready())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    return bus;
}

KeyringBus::KeyringBus() : m_dir(besideTheSandbox())
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty() || keyring.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon or gnome-keyring-daemon not available");
        return;
    }
    const QString root = m_dir.path();
    const QString home = root + QLatin1String("/home");
    const QString runtime = root + QLatin1String("/run");
    for (const QString& d : {home, runtime})
        QDir().mkpath(d);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList env = Sandbox::current().environment();
    const QStringList own = {
        QLatin1String("HOME=") + home,
        QLatin1String("XDG_CONFIG_HOME=") + home + QLatin1String("/.config"),
        QLatin1String("XDG_DATA_HOME=") + home + QLatin1String("/.local/share"),
        QLatin1String("XDG_CACHE_HOME=") + home + QLatin1String("/.cache"),
        QLatin1String("XDG_STATE_HOME=") + home + QLatin1String("/.local/state"),
        QLatin1String("XDG_RUNTIME_DIR=") + runtime,
        QLatin1String("TMPDIR=") + root,
    };
    for (const QString& entry : own) {
        const QString key = entry.section(u'=', 0, 0) + u'=';
        env.removeIf([&](const QString& e) { return e.startsWith(key); });
        env.append(entry);
    }
    const QString socket = root + QLatin1String("/keyring-bus");
    const QString address = QLatin1String("unix:path=") + socket;

    // Both daemons are children that end with this process, also when it
    // is killed; their output goes nowhere, so whoever reads the test's
    // output is not kept waiting by them.
    auto* bus = daemonProcess();
    bus->setEnvironment(env);
    bus->setWorkingDirectory(root);
    bus->setProgram(daemon);
    bus->setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QLatin1String("--address=") + address});
    bus->start();
    if (!bus->waitForStarted(10000) || !waitUntil([&] { return QFileInfo::exists(socket); }, 10000)) {
        m_why = QStringLiteral("the private bus did not start");
        return;
    }

    // The login keyring is made (or opened) with this password, read from
    // standard input.
    const QString password = root + QLatin1String("/keyring-password");
    writeFile(password, "contraseña de prueba");
    m_busPid = bus->processId();
    auto* secrets = daemonProcess();
    secrets->setProgram(keyring);
    secrets->setArguments(
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    env.append(QLatin1String("DBUS_SESSION_BUS_ADDRESS=") + address);
    secrets->setEnvironment(env);
    secrets->setWorkingDirectory(root);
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
