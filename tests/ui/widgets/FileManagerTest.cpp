// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "Sandbox.h"
#include "ui/widgets/FileManager.h"

namespace {

// The file manager's interface, answering on a private bus.
class FakeFileManager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QString startup;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        shown = uris;
        startup = startupId;
    }
};

} // namespace

TEST(FileManager, RevealAsksTheFileManagerForTheFilesUri)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    bus.start(daemon, { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return bus.canReadLine(); }));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    // The session bus of this process from now on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("file-manager"));
    ASSERT_TRUE(service.isConnected());
    FakeFileManager manager;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const QString path = Sandbox::current().home() + QStringLiteral("/copias de #1/bóveda.quorvantelvault");
    FileManager::reveal(path);
    ASSERT_TRUE(waitFor([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) });
    EXPECT_TRUE(manager.shown.first().startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(manager.shown.first().contains(QStringLiteral("copias%20de%20%231")));

    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    bus.kill();
    bus.waitForFinished();
}

#include "FileManagerTest.moc"
