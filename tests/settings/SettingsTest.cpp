// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "ReadOnlyFolder.h"
#include "Sandbox.h"
#include "settings/Settings.h"

namespace {

QString settingsPath()
{
    return Sandbox::current().config() + QLatin1String("/Quorvantel AI/settings.json");
}

// Writes the settings file by hand, as another program (or an older build) would.
void writeRaw(const QByteArray& json)
{
    ASSERT_TRUE(writeFile(settingsPath(), json));
}

} // namespace

TEST(Settings, DefaultPathFollowsXdgConfigHome)
{
    EXPECT_EQ(Settings::defaultFilePath(), settingsPath());
}

TEST(Settings, FreshStoreGivesTheAbsentValues)
{
    Settings s(settingsPath());
    EXPECT_EQ(s.appearance(), QStringLiteral("system"));
    EXPECT_TRUE(s.showMenuBarIcon());
    EXPECT_TRUE(s.autoHideSidebarWithEditor());
    EXPECT_EQ(s.newSessionBase(), QString());
    EXPECT_EQ(s.externalTerminalPath(), QString());
    EXPECT_TRUE(s.backgroundBackup());
    EXPECT_TRUE(s.autoVersionFolders().isEmpty());
    EXPECT_TRUE(s.feedbackSent().isEmpty());
    EXPECT_EQ(s.feedbackInstall(), QString());
    EXPECT_TRUE(s.ideMinimap());
    EXPECT_DOUBLE_EQ(s.ideSidebarWidth(), 230.0);
    EXPECT_EQ(s.vaultAutoLockMinutes(), 5);
    EXPECT_EQ(s.vaultConsentVersion(), 0);
    EXPECT_FALSE(s.vaultConsentDate().has_value());
    EXPECT_FALSE(s.vaultAgentAccess());
    EXPECT_FALSE(s.onboarded());
    for (SettingKey k : Settings::allKeys())
        EXPECT_FALSE(s.contains(k)) << qPrintable(Settings::keyName(k));
    EXPECT_FALSE(QFile::exists(settingsPath())); // reading writes nothing
}

TEST(Settings, KeyNamesRoundTrip)
{
    const QList<SettingKey> keys = Settings::allKeys();
    EXPECT_EQ(keys.size(), 19);
    for (SettingKey k : keys)
        EXPECT_EQ(Settings::keyFromName(Settings::keyName(k)), k);
    EXPECT_FALSE(Settings::keyFromName(QStringLiteral("noSuchKey")).has_value());
}

// Each window's frame by its number, read back from the file; anything but
// four whole numbers with a positive size is no frame.
TEST(Settings, WindowFramesByNumber)
{
    {
        Settings s(settingsPath());
        EXPECT_FALSE(s.windowFrame(1).has_value());
        EXPECT_TRUE(s.setWindowFrame(1, QRect(64, 40, 1472, 920)));
        EXPECT_TRUE(s.setWindowFrame(2, QRect(-1200, 10, 900, 700)));
    }
    Settings s(settingsPath());
    EXPECT_EQ(s.windowFrame(1), QRect(64, 40, 1472, 920));
    EXPECT_EQ(s.windowFrame(2), QRect(-1200, 10, 900, 700));
    EXPECT_FALSE(s.windowFrame(3).has_value());
    for (const QVariant& bad : {QVariant(QVariantList{qint64(1), qint64(2), qint64(0), qint64(5)}),
                                QVariant(QVariantList{qint64(1), qint64(2), qint64(3)}),
                                QVariant(QVariantList{1.5, 2.0, 300.0, 200.0}), QVariant(QStringLiteral("1,2,3,4"))}) {
        ASSERT_TRUE(s.setStored(SettingKey::windowFrames, QVariantMap{{QStringLiteral("1"), bad}}));
        EXPECT_FALSE(s.windowFrame(1).has_value()) << bad.toString().toStdString();
    }
}

TEST(Settings, StoredValuesAreCoercedAsTheTableSays)
{
    struct Case
    {
        const char* json;
        std::function<void(const Settings&)> check;
    } cases[] = {
        {R"({"appearance":"sepia"})", [](const Settings& s) { EXPECT_EQ(s.appearance(), "system"); }},
        {R"({"appearance":"dark"})", [](const Settings& s) { EXPECT_EQ(s.appearance(), "dark"); }},
        {R"({"appearance":7})", [](const Settings& s) { EXPECT_EQ(s.appearance(), "system"); }},
        {R"({"backgroundBackup":"no"})", [](const Settings& s) { EXPECT_TRUE(s.backgroundBackup()); }},
        {R"({"backgroundBackup":0})", [](const Settings& s) { EXPECT_TRUE(s.backgroundBackup()); }},
        {R"({"backgroundBackup":false})", [](const Settings& s) { EXPECT_FALSE(s.backgroundBackup()); }},
        {R"({"vaultAutoLockMinutes":0})", [](const Settings& s) { EXPECT_EQ(s.vaultAutoLockMinutes(), 5); }},
        {R"({"vaultAutoLockMinutes":-3})", [](const Settings& s) { EXPECT_EQ(s.vaultAutoLockMinutes(), 5); }},
        {R"({"vaultAutoLockMinutes":15})", [](const Settings& s) { EXPECT_EQ(s.vaultAutoLockMinutes(), 15); }},
        {R"({"vaultAutoLockMinutes":"15"})", [](const Settings& s) { EXPECT_EQ(s.vaultAutoLockMinutes(), 5); }},
        {R"({"vaultAutoLockMinutes":0.5})", [](const Settings& s) { EXPECT_EQ(s.vaultAutoLockMinutes(), 5); }},
        {R"({"vaultAutoLockMinutes":1e300,"vaultConsentVersion":-1e300})",
         [](const Settings& s) {
             EXPECT_GE(s.vaultAutoLockMinutes(), 15);
             EXPECT_LE(s.vaultConsentVersion(), 0);
         }},
        {R"({"vaultConsentVersion":2})", [](const Settings& s) { EXPECT_EQ(s.vaultConsentVersion(), 2); }},
        {R"({"vaultConsentVersion":true,"vaultAgentAccess":"yes"})",
         [](const Settings& s) {
             EXPECT_EQ(s.vaultConsentVersion(), 0);
             EXPECT_FALSE(s.vaultAgentAccess());
         }},
        {R"({"feedbackSent":["2026-01-01T00:00:00Z"]})",
         [](const Settings& s) { EXPECT_TRUE(s.feedbackSent().isEmpty()); }},
        {R"({"feedbackSent":[{"$date":"2026-01-01T00:00:00.000Z"}]})",
         [](const Settings& s) { ASSERT_EQ(s.feedbackSent().size(), 1); }},
        {R"({"ideSidebarWidth":312.5})", [](const Settings& s) { EXPECT_DOUBLE_EQ(s.ideSidebarWidth(), 312.5); }},
        {R"({"ideSidebarWidth":"wide"})", [](const Settings& s) { EXPECT_DOUBLE_EQ(s.ideSidebarWidth(), 230.0); }},
        {R"({"showMenuBarIcon":false,"ideMinimap":false})",
         [](const Settings& s) {
             EXPECT_FALSE(s.showMenuBarIcon());
             EXPECT_FALSE(s.ideMinimap());
         }},
        {R"({"autoVersionFolders":["/a",3,"/b"]})",
         [](const Settings& s) {
             EXPECT_EQ(s.autoVersionFolders(), (QStringList{"/a", "/b"}));
         }},
        {"not json at all", [](const Settings& s) { EXPECT_TRUE(s.backgroundBackup()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        writeRaw(c.json);
        Settings s(settingsPath());
        c.check(s);
    }
}

TEST(Settings, WritesAreAtomicAndKeepTheirTypes)
{
    Settings s(settingsPath());
    const QDateTime when = QDateTime::fromString(QStringLiteral("2026-12-18T10:00:00.250Z"), Qt::ISODateWithMs);
    EXPECT_TRUE(s.setBool(SettingKey::onboarded, true));
    EXPECT_TRUE(s.setText(SettingKey::claudeFolderBookmark, QStringLiteral("/home/u/.claude")));
    EXPECT_TRUE(s.setInteger(SettingKey::vaultConsentVersion, 1));
    EXPECT_TRUE(s.setDate(SettingKey::vaultConsentDate, when));
    EXPECT_TRUE(s.setNumber(SettingKey::ideSidebarWidth, 250.5));
    EXPECT_TRUE(s.setDates(SettingKey::feedbackSent, {when, when.addSecs(60)}));

    const QDir dir(QFileInfo(settingsPath()).absolutePath());
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});

    Settings again(settingsPath());
    EXPECT_TRUE(again.onboarded());
    EXPECT_EQ(again.stored(SettingKey::claudeFolderBookmark).toString(), QStringLiteral("/home/u/.claude"));
    EXPECT_EQ(again.vaultConsentVersion(), 1);
    EXPECT_EQ(again.vaultConsentDate(), when);
    EXPECT_DOUBLE_EQ(again.ideSidebarWidth(), 250.5);
    EXPECT_EQ(again.feedbackSent(), (QList<QDateTime>{when, when.addSecs(60)}));
    EXPECT_EQ(again.stored(SettingKey::vaultConsentVersion).typeId(), QMetaType::LongLong);
}

TEST(Settings, SecondInstanceSeesAWriteAndKeepsItsOwnChanges)
{
    Settings a(settingsPath());
    Settings b(settingsPath());
    EXPECT_TRUE(b.backgroundBackup());
    EXPECT_TRUE(a.setBool(SettingKey::backgroundBackup, false));
    EXPECT_FALSE(b.backgroundBackup());
    // b's write starts from the file as a left it: a's change survives.
    EXPECT_TRUE(b.setText(SettingKey::appearance, QStringLiteral("light")));
    EXPECT_FALSE(a.backgroundBackup());
    EXPECT_EQ(a.appearance(), QStringLiteral("light"));
}

TEST(Settings, ChangeIsSignalledWithItsKey)
{
    Settings s(settingsPath());
    QSignalSpy spy(&s, &Settings::changed);
    EXPECT_TRUE(s.setBool(SettingKey::vaultAgentAccess, true));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<SettingKey>(), SettingKey::vaultAgentAccess);
}

TEST(Settings, AutoVersionFolderIsAddedOnce)
{
    Settings s(settingsPath());
    EXPECT_TRUE(s.addAutoVersionFolder(QStringLiteral("/p/uno")));
    EXPECT_TRUE(s.addAutoVersionFolder(QStringLiteral("/p/dos")));
    QSignalSpy spy(&s, &Settings::changed);
    const QByteArray before = readFile(settingsPath());
    EXPECT_FALSE(s.addAutoVersionFolder(QStringLiteral("/p/uno"))); // already there
    EXPECT_EQ(s.autoVersionFolders(), (QStringList{QStringLiteral("/p/uno"), QStringLiteral("/p/dos")}));
    EXPECT_EQ(spy.size(), 0); // nothing changed: nothing written, nothing signalled
    EXPECT_EQ(readFile(settingsPath()), before);
}

TEST(Settings, AddingAFolderKeepsWhatElseTheArrayHolds)
{
    writeRaw(R"({"autoVersionFolders":["/a",3]})");
    Settings s(settingsPath());
    EXPECT_TRUE(s.addAutoVersionFolder(QStringLiteral("/b")));
    EXPECT_EQ(s.stored(SettingKey::autoVersionFolders),
              (QVariantList{QStringLiteral("/a"), qint64(3), QStringLiteral("/b")}));
}

TEST(Settings, ThreadsReadingAndAddingLoseNothing)
{
    Settings s(settingsPath());
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::atomic<bool> readerSawBadList{false};
    std::atomic<bool> writing{true};
    std::thread reader([&] {
        qsizetype last = 0;
        while (writing.load()) {
            const QStringList folders = s.autoVersionFolders();
            if (folders.size() < last)
                readerSawBadList = true; // a value went missing on the way
            last = folders.size();
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&s, t] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(s.addAutoVersionFolder(QStringLiteral("/p/%1-%2").arg(t).arg(i)));
        });
    }
    for (std::thread& w : writers)
        w.join();
    writing = false;
    reader.join();
    EXPECT_FALSE(readerSawBadList.load());
    EXPECT_EQ(s.autoVersionFolders().size(), kThreads * kEach);
    EXPECT_EQ(Settings(settingsPath()).autoVersionFolders().size(), kThreads * kEach);
}

TEST(Settings, UnreadableFileIsKeptAsideBeforeTheFirstWrite)
{
    const QDir dir(QFileInfo(settingsPath()).absolutePath());
    const auto asideCopies = [&dir] {
        QStringList contents;
        const QStringList names = dir.entryList({QStringLiteral("settings.json.ilegible-*")}, QDir::Files, QDir::Name);
        for (const QString& name : names)
            contents << QString::fromUtf8(readFile(dir.filePath(name)));
        return contents;
    };
    // Two hand edits gone wrong in a row: both are kept.
    const QByteArray first = R"({"appearance":"dark", "ideMinimap": fals)";
    const QByteArray second = R"(["not", "an", "object"])";
    for (const QByteArray& broken : {first, second}) {
        writeRaw(broken);
        Settings s(settingsPath());
        EXPECT_EQ(s.appearance(), QStringLiteral("system"));
        EXPECT_TRUE(s.setBool(SettingKey::onboarded, true));
        EXPECT_TRUE(Settings(settingsPath()).onboarded());
    }
    QStringList kept = asideCopies();
    kept.sort();
    EXPECT_EQ(kept, (QStringList{QString::fromUtf8(second), QString::fromUtf8(first)}));
    // A file the store itself wrote, or an empty one, is nothing to keep.
    writeRaw("");
    Settings t(settingsPath());
    EXPECT_TRUE(t.setBool(SettingKey::onboarded, false));
    EXPECT_TRUE(t.setBool(SettingKey::onboarded, true));
    EXPECT_EQ(asideCopies().size(), 2);
}

TEST(Settings, AWriteThatFailsSaysSo)
{
    // The folder of the file is a file: nothing can be written there, not even by root.
    const QString blocker = Sandbox::current().root() + QLatin1String("/not-a-folder");
    ASSERT_TRUE(writeFile(blocker, "x"));
    Settings s(blocker + QLatin1String("/settings.json"));
    QSignalSpy failed(&s, &Settings::writeFailed);
    EXPECT_FALSE(s.setBool(SettingKey::onboarded, true));
    EXPECT_FALSE(s.addAutoVersionFolder(QStringLiteral("/p")));
    EXPECT_TRUE(s.onboarded()); // still counts for this run
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed.at(0).at(0).value<SettingKey>(), SettingKey::onboarded);
    EXPECT_EQ(failed.at(1).at(0).value<SettingKey>(), SettingKey::autoVersionFolders);
    const QString message = failed.at(0).at(1).toString();
    EXPECT_TRUE(message.startsWith(Settings::failureText(QString()))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("settings.json"))) << message.toStdString();

    Settings fine(settingsPath());
    EXPECT_TRUE(fine.setBool(SettingKey::onboarded, true));
    EXPECT_TRUE(fine.addAutoVersionFolder(QStringLiteral("/p")));
    EXPECT_FALSE(fine.addAutoVersionFolder(QStringLiteral("/p"))); // already there: nothing written
}

TEST(Settings, AReadOnlyFolderKeepsTheFileAsItWas)
{
    Settings s(settingsPath());
    ASSERT_TRUE(s.setText(SettingKey::appearance, QStringLiteral("dark")));
    const QString folder = QFileInfo(settingsPath()).absolutePath();
    {
        ReadOnlyFolder locked(folder);
        if (!locked.ready())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        QSignalSpy failed(&s, &Settings::writeFailed);
        EXPECT_FALSE(s.setText(SettingKey::appearance, QStringLiteral("light")));
        EXPECT_EQ(s.appearance(), QStringLiteral("light"));
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.at(0).at(0).value<SettingKey>(), SettingKey::appearance);
    }
    // The next write, once the folder takes it, holds the change kept meanwhile.
    EXPECT_TRUE(s.setBool(SettingKey::onboarded, true));
    Settings again(settingsPath());
    EXPECT_EQ(again.appearance(), QStringLiteral("light"));
    EXPECT_TRUE(again.onboarded());
}

TEST(Settings, FileIsPrivateToTheUser)
{
    Settings s(settingsPath());
    EXPECT_TRUE(s.setBool(SettingKey::onboarded, true));
    EXPECT_FALSE(QFile::permissions(settingsPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

TEST(Settings, ANamedPipeInTheFilesPlaceDoesNotBlock)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
    const QByteArray fifo = QFile::encodeName(settingsPath());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    auto read = std::async(std::launch::async, [] { return Settings(settingsPath()).appearance(); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Release the blocked reader so the test ends.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        read.wait();
        FAIL() << "reading a named pipe at settings.json blocked";
    }
    EXPECT_EQ(read.get(), QStringLiteral("system"));
    // The first write puts a regular file in its place.
    Settings s(settingsPath());
    EXPECT_TRUE(s.setBool(SettingKey::onboarded, true));
    EXPECT_TRUE(QFileInfo(settingsPath()).isFile());
    EXPECT_TRUE(Settings(settingsPath()).onboarded());
}

TEST(Settings, ANumberBeyondADoubleCostsOnlyItsOwnValue)
{
    writeRaw(R"({"appearance":"dark", "ideSidebarWidth": 1e999, "vaultAutoLockMinutes": -1e999,
                 "feedbackInstall": "1e999", "ideMinimap": false, "extra": [1e-999, 2]})");
    Settings s(settingsPath());
    EXPECT_EQ(s.appearance(), QStringLiteral("dark"));
    EXPECT_FALSE(s.ideMinimap());
    EXPECT_EQ(s.feedbackInstall(), QStringLiteral("1e999"));
    EXPECT_EQ(s.stored(SettingKey::ideSidebarWidth), QVariant(std::numeric_limits<double>::max()));
    EXPECT_EQ(s.stored(SettingKey::vaultAutoLockMinutes), QVariant(-std::numeric_limits<double>::max()));
    // The file counts as readable: a write keeps the other keys and sets
    // nothing aside.
    EXPECT_TRUE(s.setBool(SettingKey::onboarded, true));
    const Settings again(settingsPath());
    EXPECT_EQ(again.appearance(), QStringLiteral("dark"));
    EXPECT_TRUE(again.onboarded());
    EXPECT_TRUE(QDir(QFileInfo(settingsPath()).absolutePath())
                    .entryList({QStringLiteral("settings.json.ilegible-*")}, QDir::Files)
                    .isEmpty());
}

TEST(Settings, TemporariesLeftByAKillGoAtTheNextStart)
{
    writeRaw(R"({"appearance":"dark"})");
    const QDir dir(QFileInfo(settingsPath()).absolutePath());
    for (const char* name : {"settings.json.Xq3mZa", "settings.json.ilegible-20260101-120000", "notas.json.Xq3mZa"})
        ASSERT_TRUE(writeFile(dir.filePath(QLatin1String(name)), "{}"));
    Settings s(settingsPath());
    EXPECT_EQ(s.appearance(), QStringLiteral("dark"));
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("notas.json.Xq3mZa"), QStringLiteral("settings.json"),
                           QStringLiteral("settings.json.ilegible-20260101-120000")}));
}
