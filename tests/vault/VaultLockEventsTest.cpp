// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include "Sandbox.h"
#include "vault/VaultLockEvents.h"
#include "vault/VaultModel.h"

namespace {

// A private message bus for one test, standing in for both the system and
// the session bus.
class PrivateBus
{
public:
    // Every early return leaves the address empty, and so does a daemon that prints nothing.
    // Callers test address() for emptiness and skip, so a machine without the tools does not fail.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // gdbus is not needed to start the bus, but emitSignal() runs it, so without it the bus
        // counts as unavailable from the start.
        if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
            return;
        m_process.setProgram(daemon);
        // With --nofork the daemon stays the direct child of m_process, so the destructor can kill
        // it. --print-address makes it write its address to standard output, where the loop below
        // reads it.
        m_process.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        // waitForReadyRead() returns false after five seconds of silence or when the process ends,
        // so the loop cannot hang on a daemon that fails. trimmed() drops the newline, which is
        // not part of the address.
        while (m_address.isEmpty() && m_process.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // A daemon that never started is NotRunning and needs nothing. Otherwise the wait after
        // kill() lets the process end before its QProcess is destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString address() const { return m_address; }

    // Emits a signal on the bus with gdbus (a separate process).
    bool emitSignal(const QString& path, const QString& signal, const QStringList& args) const
    {
        // As a session-bus client: with --address gdbus would speak to the
        // bus as a peer, whose signals the bus does not pass on.
        QStringList a{QStringLiteral("emit"),          QStringLiteral("--session"),
                      QStringLiteral("--object-path"), path,
                      QStringLiteral("--signal"),      signal};
        a += args;
        // The variable points the --session option of gdbus at this private bus instead of the
        // user's own. Exit code 0 means the signal was sent, not that a listener has handled it.
        return runProcess(QStringLiteral("gdbus"), a, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_address}, 20000)
                   .exitCode
               == 0;
    }

private:
    QProcess m_process;
    QString m_address;
};

} // namespace

TEST(VaultLockEvents, SessionPathsAreEscapedLikeLogind)
{
    // A leading digit is escaped as an underscore and its hexadecimal code: "2" is 0x32, hence
    // _32. In "c12" the digits follow a letter and stay. In "a-b" the hyphen is 0x2d, which gives
    // a_2db.
    EXPECT_EQ(VaultLockEvents::sessionPath(QStringLiteral("2")), QStringLiteral("/org/freedesktop/login1/session/_32"));
    EXPECT_EQ(VaultLockEvents::sessionPath(QStringLiteral("c12")),
              QStringLiteral("/org/freedesktop/login1/session/c12"));
    EXPECT_EQ(VaultLockEvents::sessionPath(QStringLiteral("a-b")),
              QStringLiteral("/org/freedesktop/login1/session/a_2db"));
}

TEST(VaultLockEvents, UnreachableBusesAreSkipped)
{
    // One address names a socket that does not exist and the other is empty. Both must leave a
    // usable object that just does not listen.
    VaultLockEvents events(QStringLiteral("unix:path=/nonexistent/bus"), QString(), QStringLiteral("2"));
    EXPECT_FALSE(events.listeningOnSystemBus());
    EXPECT_FALSE(events.listeningOnSessionBus());
}

TEST(VaultLockEvents, DesktopLockingEventsAreReported)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon or gdbus not available";
    // The one private bus plays both roles. Session id "2" makes session/_32 the object's own
    // session, and the table's _33 somebody else's.
    VaultLockEvents events(bus.address(), bus.address(), QStringLiteral("2"));
    // Both subscriptions must be in place before the first signal, because a bus does not keep
    // signals for later listeners.
    ASSERT_TRUE(events.listeningOnSystemBus());
    ASSERT_TRUE(events.listeningOnSessionBus());
    QSignalSpy spy(&events, &VaultLockEvents::lockRequested);
    const QString session = QStringLiteral("/org/freedesktop/login1/session/_32");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties.PropertiesChanged");
    // The inner quotes belong to the text: gdbus parses each argument as a GVariant, where a
    // string is quoted. In the same notation "@as []" gives the empty array its type.
    const QString sessionInterface = QStringLiteral("'org.freedesktop.login1.Session'");

    const struct
    {
        const char* name;
        QString path;
        QString signal;
        QStringList args;
        bool locks;
    } table[] = {
        {"waking up", "/org/freedesktop/login1", "org.freedesktop.login1.Manager.PrepareForSleep", {"false"}, false},
        {"going to sleep", "/org/freedesktop/login1", "org.freedesktop.login1.Manager.PrepareForSleep", {"true"}, true},
        {"session locked", session, "org.freedesktop.login1.Session.Lock", {}, true},
        {"another session locked",
         "/org/freedesktop/login1/session/_33",
         "org.freedesktop.login1.Session.Lock",
         {},
         false},
        {"session active again", session, properties, {sessionInterface, "{'Active': <true>}", "@as []"}, false},
        {"switch to another user", session, properties, {sessionInterface, "{'Active': <false>}", "@as []"}, true},
        {"other property", session, properties, {sessionInterface, "{'IdleHint': <true>}", "@as []"}, false},
        {"screen saver ends",
         "/org/freedesktop/ScreenSaver",
         "org.freedesktop.ScreenSaver.ActiveChanged",
         {"false"},
         false},
        {"screen saver starts",
         "/org/freedesktop/ScreenSaver",
         "org.freedesktop.ScreenSaver.ActiveChanged",
         {"true"},
         true},
        {"GNOME screen lock", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver.ActiveChanged", {"true"}, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        spy.clear();
        ASSERT_TRUE(bus.emitSignal(row.path, row.signal, row.args));
        // A marker signal that always locks, sent after the one under test:
        // once it has arrived, the earlier one has been handled too.
        ASSERT_TRUE(bus.emitSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                   QStringLiteral("org.freedesktop.ScreenSaver.ActiveChanged"),
                                   {QStringLiteral("true")}));
        // A row that locks needs two requests, its own and the marker's, while a row that does not
        // lock needs only the marker's. "going to sleep" therefore waits for 2 and "waking up" for
        // 1.
        ASSERT_TRUE(waitFor([&] { return spy.count() >= (row.locks ? 2 : 1); }));
        // The condition never holds, so this just lets the event loop run a little longer. A
        // surplus request then shows up in the exact count below.
        waitFor([] { return false; }, 50);
        EXPECT_EQ(spy.count(), row.locks ? 2 : 1);
    }
}

TEST(VaultLockEvents, TheControllerLocksOnThem)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon or gdbus not available";
    const VaultStorage storage(Sandbox::current().support() + QLatin1String("/vault"), 1000, 1000);
    ASSERT_TRUE(storage.create(QStringLiteral("contraseña larga de prueba"), {}));
    VaultPlatform platform;
    const QString address = bus.address();
    platform.watchSystemEvents = [address](VaultModel& model) {
        // The model is the parent, so the listener is destroyed with it and needs no other owner.
        auto* events = new VaultLockEvents(address, address, QStringLiteral("2"), &model);
        QObject::connect(events, &VaultLockEvents::lockRequested, &model, &VaultModel::lock);
    };
    VaultModel model(storage, platform);
    model.unlock(QStringLiteral("contraseña larga de prueba"));
    // unlock() finishes later. Without this wait the final check could pass on a model that had
    // not opened yet.
    ASSERT_TRUE(waitFor([&] { return model.unlocked(); }));
    ASSERT_TRUE(bus.emitSignal(QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.login1.Manager.PrepareForSleep"),
                               {QStringLiteral("true")}));
    EXPECT_TRUE(waitFor([&] { return !model.unlocked(); }));
}
