// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include "Sandbox.h"
#include "base/L10n.h"
#include "usage/FormatTokens.h"
#include "usage/UsageParser.h"

namespace {

// Pins down how JSONL logs of two command-line tools become usage records, limit readings and a
// last model name, and how token counts are shortened for display. Inputs are fixture logs below
// this folder, or small files written into the sandbox when a case needs exact lines. Lists are
// sorted by key or window length before they are compared, so the parser's own order is not part
// of the contract. The last case also sets the interface language and the default QLocale, which
// are process-wide.
const QString kData = QStringLiteral(QV_TEST_DATA "/usage");

// Needs the trailing Z to give a UTC time; text that does not parse gives an invalid QDateTime.
QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

// Fills UsageRecord by position, so the arguments follow its field order. The input count excludes
// cached tokens, which have their own field.
UsageRecord record(const char* key, const char* date, Family family, const char* model, qint64 input, qint64 cached,
                   qint64 output)
{
    return {QString::fromUtf8(key), utc(date), family, QString::fromUtf8(model), input, cached, output};
}

// Works on a copy. The sort is not stable, so it gives a fixed order only while keys are unique
// within a list.
QList<UsageRecord> sorted(QList<UsageRecord> records)
{
    std::sort(records.begin(), records.end(), [](const UsageRecord& a, const UsageRecord& b) { return a.key < b.key; });
    return records;
}

// Orders by window length, which is enough because a result is expected to hold one reading per
// window.
QList<UsageLimit> sortedLimits(QList<UsageLimit> limits)
{
    std::sort(limits.begin(), limits.end(),
              [](const UsageLimit& a, const UsageLimit& b) { return a.windowMinutes < b.windowMinutes; });
    return limits;
}

// Returns the first log in QDir's name order, or an empty string if the folder has none. Where a
// folder holds several logs, as Claude's does, the others are ignored.
QString realFile(const QString& tool)
{
    const QStringList names = QDir(kData + QStringLiteral("/real/") + tool).entryList({QStringLiteral("*.jsonl")});
    return names.isEmpty() ? QString() : kData + QStringLiteral("/real/") + tool + QLatin1Char('/') + names.first();
}

// Text for failure messages, one line per record with the counts as input/cached/output. The
// family is not printed, so two lists that differ only in family look alike here.
std::string show(const QList<UsageRecord>& records)
{
    std::string out;
    for (const UsageRecord& r : records)
        out += QStringLiteral("%1 %2 %3 %4/%5/%6\n")
                   .arg(r.key, r.date.toString(Qt::ISODateWithMs), r.model)
                   .arg(r.input)
                   .arg(r.cached)
                   .arg(r.output)
                   .toStdString();
    return out;
}

} // namespace

TEST(UsageParser, ClaudeTranscriptEdgeCases)
{
    // One record per reply (the last of its lines), keyed by message id,
    // else uuid, else the date; synthetic, user, undated and malformed
    // lines give nothing; a CR before the line feed is JSON white space.
    const QList<UsageRecord> expected = sorted({
        record("claude:msg_repeat", "2026-12-01T10:00:03.500Z", Family::claude, "claude-opus-4-5", 15, 100, 7),
        record("claude:1796122800.25", "2026-12-01T11:00:00.250Z", Family::claude, "claude-haiku-4-5", 30, 0, 40),
        record("claude:uuid-only", "2026-12-01T11:00:00.000Z", Family::claude, "claude-haiku-4-5", 8, 0, -2),
        record("claude:a-12", "2026-12-01T13:00:00.000Z", Family::claude, "claude-sonnet-4-5", 1, 0, 1),
        record("claude:msg_crlf", "2026-12-01T13:05:00.000Z", Family::claude, "claude-sonnet-4-5", 6, 0, 6),
    });
    // A key made from the date is the time in seconds with its fraction: 11:00:00.250 UTC on 1
    // December 2026 becomes 1796122800.25. The record with output -2 shows that a negative count
    // is kept and not raised to 0.
    const QList<UsageRecord> got = sorted(UsageParser::claude(kData + QStringLiteral("/claude-edge.jsonl")));
    EXPECT_EQ(got, expected) << show(got);
    const auto repeat = std::find_if(got.begin(), got.end(),
                                     [](const UsageRecord& r) { return r.key == QLatin1String("claude:msg_repeat"); });
    // Stops the case here if the key is missing, since the next line dereferences the iterator.
    ASSERT_NE(repeat, got.end());
    // The total includes cached tokens: 15 + 100 + 7 = 122.
    EXPECT_EQ(repeat->total(), 122);
}

TEST(UsageParser, CodexRolloutEdgeCases)
{
    // Replies before the first turn context count for "codex"; the first
    // line of a running total wins; the cached count is taken out of the
    // input, never below 0; each window's last reading wins, with or
    // without usage on its line.
    const UsageParser::CodexUsage got = UsageParser::codex(kData + QStringLiteral("/codex-edge.jsonl"));
    // A key joins the running total, its input and its output, so 330:300:30 stands for 300 + 30 =
    // 330. The counts beside it are that reply's own share: the input went from 100 to 300 and the
    // output from 10 to 30, which gives 200 and 20.
    const QList<UsageRecord> expected = sorted({
        record("codex:110:100:10", "2026-12-02T09:00:01.000Z", Family::openai, "codex", 40, 60, 10),
        record("codex:330:300:30", "2026-12-02T09:00:03.000Z", Family::openai, "gpt-5-codex", 200, 0, 20),
        record("codex:440:400:40", "2026-12-02T09:00:06.000Z", Family::openai, "gpt-5-codex", 0, 80, 10),
        record("codex:550:500:50", "2026-12-02T09:00:11.000Z", Family::openai, "gpt-5.2", 100, 0, 10),
    });
    EXPECT_EQ(sorted(got.records), expected) << show(sorted(got.records));
    const QList<UsageLimit> limits = sortedLimits(got.limits);
    ASSERT_EQ(limits.size(), 2);
    // No expected record carries the time 09:00:07, so a reading can be taken from a line that
    // yields no record. The two windows keep separate dates because each follows its own last
    // reading.
    EXPECT_EQ(limits[0], (UsageLimit{31, 300, std::nullopt, utc("2026-12-02T09:00:07.000Z")}));
    EXPECT_EQ(limits[1], (UsageLimit{50, 10080, std::nullopt, utc("2026-12-02T09:00:03.000Z")}));
}

TEST(UsageParser, CodexReadingsOfOneLine)
{
    struct Case
    {
        const char* rateLimits;
        QList<UsageLimit> expected;
    };
    const QDateTime at = utc("2026-12-02T09:00:00.000Z");
    const QDateTime reset = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    // What one line may yield: a window without a length is dropped, while a missing or
    // non-numeric reset only leaves the reset empty. A fractional length is cut, so 10080.9
    // becomes 10080. When both entries name the same window, the secondary one wins. A reset of
    // 1e300 seconds is held at 8.64e15 milliseconds, which is 100 million days after the epoch,
    // instead of overflowing.
    const Case cases[] = {
        {R"({"primary":{"used_percent":12.5,"window_minutes":300,"resets_at":1800000000}})", {{12.5, 300, reset, at}}},
        {R"({"primary":{"used_percent":12.5,"window_minutes":300}})", {{12.5, 300, std::nullopt, at}}},
        {R"({"primary":{"used_percent":12.5,"resets_at":1800000000}})", {}},
        {R"({"primary":null,"secondary":{"used_percent":99,"window_minutes":10080.9,"resets_at":"soon"}})",
         {{99, 10080, std::nullopt, at}}},
        {R"({"primary":{"used_percent":1,"window_minutes":300},"secondary":{"used_percent":2,"window_minutes":300}})",
         {{2, 300, std::nullopt, at}}},
        {R"("none")", {}},
        {R"({"primary":{"used_percent":5,"window_minutes":300,"resets_at":1e300}})",
         {{5, 300, QDateTime::fromMSecsSinceEpoch(qint64(8.64e15), Qt::UTC), at}}},
    };
    const QString path = Sandbox::current().root() + QStringLiteral("/one.jsonl");
    for (const Case& c : cases) {
        // The case's JSON is spliced in as the last payload field, and the two closing braces end
        // the payload and the line's object. There is no token usage in the payload, which is why
        // the same line must give no records.
        const QByteArray line =
            QByteArrayLiteral(
                R"({"timestamp":"2026-12-02T09:00:00Z","type":"event_msg","payload":{"type":"token_count","rate_limits":)")
            + c.rateLimits + "}}\n";
        ASSERT_TRUE(writeFile(path, line));
        EXPECT_EQ(sortedLimits(UsageParser::codex(path).limits), c.expected) << c.rateLimits;
        EXPECT_TRUE(UsageParser::codex(path).records.isEmpty());
    }
}

TEST(UsageParser, RealToolLogs)
{
    // Logs the installed claude and codex wrote against the stand-in, which
    // answered every request with 1200 input, 300 cache-write, 4500
    // cache-read and 80 output tokens (Claude), 2000 input of which 1500
    // cached and 120 output (Codex), and Codex windows of 42.5 % (300
    // minutes, with a reset) and 91 % (10080 minutes, without).
    const QStringList claudeFiles = QDir(kData + QStringLiteral("/real/claude")).entryList({QStringLiteral("*.jsonl")});
    // The totals checked after the loop count replies over both files, so a missing log has to
    // stop the case here.
    ASSERT_EQ(claudeFiles.size(), 2);
    int replies = 0;
    QSet<QString> models;
    for (const QString& name : claudeFiles) {
        const QString path = kData + QStringLiteral("/real/claude/") + name;
        const QList<UsageRecord> records = UsageParser::claude(path);
        for (const UsageRecord& r : records) {
            EXPECT_TRUE(r.key.startsWith(QLatin1String("claude:msg_"))) << r.key.toStdString();
            EXPECT_EQ(r.family, Family::claude);
            // Cache writes count as input and cache reads do not: 1200 + 300 = 1500, with the 4500
            // reads kept apart as cached.
            EXPECT_EQ(r.input, 1500);
            EXPECT_EQ(r.cached, 4500);
            EXPECT_EQ(r.output, 80);
            EXPECT_TRUE(r.date.isValid());
            models.insert(r.model);
        }
        replies += int(records.size());
        // Checked first because the next line dereferences the optional.
        ASSERT_TRUE(UsageParser::lastModel(path, Source::claude).has_value());
        // The set already holds the models of this file's records, so the last model must be one
        // that the record parser also saw.
        EXPECT_TRUE(models.contains(*UsageParser::lastModel(path, Source::claude)));
    }
    EXPECT_EQ(replies, 3); // one answer; a tool call and the answer after it
    EXPECT_EQ(models.size(), 2);

    const QString rollout = realFile(QStringLiteral("codex"));
    const UsageParser::CodexUsage codex = UsageParser::codex(rollout);
    ASSERT_EQ(codex.records.size(), 3); // two turns, the second with a tool call
    QSet<QString> keys;
    for (const UsageRecord& r : codex.records) {
        EXPECT_EQ(r.model, QStringLiteral("gpt-5-codex"));
        // The log's input includes the cached part, so 2000 - 1500 = 500 remains.
        EXPECT_EQ(r.input, 500);
        EXPECT_EQ(r.cached, 1500);
        EXPECT_EQ(r.output, 120);
        keys.insert(r.key);
    }
    // The keys carry the running total and not the single reply: the first is 2000 + 120 = 2120,
    // and after three equal replies it is 3 × 2120 = 6360.
    EXPECT_TRUE(keys.contains(QStringLiteral("codex:2120:2000:120")));
    EXPECT_TRUE(keys.contains(QStringLiteral("codex:6360:6000:360")));
    const QList<UsageLimit> limits = sortedLimits(codex.limits);
    ASSERT_EQ(limits.size(), 2);
    // Exact comparison of doubles works here because 42.5 has an exact binary form.
    EXPECT_EQ(limits[0].usedPercent, 42.5);
    EXPECT_EQ(limits[0].windowMinutes, 300);
    EXPECT_TRUE(limits[0].resetsAt.has_value());
    EXPECT_EQ(limits[1].usedPercent, 91);
    EXPECT_EQ(limits[1].windowMinutes, 10080);
    EXPECT_FALSE(limits[1].resetsAt.has_value());
    EXPECT_EQ(UsageParser::lastModel(rollout, Source::codex), QStringLiteral("gpt-5-codex"));
    // The wrong parser on a file finds nothing of the other tool's.
    EXPECT_TRUE(UsageParser::claude(rollout).isEmpty());
    EXPECT_TRUE(UsageParser::codex(realFile(QStringLiteral("claude"))).records.isEmpty());
}

TEST(UsageParser, UnreadableFilesGiveNothing)
{
    const QString root = Sandbox::current().root();
    const QString empty = root + QStringLiteral("/empty.jsonl");
    const QString locked = root + QStringLiteral("/locked.jsonl");
    writeFile(empty, {});
    QFile::copy(kData + QStringLiteral("/claude-edge.jsonl"), locked);
    // Takes away all permissions after the copy, so the content is a valid log and only opening it
    // fails.
    QFile::setPermissions(locked, {});
    QDir().mkpath(root + QStringLiteral("/folder.jsonl"));
    const bool root_ = ::geteuid() == 0; // root reads files whatever their mode
    // Three ways to have nothing to read: no such file, a file of zero bytes, and a directory
    // whose name ends like a log. Each must give the same empty results without an error.
    for (const QString& path :
         QStringList{root + QStringLiteral("/missing.jsonl"), empty, root + QStringLiteral("/folder.jsonl")}) {
        EXPECT_TRUE(UsageParser::claude(path).isEmpty()) << path.toStdString();
        EXPECT_EQ(UsageParser::codex(path), UsageParser::CodexUsage{});
        EXPECT_FALSE(UsageParser::lastModel(path, Source::claude));
        EXPECT_FALSE(UsageParser::lastModel(path, Source::codex));
    }
    if (!root_) {
        EXPECT_TRUE(UsageParser::claude(locked).isEmpty());
        EXPECT_FALSE(UsageParser::lastModel(locked, Source::claude));
    }
}

TEST(UsageParser, LastModelRules)
{
    const QString path = Sandbox::current().root() + QStringLiteral("/c.jsonl");
    struct Case
    {
        const char* lines;
        Source source;
        std::optional<QString> expected;
    };
    // In the first case only the opening line qualifies. After it come a side chain, a synthetic
    // model, a user line, a model that is a number, a message that is a string, and a line cut off
    // in the middle. The second case shows that an explicit false for the side chain, a CR and
    // trailing blank lines do no harm. For Codex, the type must stand at the top level and not
    // inside the payload, and a null model does not replace an earlier one. A log read as the
    // other source gives nothing.
    const Case cases[] = {
        {"{\"type\":\"assistant\",\"message\":{\"model\":\"claude-opus-4-5\"}}\n"
         "{\"type\":\"assistant\",\"isSidechain\":true,\"message\":{\"model\":\"claude-haiku-4-5\"}}\n"
         "{\"type\":\"assistant\",\"message\":{\"model\":\"<synthetic>\"}}\n"
         "{\"type\":\"user\",\"message\":{\"model\":\"claude-sonnet-4-5\"}}\n"
         "{\"type\":\"assistant\",\"message\":{\"model\":7}}\n"
         "{\"type\":\"assistant\",\"model\":\"x\",\"message\":\"m\"}\n"
         "{\"type\":\"assistant\",\"message\":{\"model\":\"cut",
         Source::claude, QStringLiteral("claude-opus-4-5")},
        {"{\"type\":\"assistant\",\"isSidechain\":false,\"message\":{\"model\":\"claude-sonnet-4-5\"}}\r\n\n\n",
         Source::claude, QStringLiteral("claude-sonnet-4-5")},
        {"{\"type\":\"turn_context\",\"payload\":{\"model\":\"gpt-5\"}}\n"
         "{\"type\":\"turn_context\",\"payload\":{\"model\":null}}\n"
         "{\"type\":\"event_msg\",\"payload\":{\"type\":\"turn_context\",\"model\":\"gpt-4\"}}\n",
         Source::codex, QStringLiteral("gpt-5")},
        {"{\"type\":\"turn_context\",\"payload\":{\"model\":\"gpt-5\"}}\n", Source::claude, std::nullopt},
        {"{\"type\":\"assistant\",\"message\":{\"model\":\"claude-opus-4-5\"}}\n", Source::codex, std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path, c.lines));
        EXPECT_EQ(UsageParser::lastModel(path, c.source), c.expected) << c.lines;
    }
    EXPECT_EQ(UsageParser::lastModel(kData + QStringLiteral("/claude-edge.jsonl"), Source::claude),
              QStringLiteral("claude-sonnet-4-5"));
    EXPECT_EQ(UsageParser::lastModel(kData + QStringLiteral("/codex-edge.jsonl"), Source::codex),
              QStringLiteral("gpt-5.2"));
    // An imported ChatGPT conversation names models its own way: none.
    EXPECT_FALSE(
        UsageParser::lastModel(QStringLiteral(QV_TEST_DATA "/catalogue/chatgpt/conversations.json"), Source::chatgpt));
}

TEST(UsageParser, LastModelOfLargeFiles)
{
    const QString path = Sandbox::current().root() + QStringLiteral("/big.jsonl");
    const QByteArray filler = "{\"type\":\"user\",\"message\":{\"content\":\"" + QByteArray(1000, 'x') + "\"}}\n";
    const QByteArray first = "{\"type\":\"assistant\",\"message\":{\"model\":\"claude-first\"}}\n";
    const QByteArray last = "{\"type\":\"assistant\",\"message\":{\"model\":\"claude-last\"}}\n";
    const int fillers = 3000; // about 3 MB
    // Puts a reply at the start, 3000 fillers, optionally a second reply, 500 more fillers and
    // then the given tail. A filler line is 1041 bytes, so the second reply sits about 520 kB from
    // the end, inside the last 1,000,000 bytes, while the first is about 3.6 MB away.
    auto build = [&](bool withLast, const QByteArray& longTail) {
        QByteArray data = first;
        for (int i = 0; i < fillers; ++i)
            data += filler;
        if (withLast)
            data += last;
        for (int i = 0; i < 500; ++i)
            data += filler;
        data += longTail;
        return data;
    };
    // The answer in the last 1,000,000 bytes.
    ASSERT_TRUE(writeFile(path, build(true, {})));
    EXPECT_EQ(UsageParser::lastModel(path, Source::claude), QStringLiteral("claude-last"));
    // Only at the very start: found by reading further back.
    ASSERT_TRUE(writeFile(path, build(false, {})));
    EXPECT_EQ(UsageParser::lastModel(path, Source::claude), QStringLiteral("claude-first"));
    // A line cut by the 1,000,000-byte tail is read whole further back: the
    // last reply is one line longer than the tail.
    const QByteArray huge = "{\"type\":\"assistant\",\"message\":{\"model\":\"claude-huge\",\"content\":\""
                            + QByteArray(1500000, 'y') + "\"}}\n";
    // The claude-last line is in this file too, just before the 500 fillers, so a reader that
    // skipped the cut line and went on backwards would give that older answer.
    ASSERT_TRUE(writeFile(path, build(true, huge)));
    EXPECT_EQ(UsageParser::lastModel(path, Source::claude), QStringLiteral("claude-huge"));
    // A long line spanning several blocks further back.
    const QByteArray longFirst = "{\"type\":\"assistant\",\"message\":{\"model\":\"claude-long\",\"content\":\""
                                 + QByteArray(20 << 20, 'z') + "\"}}\n";
    // The first line alone holds 20 MiB of padding and about 3.1 MB of fillers follow it, so its
    // start lies some 24 MB from the end of the file. The model name stands near that start, so
    // the pieces must be joined before the line can be parsed.
    QByteArray data = longFirst;
    for (int i = 0; i < fillers; ++i)
        data += filler;
    ASSERT_TRUE(writeFile(path, data));
    EXPECT_EQ(UsageParser::lastModel(path, Source::claude), QStringLiteral("claude-long"));
}

TEST(UsageParser, FormatTokens)
{
    // The language decides the unit words and the default QLocale the separators, which is why the
    // English column still reads "mil".
    L10n::setLanguage(QStringLiteral("es"));
    struct Case
    {
        qint64 count;
        const char* spanish;
        const char* english;
    };
    // Up to three significant digits are kept and trailing zeros dropped, so 1234 gives 1,23,
    // 12345 gives 12,3 and 1000 gives 1. Rounding can move 999999 up to 1 M, but 999999999 stays
    // 1000 M, because the largest unit starts at 1000000000. That unit has one fixed decimal,
    // hence 1,0. Spanish groups digits from five on, English from four.
    const Case cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1 mil", "1 mil"},
        {1234, "1,23 mil", "1.23 mil"},
        {12345, "12,3 mil", "12.3 mil"},
        {123456, "123 mil", "123 mil"},
        {999999, "1 M", "1 M"},
        {1500000, "1,5 M", "1.5 M"},
        {45600000, "45,6 M", "45.6 M"},
        {999999999, "1000 M", "1000 M"},
        {1000000000, "1,0 mil M", "1.0 mil M"},
        {2500000000, "2,5 mil M", "2.5 mil M"},
        {1234500000000, "1234,5 mil M", "1,234.5 mil M"},
        {12345600000000, "12.345,6 mil M", "12,345.6 mil M"},
    };
    for (const Case& c : cases) {
        // The default locale is process-wide and is switched before each call, so a formatter that
        // kept the first locale it saw would fail the English check.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        // As a std::string the result is compared with the literal by content, byte for byte, so
        // the kind of space before the unit matters too.
        EXPECT_EQ(formatTokens(c.count).toStdString(), c.spanish) << c.count;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(formatTokens(c.count).toStdString(), c.english) << c.count;
    }
}
