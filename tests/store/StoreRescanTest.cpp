// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QThreadPool>

#include "StoreSupport.h"
#include "store/OrgFile.h"
#include "store/Rescan.h"
#include "store/ScanCache.h"
#include "base/Spawn.h"
#include "catalogue/DemoData.h"
#include "launch/ReferenceDate.h"
#include "settings/Settings.h"

namespace {

// Runs Store, Rescan and ScanCache against real files in a sandbox. Tests first write session
// logs, a cache file or an organisation file, then either build a Store, whose constructor starts
// a rescan, or call Rescan functions directly. They compare the published sessions, the progress
// lines and the cache on disk. Many put a marker title into cached records, so a record that still
// has it was kept and one without it was read again. Input has to be on disk before the Store is
// built, or it may miss the first rescan.
const QString kA = QStringLiteral("aaaa1111-0000-4000-8000-000000000001");
const QString kB = QStringLiteral("bbbb2222-0000-4000-8000-000000000002");
const QString kC = QStringLiteral("cccc3333-0000-4000-8000-000000000003");

// Appends each progress text to the caller's list as it is shown. The list is held by pointer, so
// it has to outlive the store; callers declare it before the Store for that reason.
void progressLines(Store& store, QList<QString>* into)
{
    QObject::connect(&store, &Store::progressChanged, &store, [&store, into] {
        // Progress is empty when no reading is under way. Skipping that state leaves just the
        // counting lines, so tests can compare the list exactly.
        if (!store.progress().isEmpty())
            into->append(store.progress());
    });
}

// Gives back the output alone; the exit status is not looked at, so a failed command shows in
// whatever the caller checks next. Trimming drops git's final line feed, which would otherwise
// break comparisons with a commit message.
QString git(const QString& folder, const QStringList& args)
{
    Spawn::Options o;
    o.program = QStringLiteral("git");
    o.arguments = args;
    o.workingDirectory = folder;
    return QString::fromUtf8(Spawn::run(o).output).trimmed();
}

// Leaves one commit holding "uno" and an uncommitted edit to "dos". A later commit count of 2
// therefore means that a version was made, and 1 that the folder was left alone.
void makeRepoWithChanges(const QString& folder)
{
    QDir().mkpath(folder);
    git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    writeFile(folder + QLatin1String("/a.txt"), "uno\n");
    git(folder, {QStringLiteral("add"), QStringLiteral(".")});
    // The name and address go in with -c because git refuses to commit without an identity. They
    // hold for this one command and are not written to the repository's config.
    git(folder,
        {QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"), QStringLiteral("user.email=t@t"),
         QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("primera")});
    writeFile(folder + QLatin1String("/a.txt"), "dos\n");
}

// Output that is not a number, such as that of a folder without commits, becomes 0, which differs
// from the 1 that a fresh test repository gives.
int commitCount(const QString& folder)
{
    return git(folder, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}).toInt();
}

} // namespace

TEST(StoreStartup, FromAnAbsentSupportFolder)
{
    qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(Sandbox::current().root() + QLatin1String("/nuevo/Quorvantel AI")));
    // The reset comes after the variable is set and before the first Paths call, so that the paths
    // below are worked out from the new folder.
    Paths::resetForTesting();
    const QString support = Paths::support();
    ASSERT_FALSE(QFileInfo::exists(support));
    claudeLog(QStringLiteral("-work-a"), kA, QStringLiteral("/work/a"), QStringLiteral("Hola"));

    Store store;
    // Loading is already true although nobody called refresh(): the constructor starts the first
    // rescan. Its result arrives through the event loop, so the lists stay empty until the test
    // waits.
    EXPECT_TRUE(store.loading());
    EXPECT_FALSE(store.needsAccess());
    EXPECT_TRUE(store.sessions().isEmpty());
    EXPECT_TRUE(store.org().isEmpty());
    EXPECT_TRUE(store.pending().isEmpty());
    EXPECT_TRUE(store.tools().claudeFolder && store.tools().codexFolder);
    EXPECT_FALSE(store.tools().claudePath || store.tools().claudeSignedIn);
    struct stat st
    {
    };
    // The folder has to exist as soon as the constructor returns, before the rescan has published.
    // Masking with 0777 drops the file type bits from st_mode, leaving the permissions: the owner
    // has full access and nobody else has any.
    ASSERT_EQ(::stat(QFile::encodeName(support).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(Paths::archive()).isDir());
    // Intervals are in milliseconds: two minutes for the slow timer and five seconds for the fast
    // one.
    EXPECT_EQ(store.timer()->interval(), 120000);
    EXPECT_EQ(store.fastTimer()->interval(), 5000);
    EXPECT_TRUE(store.timer()->isActive() && store.fastTimer()->isActive());

    // A second request while the first rescan runs is dropped.
    QSignalSpy loading(&store, &Store::loadingChanged);
    // Loading was true before the spy was attached, so a count of 0 shows that this call did not
    // touch the loading state.
    store.refresh();
    EXPECT_EQ(loading.count(), 0);

    ASSERT_TRUE(waitForRescan(store));
    EXPECT_FALSE(store.loading());
    EXPECT_TRUE(store.progress().isEmpty());
    ASSERT_EQ(store.sessions().size(), 1);
    EXPECT_EQ(store.sessions().first().id, kA);
    EXPECT_TRUE(store.sessions().first().archived); // the backup pass copied it first
    EXPECT_TRUE(store.lastBackup().has_value());
    // Decoding gives an optional, so it is asserted before it is dereferenced. The file has to
    // equal the map in memory once the rescan is over, since the next start reads its list from
    // that file.
    const auto onDisk = ScanCache::decode(readFile(Paths::cacheFile()));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, store.cache());
}

TEST(StoreStartup, DamagedCacheCountsAsEmptyAndIsRewritten)
{
    const QString path = claudeLog(QStringLiteral("-work-a"), kA, QStringLiteral("/work/a"), QStringLiteral("Hola"));
    Paths::ensure();
    // One entry lacking a required member spoils the whole file.
    ScanCacheMap cache;
    // The record is stored under the log's real path, so a decoder that accepted the damaged file
    // would show a session before the rescan ends.
    SessionInfo cached;
    cached.id = kA;
    cached.mtime = QDateTime::currentDateTimeUtc();
    cache.insert(path, cached);
    QJsonObject obj = QJsonDocument::fromJson(ScanCache::encode(cache)).object();
    QJsonObject entry = obj.value(path).toObject();
    // The member is taken out of the encoded JSON, because ScanCache::encode has no way to leave
    // one out.
    entry.remove(QLatin1String("userCount"));
    obj.insert(path, entry);
    ASSERT_TRUE(writeFile(Paths::cacheFile(), QJsonDocument(obj).toJson()));

    QList<QString> lines;
    Store store;
    progressLines(store, &lines);
    EXPECT_TRUE(store.sessions().isEmpty());
    EXPECT_TRUE(store.cache().isEmpty());
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.sessions().size(), 1);
    // One line counting 1/1 shows that the log itself was read, not a record saved from the
    // damaged cache.
    EXPECT_EQ(lines, QList<QString>{QStringLiteral("Leyendo 1/1…")});
    EXPECT_EQ(ScanCache::decode(readFile(Paths::cacheFile())), store.cache());
}

// The cache file reads back every field as written; a member missing or of
// another type, an unknown source or a broken text spoil the whole file.
TEST(StoreStartup, CacheFileReadsBackWholeOrNotAtAll)
{
    SessionInfo full;
    full.id = QStringLiteral("a1");
    full.source = Source::codex;
    full.relPath = QStringLiteral("2025/01/01/rollout-ñ.jsonl");
    full.projectDir = QStringLiteral("-home-ana");
    full.cwd = QStringLiteral("/home/ana/proyecto «uno»");
    full.gitBranch = QStringLiteral("main");
    full.aiTitle = QStringLiteral("Título 🚀");
    full.customTitle = QStringLiteral("Mío");
    full.firstPrompt = QStringLiteral("hola\nmundo \"citado\"");
    // The null string in the middle must keep its place in the list. Qt compares null and empty
    // strings as equal, so it may come back as either.
    full.prompts = {QStringLiteral("uno"), QString(), QStringLiteral("tres\tcon tab")};
    // The fractions are whole milliseconds, here 500, and later 250 and 125. QDateTime keeps
    // milliseconds, so the times can be compared for exact equality after the round trip.
    full.start = ReferenceDate::fromSeconds(10.5);
    full.end = ReferenceDate::fromSeconds(99.25);
    full.userCount = 3;
    full.assistantCount = 4;
    // Larger than 32 bits can hold (4,294,967,295 at most), so a size narrowed anywhere on the way
    // would come back different.
    full.size = 5'000'000'000;
    full.mtime = ReferenceDate::fromSeconds(100.125);
    full.inOrigin = false;
    full.archived = true;
    // Sets just the id and the modification time, so the round trip also covers fields left at
    // their defaults.
    SessionInfo bare;
    bare.id = QStringLiteral("b2");
    bare.mtime = ReferenceDate::fromSeconds(1);
    const ScanCacheMap map{{QStringLiteral("/x/a.jsonl"), full}, {QStringLiteral("/x/b.jsonl"), bare}};
    EXPECT_EQ(ScanCache::decode(ScanCache::encode(map)), map);
    // An object without records is a valid, empty cache. That differs from a spoiled file, for
    // which decode gives no value at all.
    EXPECT_EQ(ScanCache::decode("{}"), ScanCacheMap());

    const QJsonObject good = QJsonDocument::fromJson(ScanCache::encode(map)).object();
    // Builds a cache text in which one member of one record is changed and the rest stays valid,
    // so a refusal can only come from that member. An undefined value means that the member is
    // removed. The good object is copied, not altered, so cases do not affect each other.
    const auto spoiled = [&](const QString& member, const QJsonValue& value) {
        QJsonObject record = good.value(QStringLiteral("/x/a.jsonl")).toObject();
        if (value.isUndefined())
            record.remove(member);
        else
            record.insert(member, value);
        QJsonObject all = good;
        all.insert(QStringLiteral("/x/a.jsonl"), record);
        return QJsonDocument(all).toJson(QJsonDocument::Compact);
    };
    struct Case
    {
        const char* member;
        QJsonValue value;
    };
    // The values are near misses: 1.5 is a number but not a count, 0 is not taken for false, a
    // list of prompts may not hold a number, and null is not a time.
    for (const Case& c :
         {Case{"userCount", QJsonValue::Undefined}, Case{"userCount", 1.5}, Case{"cwd", 3},
          Case{"source", QStringLiteral("gemini")}, Case{"prompts", QJsonArray{1}},
          Case{"start", QStringLiteral("ayer")}, Case{"archived", 0}, Case{"mtime", QJsonValue::Null}}) {
        EXPECT_FALSE(ScanCache::decode(spoiled(QString::fromLatin1(c.member), c.value))) << c.member;
    }
    // These fail above the level of a single member: text cut off, an array at the top, a record
    // that is not an object, a record with no members, and no bytes at all.
    for (const QByteArray& broken : {QByteArray("{\"/x\": "), QByteArray("[]"), QByteArray("{\"/x\": 1}"),
                                     QByteArray("{\"/x\": {}}"), QByteArray()})
        EXPECT_FALSE(ScanCache::decode(broken)) << broken.constData();
}

// The cache file read from disk gives what its bytes decode to, whatever
// room the file leaves after its text; what is not a readable regular file
// gives nothing (a named pipe without waiting for a writer).
TEST(StoreStartup, CacheFileFromDiskReadsAsItsBytesDecode)
{
    SessionInfo s;
    s.id = QStringLiteral("a1");
    s.firstPrompt = QStringLiteral("hola «mundo»");
    s.prompts = {s.firstPrompt, QStringLiteral("otra")};
    s.mtime = ReferenceDate::fromSeconds(7);
    // Starts as a copy, so its prompts still open with the first record's prompt while its own
    // firstPrompt differs. The two records thus cover both ways in which these fields can relate.
    SessionInfo other = s;
    other.id = QStringLiteral("b2");
    other.firstPrompt = QStringLiteral("distinta");
    const ScanCacheMap map{{QStringLiteral("/x/a.jsonl"), s}, {QStringLiteral("/x/b.jsonl"), other}};
    const QByteArray good = ScanCache::encode(map);
    const QString dir = Sandbox::current().root() + QStringLiteral("/caches");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/folder")));
    // Nothing ever writes to this pipe. An ordinary blocking open for reading would wait for a
    // writer, so a reader that does not guard against it would hang the test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe")).constData(), 0600), 0);
    struct Case
    {
        const char* name;
        std::optional<QByteArray> bytes; // written to the file; none: the name is left as it is
        std::optional<ScanCacheMap> expected;
    };
    // The file's text may end anywhere in its last page: at its end, or
    // closer to it than the parser reads past the text.
    const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
    // Makes sure that the paddings below are positive: more than 64 bytes are left in the page, so
    // even the text that stops 10 bytes early gets over 54 spaces.
    ASSERT_LT(good.size() + 64, page);
    // Trailing spaces are JSON whitespace, so the result stays the same while the file length
    // moves. With a page of 4096 and a text of 900 bytes, 3196 spaces are added here, and the next
    // two texts come to 4086 and 4099 bytes.
    const QByteArray toPageEnd = good + QByteArray(page - good.size(), ' ');
    const QByteArray nearPageEnd = good + QByteArray(page - 10 - good.size(), ' ');
    const QByteArray pastPageEnd = toPageEnd + QByteArray(3, ' ');
    for (const Case& c :
         {Case{"good", good, map}, Case{"good-padded", good + QByteArray(200, ' '), map},
          Case{"good-to-page-end", toPageEnd, map}, Case{"good-near-page-end", nearPageEnd, map},
          Case{"good-past-page-end", pastPageEnd, map}, Case{"empty-object", QByteArray("{}"), ScanCacheMap()},
          Case{"cut-short", good.left(good.size() / 2), std::nullopt}, Case{"empty-file", QByteArray(), std::nullopt},
          Case{"missing", std::nullopt, std::nullopt}, Case{"folder", std::nullopt, std::nullopt},
          Case{"pipe", std::nullopt, std::nullopt}}) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
        // An optional holding an empty array still counts as set, so "empty-file" is created with
        // no bytes, while "missing", "folder" and "pipe" are not written.
        if (c.bytes) {
            ASSERT_TRUE(writeFile(path, *c.bytes)) << c.name;
        }
        EXPECT_EQ(ScanCache::readFile(path), c.expected) << c.name;
        if (c.bytes) {
            // The same bytes decoded from memory must agree with the read from disk, so the two
            // ways in cannot drift apart.
            EXPECT_EQ(ScanCache::decode(*c.bytes), c.expected) << c.name;
        }
    }
    // Both records read back equal, the one whose first prompt opens its
    // prompts as well as the other.
    const auto back = ScanCache::readFile(dir + QStringLiteral("/good"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(QStringLiteral("/x/a.jsonl")), s);
    EXPECT_EQ(back->value(QStringLiteral("/x/b.jsonl")), other);
}

// A read ahead gives the first read of its file what that file decoded to
// when it was read; a later read, or one of another file, reads the file as
// it is. One that nobody takes ends with its reading and leaves nothing.
TEST(StoreStartup, CacheReadAheadGivesItsFileOnceToTheFirstRead)
{
    SessionInfo s;
    s.id = QStringLiteral("a1");
    s.prompts = {QStringLiteral("uno"), QStringLiteral("dos")};
    s.mtime = ReferenceDate::fromSeconds(7);
    SessionInfo later = s;
    later.id = QStringLiteral("b2");
    const ScanCacheMap first{{QStringLiteral("/x/a.jsonl"), s}};
    // Differs from the first map in both path and id, so a result tells which of the two contents
    // it came from.
    const ScanCacheMap second{{QStringLiteral("/x/b.jsonl"), later}};
    const QString dir = Sandbox::current().root() + QStringLiteral("/ahead");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/cache.json");
    const QString other = dir + QStringLiteral("/other.json");
    ASSERT_TRUE(writeFile(path, ScanCache::encode(first)));
    ASSERT_TRUE(writeFile(other, ScanCache::encode(second)));
    {
        const ScanCache::ReadAhead ahead(path);
        // Reading another file while the read ahead is alive goes to disk, and must not use up
        // what is held for the first path.
        EXPECT_EQ(ScanCache::readFile(other), second);
        // Once the reading is done (it runs on the shared pool), the file
        // goes: the first read of it still gives what was read ahead.
        QThreadPool::globalInstance()->waitForDone();
        ASSERT_TRUE(QFile::remove(path));
        EXPECT_EQ(ScanCache::readFile(path), first);
        // Later reads read the file as it is.
        EXPECT_EQ(ScanCache::readFile(path), std::nullopt);
        // The file is back with other content. Getting the second map shows that the earlier
        // result was handed out once and not kept.
        ASSERT_TRUE(writeFile(path, ScanCache::encode(second)));
        EXPECT_EQ(ScanCache::readFile(path), second);
    }
    // Not taken: nothing is left for a later read.
    {
        // The object goes at the end of this block without any read having taken its result. The
        // file is then rewritten, and the read after it must give the new content instead of what
        // was read ahead.
        const ScanCache::ReadAhead ahead(other);
    }
    ASSERT_TRUE(writeFile(other, ScanCache::encode(first)));
    EXPECT_EQ(ScanCache::readFile(other), first);
    // A missing file reads ahead as nothing.
    {
        const ScanCache::ReadAhead ahead(dir + QStringLiteral("/missing.json"));
        EXPECT_EQ(ScanCache::readFile(dir + QStringLiteral("/missing.json")), std::nullopt);
    }
}

TEST(StoreStartup, CachedListComesFirstAndOrganisationIsTakenIn)
{
    Paths::ensure();
    SessionInfo s;
    s.id = QStringLiteral("gone-from-disk");
    s.mtime = ReferenceDate::fromSeconds(100.25);
    s.start = ReferenceDate::fromSeconds(50);
    // No file exists at this path, so the session can come only from the cache. It should appear
    // first and then vanish once the rescan has looked at the disk.
    ASSERT_TRUE(writeFile(Paths::cacheFile(), ScanCache::encode({{QStringLiteral("/nowhere/x.jsonl"), s}})));
    Org o;
    o.name = QStringLiteral("Nombre");
    ASSERT_TRUE(writeFile(Paths::orgFile(), OrgFile::encode({{s.id, o}})));

    // The cache is read off the GUI thread: its list is published before
    // the rescan's.
    Store store;
    // The organisation is there right after construction, unlike the session list. An id without
    // an entry gives a default Org.
    EXPECT_EQ(store.orgFor(s.id), o);
    EXPECT_EQ(store.orgFor(QStringLiteral("other")), Org());
    QList<SessionInfo> cached;
    // The list is copied inside the slot because the rescan replaces it later. Connecting after
    // construction is early enough, since the signal reaches this thread when the wait below runs
    // the event loop.
    QObject::connect(&store, &Store::cacheRead, &store, [&] { cached = store.sessions(); });
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached.first(), s);
    EXPECT_TRUE(store.sessions().isEmpty()); // its file is gone
    // The dropped record also leaves the disk: the cache is written again as an object without
    // records.
    EXPECT_EQ(readFile(Paths::cacheFile()), QByteArray("{}"));
}

TEST(StoreRescan, ProgressCountsUpToTheNumberOfFiles)
{
    // The changed files are read on several threads; the line the user sees
    // still only counts up and ends at the number of files.
    const int n = 300;
    // The number is padded with zeros to twelve digits, so 7 becomes 000000000007 and the ids keep
    // the shape of a UUID while staying distinct.
    for (int i = 0; i < n; ++i)
        claudeLog(QStringLiteral("-w"), QStringLiteral("aaaa1111-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                  QStringLiteral("/w"), QStringLiteral("hola %1").arg(i));
    QList<QString> lines;
    Store store;
    progressLines(store, &lines);
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_EQ(store.sessions().size(), n);
    ASSERT_FALSE(lines.isEmpty());
    // Both %1 marks are replaced by the one argument, which gives "Leyendo 300/300…".
    EXPECT_EQ(lines.last(), QStringLiteral("Leyendo %1/%1…").arg(n));
    int previous = 0;
    for (const QString& line : std::as_const(lines)) {
        // Cuts the count out of the line: "Leyendo 12/300…" becomes "12/300…" after the space,
        // then "12" before the slash. Counts may be skipped, but each has to be greater than the
        // last.
        const int at = line.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0).toInt();
        EXPECT_GT(at, previous) << line.toStdString();
        previous = at;
    }
}

// A file removed while a rescan runs may already have been listed by it: a
// refresh asked for then is kept and runs once that rescan has published.
TEST(StoreRescan, ARefreshAskedDuringARescanRunsOnceAfterIt)
{
    claudeLog(QStringLiteral("-w"), kA, QStringLiteral("/w"), QStringLiteral("Hola"));
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    // The spy is attached after the first rescan has ended, so it counts just the rescans asked
    // for below.
    QSignalSpy finished(&store, &Store::rescanFinished);
    QList<bool> loadingAfterPublish;
    QObject::connect(
        &store, &Store::rescanFinished, &store, [&] { loadingAfterPublish << store.loading(); }, Qt::QueuedConnection);
    store.refresh();
    ASSERT_TRUE(store.loading());
    store.refreshWhenIdle();
    store.refreshWhenIdle(); // the same wish, kept once
    ASSERT_TRUE(waitFor([&] { return finished.size() == 2 && !store.loading(); }, 120000));
    // The condition is never true, so this lets events run for the full 200 ms. That gives the
    // queued slot time to run, and a wrongly started third rescan time to show.
    waitFor([] { return false; }, 200);
    // The second rescan began as the first one published.
    EXPECT_EQ(loadingAfterPublish, (QList<bool>{true, false}));
    EXPECT_EQ(finished.size(), 2);
    // With no rescan running it starts one at once.
    store.refreshWhenIdle();
    EXPECT_TRUE(store.loading());
    ASSERT_TRUE(waitForRescan(store));
}

TEST(StoreRescan, UnchangedFileRule)
{
    const QString half = claudeLog(QStringLiteral("-w"), kA, QStringLiteral("/w"), QStringLiteral("medio"));
    const QString whole = claudeLog(QStringLiteral("-w"), kB, QStringLiteral("/w"), QStringLiteral("entero"));
    const QString grown = claudeLog(QStringLiteral("-w"), kC, QStringLiteral("/w"), QStringLiteral("crecido"));
    Paths::ensure();
    // Builds a record from the log's present size and time, moved by the given amounts. The title
    // is one that the log does not hold, so it survives only if the record is taken from the
    // cache.
    const auto cachedFor = [](const QString& path, const QString& id, qint64 sizeDelta, qint64 msDelta) {
        SessionInfo s;
        s.id = id;
        s.customTitle = QStringLiteral("desde la caché");
        s.size = QFileInfo(path).size() + sizeDelta;
        s.mtime = QFileInfo(path).lastModified().toUTC().addMSecs(msDelta);
        s.inOrigin = true;
        s.archived = true;
        return s;
    };
    // One difference for each log: half a second in time, a whole second in time, and one byte in
    // size with the time equal.
    ScanCacheMap cache{{half, cachedFor(half, kA, 0, 500)},
                       {whole, cachedFor(whole, kB, 0, -1000)},
                       {grown, cachedFor(grown, kC, -1, 0)}};
    ASSERT_TRUE(writeFile(Paths::cacheFile(), ScanCache::encode(cache)));

    QList<QString> lines;
    Store store;
    progressLines(store, &lines);
    ASSERT_TRUE(waitForRescan(store));
    // Two files are read again, on two threads: their lines may come in
    // either order, and a line behind the one shown is left out, so there
    // are one or two lines, counting up.
    EXPECT_GE(lines.size(), 1);
    EXPECT_LE(lines.size(), 2) << lines.join(QLatin1Char(' ')).toStdString();
    int previous = 0;
    for (const QString& l : std::as_const(lines)) {
        // The total is 3 although two files are read again, so it counts the files listed and not
        // the changed ones.
        EXPECT_TRUE(l == QStringLiteral("Leyendo 1/3…") || l == QStringLiteral("Leyendo 2/3…")
                    || l == QStringLiteral("Leyendo 3/3…"))
            << l.toStdString();
        const int at = l.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0).toInt();
        EXPECT_GT(at, previous) << l.toStdString();
        previous = at;
    }
    ASSERT_TRUE(findSession(store, kA) && findSession(store, kB) && findSession(store, kC));
    EXPECT_EQ(findSession(store, kA)->customTitle, QStringLiteral("desde la caché")); // 0.5 s: a hit
    EXPECT_EQ(findSession(store, kB)->customTitle, QString());                        // 1.0 s: read again
    EXPECT_EQ(findSession(store, kC)->customTitle, QString());                        // other size
    EXPECT_EQ(findSession(store, kB)->firstPrompt, QStringLiteral("entero"));

    // Nothing changed since: no line, and the cache file is left alone.
    lines.clear();
    // Taken before the refresh so that it can be compared afterwards; an equal stamp shows that
    // the cache was not written again when nothing had changed.
    const QByteArray stamp = Rescan::fileStamp(Paths::cacheFile());
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(Rescan::fileStamp(Paths::cacheFile()), stamp);
    EXPECT_EQ(store.sessions().size(), 3);
}

TEST(StoreRescan, FilesChangedOnEitherSideAreReadAgain)
{
    // Tool files of both tools, and the examples, which only the archive
    // holds: the attributes the backup pass reads of each decide.
    const QString codexId = QStringLiteral("019b0000-1111-7222-8333-444455556666");
    const QString half = claudeLog(QStringLiteral("-w"), kA, QStringLiteral("/w"), QStringLiteral("medio"));
    const QString whole = claudeLog(QStringLiteral("-w"), kB, QStringLiteral("/w"), QStringLiteral("entero"));
    const QString grown = claudeLog(QStringLiteral("-w"), kC, QStringLiteral("/w"), QStringLiteral("crecido"));
    const QString codex = codexLog(codexId, QStringLiteral("/w"), QStringLiteral("codex"));
    DemoData::install();
    // Run with an empty cache, so it reads everything: four logs and three example files make the
    // seven records.
    const Rescan::Output first = Rescan::run({}, {});
    ASSERT_EQ(first.cache.size(), 7);

    const QString marker = QStringLiteral("desde la caché");
    ScanCacheMap cache = first.cache;
    // Marks all records, so that after the second run a title other than the marker means that the
    // file was read again.
    for (SessionInfo& s : cache)
        s.customTitle = marker;
    const struct
    {
        QString path;
        double seconds; // modification time moved by
        bool grow;      // a line feed appended
        bool readAgain;
    } cases[] = {
        {half, 0.5, false, false},
        {whole, 1.0, false, true},
        {grown, 0, true, true},
        {codex, -1.0, false, true},
        {DemoData::claudeFile(), -0.5, false, false},
        {DemoData::codexFile(), 0, true, true},
        {DemoData::chatgptFile(), 1.0, false, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(cache.contains(c.path)) << c.path.toStdString();
        const QByteArray path = QFile::encodeName(c.path);
        struct stat st
        {
        };
        // The times are taken before the append below, which would move the modification time.
        // Putting the old time back afterwards leaves the size as the only change in the rows that
        // grow.
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        if (c.grow) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("\n");
        }
        // The sum is done in whole nanoseconds, and just the small offset passes through a double.
        // A present-day time in nanoseconds is about 1.7e18, more than a double holds exactly, and
        // lost digits could move a row across the one second limit.
        const long long ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec
                             + static_cast<long long>(c.seconds * 1e9);
        // UTIME_OMIT leaves the access time alone. The sum is split again into seconds and the
        // rest: 100.7 s moved by 0.5 s gives 101 s and 200,000,000 ns.
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000LL), long(ns % 1000000000LL)}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    }

    // Atomic because the files are read on several threads, and the callback may run on any of
    // them.
    std::atomic<int> reads{0};
    const Rescan::Output second = Rescan::run({cache, {}, {}}, [&reads](qsizetype, qsizetype) { ++reads; });
    // Five rows of the table have readAgain set. The other two moved by half a second, one
    // forwards and one back, and are kept.
    EXPECT_EQ(reads, 5);
    ASSERT_EQ(second.cache.size(), 7);
    for (const auto& c : cases) {
        ASSERT_TRUE(second.cache.contains(c.path)) << c.path.toStdString();
        EXPECT_EQ(second.cache.value(c.path).customTitle != marker, c.readAgain) << c.path.toStdString();
    }
    EXPECT_EQ(second.cache.value(grown).size, QFileInfo(grown).size());
}

TEST(StoreRescan, ListsWhatAConcurrentBackupProcessCopied)
{
    // Large enough that the periodic "--backup" process is still copying
    // when the rescan's own pass starts, which then waits for the archive
    // and lists what the other process copied.
    QStringList logs;
    for (int i = 0; i < 24; ++i) {
        // The index is added to a base and printed as eight hex digits, so 10 gives a000000a.
        // Every third log is a Codex one, 8 of the 24; the other 16 are spread over four project
        // folders.
        const QString id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(0xa0000000u + uint(i), 8, 16);
        const QString path =
            i % 3 == 0 ? codexLog(id, QStringLiteral("/w"), QStringLiteral("hola"))
                       : claudeLog(QStringLiteral("-p%1").arg(i % 4), id, QStringLiteral("/w"), QStringLiteral("hola"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // A line of 200,000 spaces makes the copy take longer without adding a message; the logs
        // come to about 4.8 MB together.
        f.write(QByteArray(200000, ' ') + '\n');
        logs << path;
    }
    Paths::ensure();
    QProcess backup;
    // The child process gets the sandbox's environment, so that it works on the same folders as
    // this test.
    backup.setEnvironment(Sandbox::current().environment());
    backup.setProgram(QStringLiteral(QV_PROGRAM));
    backup.setArguments({QStringLiteral("--backup")});
    backup.start();
    ASSERT_TRUE(backup.waitForStarted());
    const QByteArray lock = QFile::encodeName(Paths::support() + QLatin1String("/archivo.lock"));
    // Waits until the other process holds the archive lock, trying about once a millisecond. If
    // that process ends first, the loop ends as well, and the checks below have to hold all the
    // same.
    for (int tries = 0; tries < 5000 && backup.state() == QProcess::Running; ++tries) {
        // Opened without O_CREAT, so the probe never makes the lock file itself; until the file is
        // there, the open fails and counts as not held.
        const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
        // A non-blocking flock that fails means that someone else has the lock. If it succeeds,
        // the probe holds the lock itself for a moment, and closing the descriptor gives it up.
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        if (held)
            break;
        QThread::msleep(1);
    }

    const Rescan::Output out = Rescan::run({}, {});
    ASSERT_TRUE(backup.waitForFinished(120000));
    EXPECT_EQ(backup.exitCode(), 0);
    ASSERT_EQ(out.cache.size(), logs.size());
    for (const QString& path : logs) {
        ASSERT_TRUE(out.cache.contains(path)) << path.toStdString();
        const SessionInfo& s = out.cache[path];
        EXPECT_TRUE(s.inOrigin);
        EXPECT_TRUE(s.archived);
        EXPECT_EQ(s.size, QFileInfo(path).size());
        // Codex copies lie under codex/sessions in the archive, while Claude copies lie directly
        // under it; relPath is relative to those places.
        const QString copy = s.source == Source::codex
                                 ? QString(Paths::archive() + QLatin1String("/codex/sessions/") + s.relPath)
                                 : QString(Paths::archive() + QLatin1Char('/') + s.relPath);
        EXPECT_EQ(readFile(copy), readFile(path)) << s.relPath.toStdString();
    }
}

TEST(StoreRescan, LaterCodexTitleReachesTheCachedRecord)
{
    const QString id = QStringLiteral("019b0000-1111-7222-8333-444455556666");
    codexLog(id, QStringLiteral("/w/api"), QStringLiteral("Sube la versión"));
    QList<QString> lines;
    Store store;
    progressLines(store, &lines);
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_TRUE(findSession(store, id));
    EXPECT_EQ(findSession(store, id)->aiTitle, QString());
    EXPECT_EQ(lines.size(), 1);

    // The title comes from the index file, and the log itself is not touched. The record must pick
    // it up from there without the log being read again.
    writeFile(Paths::home() + QLatin1String("/.codex/session_index.jsonl"),
              QStringLiteral(R"({"id":"%1","thread_name":"Subir versión","updated_at":"2026-01-02T10:00:01Z"})")
                      .arg(id)
                      .toUtf8()
                  + '\n');
    lines.clear();
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_TRUE(lines.isEmpty()); // not read again
    EXPECT_EQ(findSession(store, id)->aiTitle, QStringLiteral("Subir versión"));
    // The working folder has to match as a whole: /w is the parent of the session's folder and
    // does not count.
    EXPECT_TRUE(store.hasSavedCodexSession(QStringLiteral("/w/api")));
    EXPECT_FALSE(store.hasSavedCodexSession(QStringLiteral("/w")));
    // No log was read, yet the record changed, so the cache file has to be written again to keep
    // the new title.
    EXPECT_EQ(ScanCache::decode(readFile(Paths::cacheFile())), store.cache());
}

TEST(StoreRescan, AutomaticVersions)
{
    const QString home = Paths::home();
    const QString inside = home + QLatin1String("/quorvantel/p");
    const QString beside = home + QLatin1String("/quorvantelx");
    const QString listed = home + QLatin1String("/elegida");
    const QString victim = home + QLatin1String("/victima");
    // All four start with one commit and a pending edit, so the counts below depend only on which
    // folders the rule accepts: one inside ~/quorvantel, one that merely shares the start of its
    // name, one listed in the settings and one reached through "..".
    for (const QString& f : {inside, beside, listed, victim})
        makeRepoWithChanges(f);
    // Added before the Store is built, because its first rescan already makes versions.
    EXPECT_TRUE(Settings::shared().addAutoVersionFolder(listed));
    // The doubled backslash puts the two characters \n into the log, where JSON reads them as a
    // line break. The commit message below shows that break as a space.
    claudeLog(QStringLiteral("-p"), kA, inside, QStringLiteral("Primera línea\\nsegunda"));
    claudeLog(QStringLiteral("-x"), kB, beside, QStringLiteral("al lado"));
    claudeLog(QStringLiteral("-l"), kC, listed, QStringLiteral("elegida"));
    // A working folder taken from a log that walks out of ~/quorvantel.
    claudeLog(QStringLiteral("-v"), QStringLiteral("dddd4444-0000-4000-8000-000000000004"),
              home + QLatin1String("/quorvantel/../victima"), QStringLiteral("fuera"));

    Store store;
    ASSERT_TRUE(waitForRescan(store));
    // The first commit plus the automatic one.
    EXPECT_EQ(commitCount(inside), 2);
    EXPECT_EQ(git(inside, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
              QStringLiteral("Iteración 1: Primera línea segunda"));
    EXPECT_EQ(commitCount(listed), 2);
    EXPECT_EQ(commitCount(beside), 1);
    EXPECT_EQ(commitCount(victim), 1);

    // The same ends again: no new version.
    writeFile(inside + QLatin1String("/a.txt"), "tres\n");
    // The folder has a new edit, but the session has not moved on since the last version. The
    // count staying at 2 shows that a change in the files alone is not enough.
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_EQ(commitCount(inside), 2);
}

TEST(StoreRescan, VersionFolderRule)
{
    const QString home = Paths::home();
    // The accepted folders have to exist, because the rule gives nothing for a missing one, as the
    // "falta" row shows.
    for (const char* f : {"/quorvantel/p/q", "/quorvantelx", "/otra"})
        QDir().mkpath(home + QLatin1String(f));
    // Paths are resolved before they are compared: "p/../p" comes out as "p", while
    // "quorvantel/../.." climbs above the home folder and is refused. A relative or empty path
    // gives nothing, and "otra" passes because it is in the list handed to the call.
    const struct
    {
        QString cwd;
        QString expected;
    } cases[] = {
        {home + QLatin1String("/quorvantel"), home + QLatin1String("/quorvantel")},
        {home + QLatin1String("/quorvantel/p/q"), home + QLatin1String("/quorvantel/p/q")},
        {home + QLatin1String("/quorvantel/p/../p"), home + QLatin1String("/quorvantel/p")},
        {home + QLatin1String("/quorvantelx"), QString()},
        {home + QLatin1String("/quorvantel/../.."), QString()},
        {home + QLatin1String("/quorvantel/falta"), QString()},
        {QStringLiteral("quorvantel/p"), QString()},
        {QString(), QString()},
        {home + QLatin1String("/otra"), home + QLatin1String("/otra")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rescan::versionFolder(c.cwd, {home + QLatin1String("/otra")}), c.expected) << c.cwd.toStdString();

    SessionInfo r;
    // The message takes the last prompt, not the first "x", and cuts it to 70 characters: 80
    // letters go in and 70 come out. The limit counts characters and not UTF-8 bytes, of which
    // each é has two.
    r.prompts = {QStringLiteral("x"), QString(80, u'é') + QStringLiteral("\nfin")};
    EXPECT_EQ(Rescan::versionMessage(3, r), QStringLiteral("Iteración 3: ") + QString(70, u'é'));
    // Without prompts just the prefix is left, with its closing space.
    EXPECT_EQ(Rescan::versionMessage(0, SessionInfo()), QStringLiteral("Iteración 0: "));
}

TEST(StoreRescan, UnchangedRuleBoundaries)
{
    SessionInfo s;
    s.size = 10;
    s.mtime = ReferenceDate::fromSeconds(1000);
    // The time may differ by less than one second either way: 0.5 s later and 0.999 s earlier both
    // pass, while exactly 1 s fails on both sides. The size gets no such margin, as 11 against 10
    // fails even at the same time.
    EXPECT_TRUE(Rescan::unchanged(s, 10, ReferenceDate::fromSeconds(1000.5)));
    EXPECT_TRUE(Rescan::unchanged(s, 10, ReferenceDate::fromSeconds(999.001)));
    EXPECT_FALSE(Rescan::unchanged(s, 10, ReferenceDate::fromSeconds(1001)));
    EXPECT_FALSE(Rescan::unchanged(s, 10, ReferenceDate::fromSeconds(999)));
    EXPECT_FALSE(Rescan::unchanged(s, 11, ReferenceDate::fromSeconds(1000)));
}
