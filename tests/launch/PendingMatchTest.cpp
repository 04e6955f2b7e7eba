// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>

#include "Sandbox.h"
#include "launch/PendingMatch.h"

namespace {

// Checks how PendingMatch::find pairs a launch with one of the listed sessions, and which folders
// PendingMatch::orphans reports. The helpers build sessions and launches around one fixed instant,
// t0, so a case is told by its offset in seconds. find tries a known conversation id first and
// otherwise goes by tool, folder and time; duplicates, marked by forkOf, follow stricter rules,
// and ids already given away are passed over. The orphans test works on real folders in the
// sandbox instead.
const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// A missing start makes find fall back on mtime, which defaults to one hour after t0 and so looks
// recent. A case about an old log without a start has to pass its own mtime.
SessionInfo session(const QString& id, Source source, const QString& cwd, std::optional<QDateTime> start,
                    QDateTime mtime = t0.addSecs(3600))
{
    SessionInfo s;
    s.id = id;
    s.source = source;
    s.cwd = cwd;
    s.start = start;
    s.mtime = mtime;
    return s;
}

// Leaves claudeSessionId, forkOf and excluded unset, which puts the record on the plain folder
// rule until a test fills them in.
LaunchRecord launch(Source source, const QString& cwd)
{
    LaunchRecord r;
    r.source = source;
    r.cwd = cwd;
    r.started = t0;
    return r;
}

// find returns an index that holds just for the list it was given; turning it into an id here
// keeps the expectations free of positions.
std::optional<QString> matched(const LaunchRecord& r, const QList<SessionInfo>& sessions)
{
    const auto i = PendingMatch::find(r, sessions);
    return i ? std::optional<QString>(sessions[*i].id) : std::nullopt;
}

} // namespace

TEST(PendingMatch, ByClaudeIdWhateverTheFolder)
{
    LaunchRecord r = launch(Source::claude, QStringLiteral("/p/a"));
    r.claudeSessionId = QStringLiteral("abc");
    // "x" fits by tool, folder and time, while "abc" differs in tool and folder and is 30 days
    // old. The id still wins.
    const QList<SessionInfo> sessions{
        session(QStringLiteral("x"), Source::claude, QStringLiteral("/p/a"), t0),
        session(QStringLiteral("abc"), Source::codex, QStringLiteral("/elsewhere"), t0.addDays(-30))};
    EXPECT_EQ(matched(r, sessions), QStringLiteral("abc"));
    // Not listed yet: the folder decides.
    r.claudeSessionId = QStringLiteral("not-yet");
    // A record with forkOf set does not fall back like this; see ClaudeDuplicateWaitsForItsId.
    EXPECT_EQ(matched(r, sessions), QStringLiteral("x"));
}

TEST(PendingMatch, ByFolderWithinTenSeconds)
{
    const QString cwd = QStringLiteral("/home/u/quorvantel/demo");
    // The early limit is inclusive: a start 10 s before the launch passes, 11 s does not. On the
    // late side 300 s still passes. Folders are compared as text, so one trailing slash makes
    // another folder. In the last case "old" fails at -600 s and "late" is taken although "soon"
    // is nearer to t0, so the order of the list decides between sessions that qualify.
    const struct
    {
        const char* what;
        QList<SessionInfo> sessions;
        std::optional<QString> expected;
    } cases[] = {
        {"3 s before", {session(QStringLiteral("s"), Source::claude, cwd, t0.addSecs(-3))}, QStringLiteral("s")},
        {"exactly 10 s before",
         {session(QStringLiteral("s"), Source::claude, cwd, t0.addSecs(-10))},
         QStringLiteral("s")},
        {"11 s before", {session(QStringLiteral("s"), Source::claude, cwd, t0.addSecs(-11))}, std::nullopt},
        {"other tool", {session(QStringLiteral("s"), Source::codex, cwd, t0)}, std::nullopt},
        {"other folder", {session(QStringLiteral("s"), Source::claude, cwd + QLatin1Char('/'), t0)}, std::nullopt},
        {"no start: modification time",
         {session(QStringLiteral("s"), Source::claude, cwd, std::nullopt, t0)},
         QStringLiteral("s")},
        {"no start, old log",
         {session(QStringLiteral("s"), Source::claude, cwd, std::nullopt, t0.addSecs(-60))},
         std::nullopt},
        {"first qualifying in list order",
         {session(QStringLiteral("old"), Source::claude, cwd, t0.addSecs(-600)),
          session(QStringLiteral("late"), Source::claude, cwd, t0.addSecs(300)),
          session(QStringLiteral("soon"), Source::claude, cwd, t0.addSecs(1))},
         QStringLiteral("late")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matched(launch(Source::claude, cwd), c.sessions), c.expected) << c.what;
}

TEST(PendingMatch, ClaudeDuplicateWaitsForItsId)
{
    const QString cwd = QStringLiteral("/p");
    LaunchRecord r = launch(Source::claude, cwd);
    r.forkOf = QStringLiteral("orig");
    r.claudeSessionId = QStringLiteral("copy");
    // Both sessions pass the tool, folder and time rules, so without forkOf the launch would take
    // "orig", the very session it was copied from.
    QList<SessionInfo> sessions{session(QStringLiteral("orig"), Source::claude, cwd, t0.addSecs(5)),
                                session(QStringLiteral("other"), Source::claude, cwd, t0.addSecs(6))};
    EXPECT_EQ(matched(r, sessions), std::nullopt);
    // A start one day before the launch would fail the time rule; the id makes it irrelevant.
    sessions << session(QStringLiteral("copy"), Source::claude, cwd, t0.addDays(-1));
    EXPECT_EQ(matched(r, sessions), QStringLiteral("copy"));
}

TEST(PendingMatch, CodexDuplicateByLogTimeSkippingExcluded)
{
    const QString cwd = QStringLiteral("/p");
    LaunchRecord r = launch(Source::codex, cwd);
    r.forkOf = QStringLiteral("orig");
    // These two were written 30 and 40 s after the launch and come first in the list, so nothing
    // but the exclusion keeps them from being matched.
    r.excluded = QStringList{QStringLiteral("orig"), QStringLiteral("older")};
    // The duplicate's log starts with the copied history (an old start) but
    // was written after the launch.
    const QList<SessionInfo> sessions{
        session(QStringLiteral("orig"), Source::codex, cwd, t0.addDays(-2), t0.addSecs(30)),
        session(QStringLiteral("older"), Source::codex, cwd, t0.addDays(-1), t0.addSecs(40)),
        session(QStringLiteral("stale"), Source::codex, cwd, t0.addDays(-2), t0.addSecs(-20)),
        session(QStringLiteral("dup"), Source::codex, cwd, t0.addDays(-2), t0.addSecs(20)),
    };
    // "stale" was last written 20 s before the launch and is too old; "dup" was written 20 s after
    // it. Judged by their starts, two days back, both would fail.
    EXPECT_EQ(matched(r, sessions), QStringLiteral("dup"));
}

TEST(PendingMatch, ASessionTakenInThisPassIsNotGivenAgain)
{
    const QString cwd = QStringLiteral("/p/a");
    const QList<SessionInfo> sessions{session(QStringLiteral("one"), Source::codex, cwd, t0.addSecs(5)),
                                      session(QStringLiteral("two"), Source::codex, cwd, t0.addSecs(9))};
    const LaunchRecord byFolder = launch(Source::codex, cwd);
    // The third argument holds the ids already given away. With "one" taken, the next session that
    // qualifies is at index 1.
    EXPECT_EQ(PendingMatch::find(byFolder, sessions, {QStringLiteral("one")}), 1);
    EXPECT_EQ(PendingMatch::find(byFolder, sessions, {QStringLiteral("one"), QStringLiteral("two")}), std::nullopt);
    // Known by its id, but that session went to another launch: it waits.
    LaunchRecord byId = launch(Source::claude, QStringLiteral("/p/b"));
    // Neither listed session shares this launch's tool or folder, so the id is its one way to a
    // match.
    byId.claudeSessionId = QStringLiteral("two");
    EXPECT_EQ(PendingMatch::find(byId, sessions), 1);
    EXPECT_EQ(PendingMatch::find(byId, sessions, {QStringLiteral("two")}), std::nullopt);
}

TEST(PendingMatch, OrphanFoldersOfTheBaseFolder)
{
    // Of the entries made here two are to be reported: "demo" and "linked", since a link to a
    // folder counts as a folder. The hidden ".git", the plain file and the two folders passed in
    // as known are left out.
    const QString base = Sandbox::current().home() + QLatin1String("/quorvantel");
    ASSERT_TRUE(QDir().mkpath(base + QLatin1String("/.git")));
    ASSERT_TRUE(QDir().mkpath(base + QLatin1String("/demo")));
    ASSERT_TRUE(QDir().mkpath(base + QLatin1String("/used")));
    ASSERT_TRUE(QDir().mkpath(base + QLatin1String("/smart")));
    ASSERT_TRUE(QDir().mkpath(Sandbox::current().root() + QLatin1String("/target")));
    ASSERT_TRUE(QFile::link(Sandbox::current().root() + QLatin1String("/target"), base + QLatin1String("/linked")));
    ASSERT_TRUE(writeFile(base + QLatin1String("/notas.txt"), "x"));

    // Five seconds of slack, because file times can be coarser than the clock or lag a little
    // behind it.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    QList<PendingMatch::Orphan> found =
        PendingMatch::orphans(base, {base + QLatin1String("/used")}, {base + QLatin1String("/smart")});
    // Sorted by name so that the indices below do not depend on the order in which the folder is
    // read.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].name, QStringLiteral("demo"));
    EXPECT_EQ(found[0].path, base + QLatin1String("/demo"));
    EXPECT_GE(found[0].created, before);
    EXPECT_EQ(found[1].name, QStringLiteral("linked"));

    // A base folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(PendingMatch::orphans(base + QLatin1String("-missing"), {}, {}).isEmpty());
}
