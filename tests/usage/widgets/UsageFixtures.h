// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include "catalogue/Paths.h"
#include "usage/UsageStore.h"

// The usage of the sandbox home: a Claude transcript and a Codex rollout the
// real usage store reads.
namespace UsageFixtures {

using namespace Qt::StringLiterals;

// The time is turned to UTC first, so the stamp ends in "Z" and reads the same in every time zone
// of the machine running the tests.
inline QByteArray iso(const QDateTime& d)
{
    return d.toUTC().toString(Qt::ISODateWithMs).toUtf8();
}

// Creates the parent folders as needed and replaces a file already there. A failed open ends only
// this helper: the fatal assertion marks the test as failed, but the caller goes on.
inline void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// One whole transcript line with its newline, so that several can be joined with + into one file.
// The id and the model go into the JSON unescaped and must hold no quotes or backslashes.
inline QByteArray claudeLine(const char* id, const QDateTime& at, const char* model, qint64 input, qint64 cached,
                             qint64 output)
{
    return "{\"type\":\"assistant\",\"timestamp\":\"" + iso(at) + "\",\"message\":{\"id\":\"" + id + "\",\"model\":\""
           + model + "\",\"usage\":{\"input_tokens\":" + QByteArray::number(input) + ",\"cache_read_input_tokens\":"
           + QByteArray::number(cached) + ",\"output_tokens\":" + QByteArray::number(output) + "}}}\n";
}

// A rate-limit window that renews two hours from now, given in seconds since the epoch. 300
// minutes make the five-hour limit, 10080 (7 × 24 × 60) the weekly one.
inline QByteArray window(double percent, int minutes)
{
    return "{\"used_percent\":" + QByteArray::number(percent) + ",\"window_minutes\":" + QByteArray::number(minutes)
           + ",\"resets_at\":" + QByteArray::number(QDateTime::currentDateTime().addSecs(7200).toSecsSinceEpoch())
           + "}";
}

// Today: opus 10,000 + 500, a tiny haiku reply and a cache-only one; three
// days ago opus 40,000; twelve days ago 1,000,000 (only in "30 días").
// Codex: one reply today with a five-hour reading of 120 % and a weekly
// one of 84.6 %.
inline void fixtures()
{
    // Transcripts a test before added beside these, under other file names, would be counted too,
    // so both folders go first.
    QDir(Paths::codexDir()).removeRecursively();
    QDir(Paths::claudeDir()).removeRecursively();
    const QDateTime now = QDateTime::currentDateTime();
    // One minute past local midnight: whole days taken from it, such as the three of reply "d",
    // land on the calendar day meant at whatever hour the tests run.
    const QDateTime today = QDateTime(now.date(), QTime(0, 0)).addSecs(60);
    // The big opus reply is set at 01:01, or at the present moment when the tests run earlier than
    // that, so that it doesn't lie ahead of the clock.
    write(Paths::claudeDir() + u"/projects/-tmp-u/u.jsonl"_s,
          claudeLine("a", std::min(now, today.addSecs(3600)), "claude-opus-4-5", 10000, 2000, 500)
              + claudeLine("b", today, "claude-haiku-4-5", 10, 0, 2)
              + claudeLine("c", today, "claude-sonnet-4-5", 0, 7000, 0)
              + claudeLine("d", today.addDays(-3), "claude-opus-4-5", 40000, 0, 0)
              + claudeLine("e", today.addDays(-12), "claude-opus-4-5", 1000000, 0, 0));
    write(Paths::codexDir() + u"/sessions/%1/rollout-d.jsonl"_s.arg(now.toString(u"yyyy/MM/dd"_s)),
          "{\"timestamp\":\"" + iso(today)
              + "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":"
                "{\"total_token_usage\":{\"input_tokens\":300,\"output_tokens\":30,\"total_tokens\":330},"
                "\"last_token_usage\":{\"input_tokens\":300,\"output_tokens\":30}},"
                "\"rate_limits\":{\"primary\":"
              + window(120, 300) + ",\"secondary\":" + window(84.6, 10080) + "}}}\n");
}

// The spy is made before the refresh so that it is connected when the signal comes. The wait runs
// the event loop for up to ten seconds and needs a signal sent during the wait itself, not one
// sent inside refresh().
inline void read(UsageStore& usage)
{
    QSignalSpy changed(&usage, &UsageStore::snapshotChanged);
    usage.refresh(true);
    ASSERT_TRUE(changed.wait(10000));
}

} // namespace UsageFixtures
