// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "FileManagerDoubles.h"
#include "Sandbox.h"
#include "ui/widgets/FileManager.h"

namespace {

// A session bus of the test's own.
class PrivateBus
{
public:
    // If dbus-daemon is missing, does not start or prints nothing for five seconds, the address
    // stays empty. Callers have to check address() before relying on the bus.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        // --nofork keeps the daemon as this direct child, so killing the process in the destructor
        // really ends the bus.
        m_process.start(daemon,
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_process.waitForStarted(5000))
            return;
        // The daemon prints its address on standard output once it is listening. The loop ends at
        // the first line that is not blank, or when a wait fails.
        while (m_address.isEmpty() && m_process.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            // Waits for the killed process to end before QProcess is destroyed.
            m_process.waitForFinished(5000);
        }
    }
    QString address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
};

QString makeFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    writeFile(path, "x");
    return path;
}

} // namespace

// Each test runs in a process of its own, so the session bus named here is
// the one the helper connects to.
TEST(FileManager, AskTheFileManagerOnTheSessionBusToShowTheFile)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon not available";
    // This must come before the first sessionBus() call, because Qt opens that connection once and
    // then keeps it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QDBusConnection session = QDBusConnection::sessionBus();
    ASSERT_TRUE(session.isConnected());
    FakeFileManager manager;
    ASSERT_TRUE(session.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
    // The object is registered before the name, so whoever finds the service also finds something
    // that answers on its path.
    ASSERT_TRUE(session.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    OpenedUrls opened;
    // Catches file addresses that would otherwise go to the desktop, so an unwanted fallback is
    // recorded instead of opening a program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");

    QTemporaryDir dir;
    // The space and the # need escaping in an address: a bare # would start a fragment and cut the
    // name short. They are expected as %20 and %23.
    const QString path = makeFile(dir, QStringLiteral("informe final #2.txt"));
    FileManager::reveal(path);
    // The D-Bus call reaches the fake through the event loop, so it has to run before the list is
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 20000));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(opened.urls.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(FileManager, WithoutAFileManagerServiceTheFolderOpens)
{
    // Without dbus-daemon this test still goes on, with the variable unset, while the one above is
    // skipped.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    PrivateBus bus; // a bus on which no file manager answers
    if (!bus.address().isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");

    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("script.sh"));
    FileManager::reveal(path);
    QDir(dir.path()).mkdir(QStringLiteral("carpeta"));
    FileManager::reveal(dir.filePath(QStringLiteral("carpeta")));
    // There is no wait here: the fallback has to open the folder before reveal() returns.
    ASSERT_EQ(opened.urls.size(), 2);
    // The folder that holds the file, never the file itself.
    EXPECT_EQ(opened.urls.at(0), QUrl::fromLocalFile(QFileInfo(dir.path()).absoluteFilePath()));
    // A folder is opened itself, not the one that contains it.
    EXPECT_EQ(opened.urls.at(1), QUrl::fromLocalFile(dir.filePath(QStringLiteral("carpeta"))));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}
