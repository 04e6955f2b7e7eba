// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "StoreSupport.h"
#include "terminalarea/UsageRefreshLoop.h"
#include "base/L10n.h"
#include "launch/ReferenceDate.h"
#include "store/ScanCache.h"
#include "usage/UsageStore.h"

// The usage button's refresh loop over a real usage store reading real
// files of the sandbox: the Claude capture file and a Codex rollout.

namespace {

QByteArray iso(const QDateTime& d)
{
    return d.toUTC().toString(Qt::ISODateWithMs).toUtf8();
}

void writeLimits(const QDateTime& now)
{
    ASSERT_TRUE(writeFile(Paths::support() + QStringLiteral("/claude-limites.json"),
                          "{\"five_hour\":{\"used_percentage\":88}}"));
    ASSERT_TRUE(writeFile(Paths::codexDir() + QStringLiteral("/sessions/2026/12/18/rollout-x.jsonl"),
                          "{\"timestamp\":\"" + iso(now.addSecs(-5))
                              + "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":null,"
                                "\"rate_limits\":{\"primary\":{\"used_percent\":91,\"window_minutes\":10080}}}}\n"));
}

} // namespace

TEST(UsageRefreshLoop, OneWarningPerPassThroughTheNoticeThenNothing)
{
    L10n::setLanguage(QStringLiteral("es"));
    writeLimits(QDateTime::currentDateTime());
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    UsageStore usage;
    UsageRefreshLoop loop(store, usage, 50);
    QSignalSpy passes(&loop, &UsageRefreshLoop::passFinished);
    QStringList notices;
    QObject::connect(&store, &Store::noticeChanged, [&] {
        // The flag is already set when the text arrives.
        if (store.notice())
            notices << (store.noticeIsWarning() ? QStringLiteral("!") : QString()) + *store.notice();
    });

    loop.start();
    EXPECT_TRUE(loop.running());
    // The first pass waits for the reading it started.
    ASSERT_TRUE(waitFor([&] { return passes.size() >= 1; }));
    ASSERT_TRUE(usage.snapshot().updated);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("!¡Claude casi se acaba! Límite de 5 horas: 88 % usado.")))
        << notices[0].toStdString();

    // While that notice is on screen, later passes keep the second warning.
    ASSERT_TRUE(waitFor([&] { return passes.size() >= 3; }));
    EXPECT_EQ(notices.size(), 1);

    // Dismissed: the next pass (the store skips the reading, under 20
    // seconds old) posts the second warning; then passes go on without any.
    store.dismissNotice();
    const qsizetype dismissedAt = passes.size();
    ASSERT_TRUE(waitFor([&] { return passes.size() >= dismissedAt + 3; }));
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].startsWith(QStringLiteral("!¡ChatGPT casi se acaba! Límite semanal: 91 % usado.")))
        << notices[1].toStdString();

    loop.stop();
    EXPECT_FALSE(loop.running());
    const qsizetype ended = passes.size();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(passes.size(), ended);
}

TEST(UsageRefreshLoop, AWarningOverAnOtherNoticeWaitsForIt)
{
    L10n::setLanguage(QStringLiteral("es"));
    writeLimits(QDateTime::currentDateTime());
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    store.postNotice(QStringLiteral("Copiado."));
    UsageStore usage;
    UsageRefreshLoop loop(store, usage, 50);
    QSignalSpy passes(&loop, &UsageRefreshLoop::passFinished);
    loop.start();
    ASSERT_TRUE(waitFor([&] { return passes.size() >= 3; }));
    EXPECT_EQ(store.notice(), QStringLiteral("Copiado."));
    EXPECT_FALSE(store.noticeIsWarning());
    store.dismissNotice();
    ASSERT_TRUE(waitFor([&] { return store.notice().has_value(); }));
    EXPECT_TRUE(store.notice()->startsWith(QStringLiteral("¡Claude casi se acaba!"))) << store.notice()->toStdString();
    EXPECT_TRUE(store.noticeIsWarning());
}

TEST(UsageRefreshLoop, StoppingWhileAReadingRunsPostsNothing)
{
    L10n::setLanguage(QStringLiteral("es"));
    writeLimits(QDateTime::currentDateTime());
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    UsageStore usage;
    UsageRefreshLoop loop(store, usage, 50);
    QSignalSpy passes(&loop, &UsageRefreshLoop::passFinished);
    QSignalSpy notices(&store, &Store::noticeChanged);
    loop.start();
    ASSERT_TRUE(usage.loading());
    loop.stop();
    ASSERT_TRUE(waitFor([&] { return !usage.loading(); }));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(passes.size(), 0);
    EXPECT_EQ(notices.size(), 0);
    // The warning is still there for another window's loop.
    EXPECT_TRUE(usage.newWarning());
}

// Started while the store reads its first list, the loop reads the usage
// only once that list is in and shown: the cached one a moment after it was
// taken in (not while the window takes it in), or without a cache the first
// rescan's.
TEST(UsageRefreshLoop, AtStartTheFirstReadingWaitsForTheStoresFirstList)
{
    L10n::setLanguage(QStringLiteral("es"));
    writeLimits(QDateTime::currentDateTime());
    for (const bool cached : {true, false}) {
        Paths::ensure();
        if (cached) {
            SessionInfo s;
            s.id = QStringLiteral("de-la-cache");
            s.mtime = ReferenceDate::fromSeconds(100);
            ASSERT_TRUE(writeFile(Paths::cacheFile(), ScanCache::encode({{QStringLiteral("/nowhere/x.jsonl"), s}})));
        } else {
            QFile::remove(Paths::cacheFile());
        }
        Store store;
        ASSERT_TRUE(store.loading());
        UsageStore usage;
        UsageRefreshLoop loop(store, usage, 50);
        QSignalSpy passes(&loop, &UsageRefreshLoop::passFinished);
        std::optional<bool> listedAtFirstReading;
        QObject::connect(&usage, &UsageStore::loadingChanged, &loop, [&](bool loading) {
            if (loading && !listedAtFirstReading)
                listedAtFirstReading = !store.loading() || !store.sessions().isEmpty();
        });
        loop.start();
        std::optional<bool> readingWithTheCachedList;
        QObject::connect(&store, &Store::cacheRead, &loop, [&] { readingWithTheCachedList = usage.loading(); });
        EXPECT_TRUE(loop.running()) << cached;
        EXPECT_FALSE(usage.loading()) << cached;
        ASSERT_TRUE(waitFor([&] { return passes.size() >= 1; })) << cached;
        EXPECT_EQ(listedAtFirstReading, true) << cached;
        EXPECT_TRUE(store.listSettled()) << cached;
        EXPECT_EQ(readingWithTheCachedList, cached ? std::optional<bool>(false) : std::nullopt);
        loop.stop();
        ASSERT_TRUE(waitForRescan(store));
    }
}
