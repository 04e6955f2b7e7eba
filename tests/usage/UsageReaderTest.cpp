// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "Sandbox.h"
#include "usage/UsageReader.h"

namespace {

// Checks a reader that walks two log folders, keeps the parsed result of each file between calls
// and merges everything into one snapshot. Cases write generated log lines with a chosen
// modification time, call read() with an explicit current time, and use lastParsed() and
// cachedFiles() to see what the cache did. A file's size and modification time decide whether it
// is parsed again, so the helpers control both. Each case makes its own reader, so no cached
// result passes from one to the next.
struct Roots
{
    QString claude = Sandbox::current().root() + QStringLiteral("/claude/projects");
    QString codex = Sandbox::current().root() + QStringLiteral("/codex/sessions");
};

// Keeps milliseconds, the precision of QDateTime, so a date read back from a log equals the one
// the case started from.
QByteArray iso(const QDateTime& d)
{
    return d.toUTC().toString(Qt::ISODateWithMs).toUtf8();
}

// The id ends up in the record's key as "claude:" plus id. The input count acts as a marker that
// tells which version or copy of a reply was read.
QByteArray claudeLine(const char* id, const QDateTime& date, qint64 input, const char* model = "claude-opus-4-5")
{
    return "{\"type\":\"assistant\",\"timestamp\":\"" + iso(date) + "\",\"message\":{\"id\":\"" + id + "\",\"model\":\""
           + model + "\",\"usage\":{\"input_tokens\":" + QByteArray::number(input) + ",\"output_tokens\":1}}}\n";
}

// Uses one number for the running total, its input and the reply's own input, so a total of 40
// gives the key codex:40:40:0. Lines with equal totals therefore count as the same reply, and
// separate replies need different totals.
QByteArray codexLine(const QDateTime& date, qint64 total, const QByteArray& limits = "null")
{
    const QByteArray n = QByteArray::number(total);
    return "{\"timestamp\":\"" + iso(date)
           + "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":"
             "{\"total_token_usage\":{\"input_tokens\":"
           + n + ",\"output_tokens\":0,\"total_tokens\":" + n + "},\"last_token_usage\":{\"input_tokens\":" + n
           + ",\"output_tokens\":0}},\"rate_limits\":" + limits + "}}\n";
}

// The reset is written in whole seconds and loses its milliseconds. Without a reset the field is
// left out altogether, not written as null.
QByteArray window(double percent, int minutes, std::optional<QDateTime> reset)
{
    return "{\"used_percent\":" + QByteArray::number(percent) + ",\"window_minutes\":" + QByteArray::number(minutes)
           + (reset ? ",\"resets_at\":" + QByteArray::number(reset->toSecsSinceEpoch()) : QByteArray()) + "}";
}

// Sets access and modification time alike; 500 ms become 500,000,000 ns. The ASSERT macros need a
// function returning void, and a failure leaves this helper but not the calling case.
void setMtime(const QString& path, const QDateTime& when)
{
    const QByteArray native = QFile::encodeName(path);
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(when.toSecsSinceEpoch());
    times[0].tv_nsec = times[1].tv_nsec = long(when.time().msec()) * 1000000L;
    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
}

// The time is set last because writing the file changes it.
void write(const QString& path, const QByteArray& data, const QDateTime& mtime)
{
    ASSERT_TRUE(writeFile(path, data));
    setMtime(path, mtime);
}

// Gives -1 for a missing key, a value that no generated line uses as its input.
qint64 inputOf(const UsageSnapshot& s, const QString& key)
{
    for (const UsageRecord& r : s.records)
        if (r.key == key)
            return r.input;
    return -1;
}

} // namespace

TEST(UsageReader, MissingFoldersGiveAnEmptySnapshot)
{
    UsageReader reader;
    const QDateTime now = QDateTime::currentDateTime();
    const UsageSnapshot s = reader.read(QStringLiteral("/nonexistent/a"), QStringLiteral("/nonexistent/b"), now);
    EXPECT_TRUE(s.records.isEmpty());
    EXPECT_TRUE(s.codexLimits.isEmpty());
    EXPECT_TRUE(s.claudeLimits.isEmpty());
    // The snapshot is stamped with the time passed in, not with the clock.
    EXPECT_EQ(s.updated, now);
    // A file where a folder should be is no folder.
    const Roots roots;
    ASSERT_TRUE(writeFile(roots.claude, claudeLine("m", now, 1)));
    EXPECT_TRUE(reader.read(roots.claude, roots.codex, now).records.isEmpty());
}

TEST(UsageReader, WindowOfThirtyDays)
{
    const Roots roots;
    UsageReader reader;
    const QDateTime now = QDateTime::currentDateTime();
    // Thirty calendar days including today, starting at local midnight: with today 30 June, the
    // window opens on 1 June at 00:00.
    const QDateTime windowStart = QDateTime(now.date().addDays(-29), QTime(0, 0), Qt::LocalTime);
    // Modified 31 days ago: neither parsed nor cached.
    write(roots.claude + QStringLiteral("/-p/old.jsonl"), claudeLine("old", now.addDays(-31), 1), now.addDays(-31));
    // Modified at 00:05 on the 30th day back: read; its reply from before
    // the window is left out, the one inside it counts.
    write(roots.claude + QStringLiteral("/-p/edge.jsonl"),
          claudeLine("before", windowStart.addSecs(-60), 2) + claudeLine("inside", windowStart.addSecs(60), 3),
          windowStart.addSecs(300));
    // Only ".jsonl" counts, in that case; hidden folders are walked.
    write(roots.claude + QStringLiteral("/-p/upper.JSONL"), claudeLine("upper", now, 4), now);
    write(roots.claude + QStringLiteral("/-p/plain.json"), claudeLine("json", now, 5), now);
    write(roots.claude + QStringLiteral("/.hidden/deep/er/h.jsonl"), claudeLine("hidden", now, 6), now);
    // A directory named like a log must not be counted as a file, neither as parsed nor as cached.
    QDir().mkpath(roots.claude + QStringLiteral("/-p/folder.jsonl"));

    const UsageSnapshot s = reader.read(roots.claude, roots.codex, now);
    QStringList keys;
    for (const UsageRecord& r : s.records)
        keys.append(r.key);
    // Sorted because the order in which folders are walked is not part of what is tested.
    keys.sort();
    EXPECT_EQ(keys, QStringList({QStringLiteral("claude:hidden"), QStringLiteral("claude:inside")}));
    // The two files are edge.jsonl and h.jsonl. The Codex folder does not exist in this case,
    // which must not disturb the Claude side.
    EXPECT_EQ(reader.lastParsed(), 2);
    EXPECT_EQ(reader.cachedFiles(), 2);
}

TEST(UsageReader, ChangedFilesOnlyAreParsedAgain)
{
    const Roots roots;
    UsageReader reader;
    const QDateTime now = QDateTime::currentDateTime();
    const QString a = roots.claude + QStringLiteral("/-p/a.jsonl");
    const QString b = roots.codex + QStringLiteral("/2026/12/01/rollout-b.jsonl");
    write(a, claudeLine("m1", now.addSecs(-100), 10), now.addSecs(-100));
    write(b, codexLine(now.addSecs(-100), 7), now.addSecs(-100));
    EXPECT_EQ(reader.read(roots.claude, roots.codex, now).records.size(), 2);
    EXPECT_EQ(reader.lastParsed(), 2);

    // Nothing changed on disk, so both records now come from the cache and the parse count falls
    // to 0.
    EXPECT_EQ(reader.read(roots.claude, roots.codex, now).records.size(), 2);
    EXPECT_EQ(reader.lastParsed(), 0);

    // Same size, new content and a new date: read again.
    write(a, claudeLine("m1", now.addSecs(-100), 20), now.addSecs(-50));
    // 10 and 20 have the same number of digits, so the file size is equal and the new modification
    // time alone must trigger the read.
    UsageSnapshot s = reader.read(roots.claude, roots.codex, now);
    EXPECT_EQ(reader.lastParsed(), 1);
    EXPECT_EQ(inputOf(s, QStringLiteral("claude:m1")), 20);

    // Same date, new size: read again.
    write(a, claudeLine("m1", now.addSecs(-100), 300), now.addSecs(-50));
    // Here 300 makes the file one byte longer than 20 did, while the modification time repeats
    // that of the previous write.
    s = reader.read(roots.claude, roots.codex, now);
    EXPECT_EQ(reader.lastParsed(), 1);
    EXPECT_EQ(inputOf(s, QStringLiteral("claude:m1")), 300);

    // A deleted file leaves the cache.
    QFile::remove(b);
    s = reader.read(roots.claude, roots.codex, now);
    EXPECT_EQ(s.records.size(), 1);
    EXPECT_EQ(reader.cachedFiles(), 1);
}

TEST(UsageReader, UnreadableFileIsCachedEmpty)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    const Roots roots;
    UsageReader reader;
    const QDateTime now = QDateTime::currentDateTime();
    const QString a = roots.claude + QStringLiteral("/-p/a.jsonl");
    write(a, claudeLine("m1", now, 10), now);
    // Changing permissions touches neither size nor modification time, the two things the cache
    // compares. This is why the later read still finds the empty entry although the file can be
    // opened again.
    QFile::setPermissions(a, {});
    EXPECT_TRUE(reader.read(roots.claude, roots.codex, now).records.isEmpty());
    EXPECT_EQ(reader.cachedFiles(), 1);
    QFile::setPermissions(a, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(reader.read(roots.claude, roots.codex, now).records.isEmpty()); // not re-read: nothing changed
    // A new modification time makes the cached entry stale, and the file is parsed at last.
    setMtime(a, now.addSecs(1));
    EXPECT_EQ(reader.read(roots.claude, roots.codex, now).records.size(), 1);
}

TEST(UsageReader, RepliesInSeveralFilesCountOnce)
{
    const Roots roots;
    UsageReader reader;
    const QDateTime now = QDateTime::currentDateTime();
    // A resumed Claude conversation copies earlier replies into its new
    // file; the earliest copy counts, whichever file is walked first.
    write(roots.claude + QStringLiteral("/-p/first.jsonl"), claudeLine("shared", now.addSecs(-600), 111), now);
    write(roots.claude + QStringLiteral("/-q/second.jsonl"),
          claudeLine("shared", now.addSecs(-300), 222) + claudeLine("own", now.addSecs(-200), 5), now);
    // A Codex reply seen again in a forked rollout has the same key.
    write(roots.codex + QStringLiteral("/a.jsonl"), codexLine(now.addSecs(-500), 40), now);
    write(roots.codex + QStringLiteral("/b.jsonl"), codexLine(now.addSecs(-400), 40) + codexLine(now.addSecs(-100), 80),
          now);
    const UsageSnapshot s = reader.read(roots.claude, roots.codex, now);
    // Six lines were written, and two of them repeat a key, which leaves four records.
    EXPECT_EQ(s.records.size(), 4);
    EXPECT_EQ(inputOf(s, QStringLiteral("claude:shared")), 111);
    const auto forked = std::find_if(s.records.begin(), s.records.end(),
                                     [](const UsageRecord& r) { return r.key == QLatin1String("codex:40:40:0"); });
    ASSERT_NE(forked, s.records.end());
    // Both files have the same modification time, so the earlier copy can be told only by the date
    // inside the line: 500 seconds ago, not 400.
    EXPECT_EQ(forked->date, now.addSecs(-500));
}

TEST(UsageReader, CodexWindowsNewestReadingAndExpiry)
{
    const Roots roots;
    UsageReader reader;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime future = now.addSecs(3600);
    // Two files report the 300-minute window; the later log line wins,
    // whichever file holds it. The weekly window's newest reading has
    // expired: that window is left out. A window without a reset date stays.
    write(roots.codex + QStringLiteral("/x/late.jsonl"),
          codexLine(now.addSecs(-60), 1, "{\"primary\":" + window(70, 300, future) + "}"), now);
    write(roots.codex + QStringLiteral("/y/early.jsonl"),
          codexLine(now.addSecs(-600), 2,
                    "{\"primary\":" + window(10, 300, future) + ",\"secondary\":" + window(5, 10080, future) + "}")
              + codexLine(now.addSecs(-30), 3,
                          "{\"primary\":null,\"secondary\":" + window(6, 10080, now.addSecs(-1)) + "}")
              + codexLine(now.addSecs(-20), 4, "{\"primary\":" + window(1, 60, std::nullopt) + "}"),
          now);
    const UsageSnapshot s = reader.read(roots.claude, roots.codex, now);
    // Of three windows seen, two remain. The weekly one's newest reading, from 30 seconds ago,
    // expired a second ago, and the reader must not fall back to the older reading of 5 %,
    // although its reset still lies ahead. The result is ordered by window length.
    ASSERT_EQ(s.codexLimits.size(), 2);
    EXPECT_EQ(s.codexLimits[0].windowMinutes, 60);
    EXPECT_FALSE(s.codexLimits[0].resetsAt);
    EXPECT_EQ(s.codexLimits[1].windowMinutes, 300);
    EXPECT_EQ(s.codexLimits[1].usedPercent, 70);
    EXPECT_TRUE(s.claudeLimits.isEmpty());
}

TEST(UsageReader, OverlappingCallsAreServedOneAtATime)
{
    const Roots roots;
    UsageReader reader;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 40; ++i) {
        QByteArray data;
        // Ids combine file and line number, so no reply repeats and 40 files of 50 lines give 2000
        // records.
        for (int j = 0; j < 50; ++j)
            data += claudeLine(QByteArray("m" + QByteArray::number(i) + "_" + QByteArray::number(j)).constData(),
                               now.addSecs(-j), j);
        write(roots.claude + QStringLiteral("/-p/f%1.jsonl").arg(i), data, now.addSecs(-i));
    }
    // Sized before the threads start, so each one fills its own element and the list does not grow
    // meanwhile.
    QList<UsageSnapshot> results(6);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] { results[t] = reader.read(roots.claude, roots.codex, now); });
    // All threads must have ended before the results and the reader's counters are looked at.
    for (std::thread& t : threads)
        t.join();
    for (const UsageSnapshot& s : results)
        EXPECT_EQ(s.records.size(), 2000);
    EXPECT_EQ(reader.cachedFiles(), 40);
    // The counter belongs to the latest call, so 0 means that the last of the six found all 40
    // files in the cache.
    EXPECT_EQ(reader.lastParsed(), 0); // only the first call parsed
}
