// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

#include "Sandbox.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "usage/UsageStore.h"

namespace {

// A clock the test moves by hand.
struct TestClock
{
    QDateTime now = QDateTime::currentDateTime();
};

// Timestamps go into the logs in UTC, so the expected values do not depend on the zone of the
// machine.
QByteArray iso(const QDateTime& d)
{
    return d.toUTC().toString(Qt::ISODateWithMs).toUtf8();
}

// One file per id with a single reply in it, so each new id adds one record to the next reading.
// The ASSERT macros need a function returning void, and a failure here ends only this helper, not
// the test that called it.
void writeClaudeReply(const char* id, const QDateTime& date, qint64 input)
{
    const QString path =
        Paths::claudeDir() + QStringLiteral("/projects/-home-p/") + QString::fromLatin1(id) + QStringLiteral(".jsonl");
    ASSERT_TRUE(writeFile(path, "{\"type\":\"assistant\",\"timestamp\":\"" + iso(date) + "\",\"message\":{\"id\":\""
                                    + id + "\",\"model\":\"claude-opus-4-5\",\"usage\":{\"input_tokens\":"
                                    + QByteArray::number(input) + ",\"output_tokens\":1}}}\n"));
}

// Without a reset the "resets_at" member is left out altogether, not written as null. "info" is
// null, so the line carries a limit reading and no token counts.
void writeCodexReading(double percent, int minutes, const std::optional<QDateTime>& reset, const QDateTime& date)
{
    const QString path = Paths::codexDir() + QStringLiteral("/sessions/2026/12/18/rollout-x.jsonl");
    ASSERT_TRUE(
        writeFile(path, "{\"timestamp\":\"" + iso(date)
                            + "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":null,"
                              "\"rate_limits\":{\"primary\":{\"used_percent\":"
                            + QByteArray::number(percent) + ",\"window_minutes\":" + QByteArray::number(minutes)
                            + (reset ? ",\"resets_at\":" + QByteArray::number(reset->toSecsSinceEpoch()) : QByteArray())
                            + "}}}}\n"));
}

void writeCapture(const QByteArray& json)
{
    ASSERT_TRUE(writeFile(Paths::support() + QStringLiteral("/claude-limites.json"), json));
}

// The reset is written in whole seconds; any milliseconds in the date are lost.
QByteArray fiveHour(double percent, const QDateTime& reset)
{
    return "{\"five_hour\":{\"used_percentage\":" + QByteArray::number(percent)
           + ",\"resets_at\":" + QByteArray::number(reset.toSecsSinceEpoch()) + "}}";
}

// Refreshes and waits for the result; false when no result came.
bool refreshed(UsageStore& store, bool force)
{
    store.refresh(force);
    // refresh() raises loading() before it returns when it starts a reading, so false at this
    // point means that the call was turned down.
    if (!store.loading())
        return false;
    return waitFor([&] { return !store.loading(); });
}

// Uses the default QLocale, so a test has to set the language and the locale before it compares
// with this text.
QString resetText(const QDateTime& reset)
{
    const QDateTime at = reset.toLocalTime();
    return QStringLiteral("Se renueva: ") + QLocale().toString(at.date(), QStringLiteral("d MMM yyyy"))
           + QStringLiteral(", ") + QLocale().toString(at.time(), QLocale::ShortFormat);
}

} // namespace

TEST(UsageStore, ThrottledRefresh)
{
    // The store's callback holds its own share of the clock, so the clock lives as long as the
    // callback does, and the test moves time by changing now.
    auto clock = std::make_shared<TestClock>();
    UsageStore store;
    store.setClock([clock] { return clock->now; });
    int published = 0;
    QObject::connect(&store, &UsageStore::snapshotChanged, [&] { ++published; });
    EXPECT_FALSE(store.snapshot().updated);

    writeClaudeReply("m1", clock->now.addSecs(-60), 10);
    ASSERT_TRUE(refreshed(store, false));
    EXPECT_EQ(published, 1);
    // The reading is stamped with the store's clock, which stands still while it runs, so the two
    // can be compared exactly.
    EXPECT_EQ(store.snapshot().updated, clock->now);
    EXPECT_EQ(store.snapshot().records.size(), 1);

    // Five seconds on: an unforced refresh does nothing, a forced one reads.
    writeClaudeReply("m2", clock->now.addSecs(-30), 20);
    clock->now = clock->now.addSecs(5);
    EXPECT_FALSE(refreshed(store, false));
    EXPECT_EQ(store.snapshot().records.size(), 1);
    ASSERT_TRUE(refreshed(store, true));
    EXPECT_EQ(store.snapshot().records.size(), 2);

    // Exactly 20 seconds after the last reading, unforced goes on.
    const QDateTime last = *store.snapshot().updated;
    clock->now = last.addSecs(19);
    EXPECT_FALSE(refreshed(store, false));
    // The bound is inclusive: 19 seconds are too few, 20 are enough.
    clock->now = last.addSecs(20);
    EXPECT_TRUE(refreshed(store, false));

    // The clock set back: nothing until it is 20 seconds past the reading,
    // except when forced.
    const QDateTime updated = *store.snapshot().updated;
    // An hour back makes the time since the reading negative, which counts as less than 20
    // seconds.
    clock->now = updated.addSecs(-3600);
    EXPECT_FALSE(refreshed(store, false));
    EXPECT_TRUE(refreshed(store, true));
    // The forced reading moves the stamp back too, so the wait now counts from the earlier time,
    // and 25 seconds past it an unforced refresh goes through.
    EXPECT_EQ(store.snapshot().updated, updated.addSecs(-3600));
    clock->now = updated.addSecs(-3600 + 25);
    EXPECT_TRUE(refreshed(store, false));
    // One signal per reading that ran: the first, the forced one, the one at 20 seconds, the
    // forced one after the clock went back, and the last. Calls that were turned down publish
    // nothing.
    EXPECT_EQ(published, 5);
}

TEST(UsageStore, RefreshWhileRunningIsNotQueued)
{
    UsageStore store;
    int published = 0;
    QObject::connect(&store, &UsageStore::snapshotChanged, [&] { ++published; });
    writeClaudeReply("m1", QDateTime::currentDateTime(), 10);
    store.refresh(false);
    EXPECT_TRUE(store.loading());
    // Force lifts the 20-second wait but does not start a second reading beside the one under way.
    store.refresh(true);
    store.refresh(false);
    ASSERT_TRUE(waitFor([&] { return !store.loading(); }));
    // This condition never comes true; the wait only gives a wrongly queued refresh time to
    // publish a second snapshot.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(store.loading());
}

TEST(UsageStore, ClaudeCaptureJoinsTheSnapshot)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The weekly window has its reset at second 1 of the epoch, long past, so it is dropped and
    // only the five-hour one is left.
    writeCapture("{\"five_hour\":{\"used_percentage\":91,\"resets_at\":"
                 + QByteArray::number(now.addSecs(3600).toSecsSinceEpoch())
                 + "},\"seven_day\":{\"used_percentage\":30,\"resets_at\":1}}");
    writeCodexReading(12, 300, now.addSecs(600), now.addSecs(-5));
    UsageStore store;
    ASSERT_TRUE(refreshed(store, true));
    ASSERT_EQ(store.snapshot().claudeLimits.size(), 1);
    EXPECT_EQ(store.snapshot().claudeLimits[0].windowMinutes, 300);
    EXPECT_EQ(store.snapshot().claudeLimits[0].usedPercent, 91);
    ASSERT_EQ(store.snapshot().codexLimits.size(), 1);
    EXPECT_EQ(store.snapshot().codexLimits[0].usedPercent, 12);
    // A capture file that went missing leaves no Claude readings.
    QFile::remove(Paths::support() + QStringLiteral("/claude-limites.json"));
    // Claude limits come afresh from the capture on each reading; those of the earlier snapshot
    // are not carried over.
    ASSERT_TRUE(refreshed(store, true));
    EXPECT_TRUE(store.snapshot().claudeLimits.isEmpty());
}

TEST(UsageStore, WarningsOncePerReading)
{
    L10n::setLanguage(QStringLiteral("es"));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QDateTime now = QDateTime::currentDateTime();
    // Cut to whole seconds, the precision the capture file can hold.
    const QDateTime reset = QDateTime::fromSecsSinceEpoch(now.addSecs(7200).toSecsSinceEpoch());
    writeCapture(fiveHour(85, reset));
    // With no reset date the Codex warning ends after "usado. ", and 90.4 is shown as 90.
    writeCodexReading(90.4, 10080, std::nullopt, now.addSecs(-5));
    UsageStore store;
    ASSERT_TRUE(refreshed(store, true));
    // Looking does not use it up: a warning that cannot be shown yet stays.
    const auto peeked = store.nextWarning();
    ASSERT_TRUE(peeked);
    EXPECT_EQ(peeked->key, UsageStore::warningKey(Family::claude, store.snapshot().claudeLimits.at(0)));
    EXPECT_EQ(store.nextWarning()->text, peeked->text);
    // Claude first, then Codex, one per call.
    EXPECT_EQ(store.newWarning(),
              QStringLiteral("¡Claude casi se acaba! Límite de 5 horas: 85 % usado. ") + resetText(reset));
    EXPECT_EQ(store.newWarning(), QStringLiteral("¡ChatGPT casi se acaba! Límite semanal: 90 % usado. "));
    EXPECT_EQ(store.newWarning(), std::nullopt);
    // Reading the same limits again gives the same keys, and a key already used does not warn
    // twice.
    ASSERT_TRUE(refreshed(store, true));
    EXPECT_EQ(store.newWarning(), std::nullopt);

    // The same window with a new reset date warns again.
    const QDateTime next = reset.addSecs(18000);
    writeCapture(fiveHour(85.5, next));
    ASSERT_TRUE(refreshed(store, true));
    EXPECT_EQ(store.newWarning(),
              QStringLiteral("¡Claude casi se acaba! Límite de 5 horas: 86 % usado. ") + resetText(next));
    EXPECT_EQ(store.newWarning(), std::nullopt);
}

// The threshold is 85 and applies to the exact percentage, not the rounded one: 84.9 would be
// shown as 85 but does not warn. Values above 100 are shown as they are, not capped.
TEST(UsageStore, WarningThreshold)
{
    struct Case
    {
        double percent;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {84.9, std::nullopt},          {85, QStringLiteral("85")},   {85.5, QStringLiteral("86")},
        {99.5, QStringLiteral("100")}, {120, QStringLiteral("120")},
    };
    const QDateTime now = QDateTime::currentDateTime();
    int minutes = 60;
    for (const Case& c : cases) {
        UsageStore store;
        // The first case gets 120 minutes and the last 360. The window length is part of a
        // warning's key, so no case shares a key with another.
        minutes += 60; // a window of its own for every case
        writeCodexReading(c.percent, minutes, std::nullopt, now.addSecs(-5));
        ASSERT_TRUE(refreshed(store, true));
        const auto warning = store.newWarning();
        if (!c.shown) {
            EXPECT_FALSE(warning) << c.percent;
            continue;
        }
        ASSERT_TRUE(warning) << c.percent;
        // The colon and space before the number tie the match to the whole percentage, as in ": 86
        // % usado.", and not to the tail of a longer number.
        EXPECT_TRUE(warning->contains(QStringLiteral(": ") + *c.shown + QStringLiteral(" % usado.")))
            << warning->toStdString();
    }
}

TEST(UsageStore, WarningKeys)
{
    const UsageLimit withReset{90, 300, QDateTime::fromMSecsSinceEpoch(1800000000500, Qt::UTC), QDateTime()};
    const UsageLimit without{90, 10080, std::nullopt, QDateTime()};
    // The key joins family, window minutes and reset in seconds: 1800000000500 ms becomes
    // 1800000000.5. The percentage is left out, so a rise within the same window does not make a
    // new key.
    EXPECT_EQ(UsageStore::warningKey(Family::claude, withReset), QStringLiteral("claude-300-1800000000.5"));
    // A missing reset is written as 0.0, so all readings of such a window share one key.
    EXPECT_EQ(UsageStore::warningKey(Family::openai, without), QStringLiteral("openai-10080-0.0"));
}

TEST(UsageStore, WindowNames)
{
    L10n::setLanguage(QStringLiteral("es"));
    // The pairs sit on both sides of each bound: 40000 minutes and up are monthly, 10000 weekly,
    // 1440 daily. Below that the hours are cut, not rounded: 1439 / 60 gives 23, 90 gives 1 and 59
    // gives 0.
    const std::pair<int, const char*> cases[] = {
        {10080, "Límite semanal"},  {1440, "Límite diario"},      {40000, "Límite mensual"}, {39999, "Límite semanal"},
        {10000, "Límite semanal"},  {9999, "Límite diario"},      {90, "Límite de 1 horas"}, {59, "Límite de 0 horas"},
        {300, "Límite de 5 horas"}, {1439, "Límite de 23 horas"},
    };
    for (const auto& [minutes, name] : cases)
        EXPECT_EQ(windowName(minutes), QString::fromUtf8(name)) << minutes;
}

TEST(UsageStore, SharedIsOneInstance)
{
    // Made first from another thread, it still lives on the main thread.
    UsageStore* fromThread = nullptr;
    // join() comes before fromThread is read, so the pointer is set by then and the two threads do
    // not race on it.
    std::thread([&] { fromThread = &UsageStore::shared(); }).join();
    EXPECT_EQ(fromThread, &UsageStore::shared());
    EXPECT_EQ(UsageStore::shared().thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(&UsageStore::shared(), &UsageStore::shared());
    // Making the store starts no reading by itself. These two checks need an instance that no
    // earlier test in the same process has refreshed.
    EXPECT_FALSE(UsageStore::shared().loading());
    EXPECT_FALSE(UsageStore::shared().snapshot().updated);
    writeClaudeReply("m1", QDateTime::currentDateTime(), 10);
    // An unforced refresh is enough here, as with no earlier reading there is nothing to wait for.
    UsageStore::shared().refresh(false);
    ASSERT_TRUE(waitFor([] { return !UsageStore::shared().loading(); }));
    EXPECT_EQ(UsageStore::shared().snapshot().records.size(), 1);
}
