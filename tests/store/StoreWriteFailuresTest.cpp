// SPDX-License-Identifier: GPL-3.0-or-later
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include "ReadOnlyFolder.h"
#include "StoreSupport.h"
#include "launch/ForgottenFolders.h"
#include "settings/Settings.h"
#include "smart/SmartRunner.h"

// Files the store's pieces write into folders that take no write: each
// failure ends as the warning notice, never only in the log.

namespace {

// Every warning the store posts from now on goes into `texts`.
void collectWarnings(Store& store, QStringList& texts)
{
    QObject::connect(&store, &Store::noticeChanged, &store, [&store, &texts] {
        if (store.notice() && store.noticeIsWarning())
            texts.append(*store.notice());
    });
}

bool anyStartsWith(const QStringList& texts, const QString& start)
{
    for (const QString& t : texts)
        if (t.startsWith(start))
            return true;
    return false;
}

} // namespace

TEST(StoreWriteFailures, ASettingNotWrittenIsTheWarningNoticeFromAnyThread)
{
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_TRUE(Settings::shared().setText(SettingKey::appearance, QStringLiteral("dark")));
    ReadOnlyFolder locked(QFileInfo(Settings::defaultFilePath()).absolutePath());
    if (!locked.ready())
        GTEST_SKIP() << "the folder cannot be made read-only here";

    EXPECT_FALSE(Settings::shared().setBool(SettingKey::ideMinimap, false));
    ASSERT_TRUE(store.notice());
    EXPECT_TRUE(store.noticeIsWarning());
    EXPECT_TRUE(store.notice()->startsWith(Settings::failureText(QString()))) << store.notice()->toStdString();
    EXPECT_TRUE(store.notice()->contains(QLatin1String("settings.json"))) << store.notice()->toStdString();

    // A write on a worker: the notice follows on the store's own thread.
    store.dismissNotice();
    QSignalSpy posted(&store, &Store::noticeChanged);
    bool written = true;
    std::thread worker([&written] { written = Settings::shared().setBool(SettingKey::ideMinimap, true); });
    worker.join();
    EXPECT_FALSE(written);
    ASSERT_TRUE(posted.wait(30000));
    ASSERT_TRUE(store.notice());
    EXPECT_TRUE(store.noticeIsWarning());
    EXPECT_TRUE(store.notice()->startsWith(Settings::failureText(QString())));
    EXPECT_EQ(Settings::shared().ideMinimap(), true); // still counts for this run
}

TEST(StoreWriteFailures, ASmartSessionNotWrittenIsTheWarningNotice)
{
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    SmartSession session;
    session.name = QStringLiteral("Informe");
    auto* runner = new SmartRunner(session);
    store.addSmart(runner);
    ASSERT_TRUE(QDir().mkpath(SmartRunner::folder()));
    ReadOnlyFolder locked(SmartRunner::folder());
    if (!locked.ready())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    QSignalSpy failed(runner, &SmartRunner::saveFailed);
    runner->saveChanges();
    EXPECT_EQ(failed.size(), 1);
    ASSERT_TRUE(store.notice());
    EXPECT_TRUE(store.noticeIsWarning());
    EXPECT_TRUE(store.notice()->contains(QStringLiteral("«Informe»"))) << store.notice()->toStdString();
}

TEST(StoreWriteFailures, AForgottenFolderListNotPrunedIsTheWarningNotice)
{
    QStringList warnings;
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    // A dropped launch's folder that is gone since: the next rescan prunes it.
    ASSERT_TRUE(ForgottenFolders::save({Paths::home() + QLatin1String("/quorvantel/gone")}).ok());
    collectWarnings(store, warnings);
    {
        ReadOnlyFolder locked(Paths::support());
        if (!locked.ready())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        store.refresh();
        ASSERT_TRUE(waitForRescan(store));
    }
    EXPECT_TRUE(anyStartsWith(warnings, QStringLiteral("No se pudo escribir ") + ForgottenFolders::path()))
        << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ForgottenFolders::load().size(), 1); // the file as it was
}
