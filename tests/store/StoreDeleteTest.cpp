// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include "StoreSupport.h"
#include "store/OrgFile.h"
#include "catalogue/Backup.h"
#include "catalogue/ChatGPTImport.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

namespace {

// Deletes sessions from a Store that has scanned real files in the sandbox, then checks what
// reached the Trash and what the list, the organisation and the scan cache still hold. Tests lay
// down logs first, then call start() to scan them, then delete. The store forgets the session
// within the call, while the file moves wait on the pool for the archive lock and end with
// deletionFinished. Later tests set that order against a running rescan and a lock held elsewhere;
// the last one tests the lock alone.
const QString kA = QStringLiteral("aaaa1111-0000-4000-8000-00000000000a");
const QString kB = QStringLiteral("bbbb2222-0000-4000-8000-00000000000b");
const QString kWarning = QStringLiteral("No se pudo mover a la papelera todo lo de esta sesión.");

QString trashFolder()
{
    return Sandbox::current().data() + QLatin1String("/Trash");
}

// The original locations of what lies in the Trash, from its info files.
QSet<QString> trashed()
{
    // A set, so two info files naming the same path count once. With no info folder the iterator
    // finds nothing and the result is empty.
    QSet<QString> out;
    QDirIterator it(trashFolder() + QLatin1String("/info"), {QStringLiteral("*.trashinfo")}, QDir::Files);
    while (it.hasNext()) {
        const QStringList lines = QString::fromUtf8(readFile(it.next())).split(u'\n');
        for (const QString& line : lines) {
            // The path is percent-encoded after the five characters of "Path=": a line
            // "Path=/w/a%20b" yields "/w/a b".
            if (line.startsWith(QLatin1String("Path=")))
                out.insert(QUrl::fromPercentEncoding(line.mid(5).toUtf8()));
        }
    }
    return out;
}

QString projects()
{
    return Paths::home() + QLatin1String("/.claude/projects");
}

// A Claude session with a folder of its own beside its transcript, as the
// tool keeps one for tool results.
void claudeWithFolder(const QString& id)
{
    claudeLog(QStringLiteral("-w"), id, QStringLiteral("/w"), QStringLiteral("hola"));
    writeFile(projects() + QLatin1String("/-w/") + id + QLatin1String("/tool-results/r.txt"), "resultado");
}

Org pinnedOrg()
{
    Org o;
    o.name = QStringLiteral("Importante");
    o.pinned = true;
    return o;
}

// Sorted, so results compare without regard to the order of the map, but with repeats kept: two
// entries of one id give two strings. Comparing with a list of just kB therefore also proves there
// is a single entry.
QStringList idsOf(const ScanCacheMap& cache)
{
    QStringList ids;
    for (const SessionInfo& s : cache)
        ids << s.id;
    ids.sort();
    return ids;
}

ScanCacheMap cacheOnDisk()
{
    // A cache file that does not decode counts as an empty map, so a comparison with expected ids
    // fails instead of the read.
    return ScanCache::decode(readFile(Paths::cacheFile())).value_or(ScanCacheMap());
}

// The moves to the Trash run on the pool: done when the store says so.
bool deleted(Store& store, const SessionInfo& session)
{
    // The spy has to exist before the deletion starts, or an early signal would be missed. wait()
    // looks for a new signal, hence the test for one already received. True means the end was told
    // within 60 seconds, not that the files moved: a failed move gives true as well.
    QSignalSpy done(&store, &Store::deletionFinished);
    store.deleteSession(session);
    return !done.isEmpty() || done.wait(60000);
}

class StoreDelete : public ::testing::Test
{
protected:
    // Lets a rescan finish and stops the terminals while the store is still alive; a test that
    // never called start() has no store to settle.
    void TearDown() override
    {
        if (store) {
            waitForRescan(*store);
            for (WindowModel* w : store->windows())
                for (TerminalSession* t : w->workspace()->tabs())
                    t->stop();
        }
    }

    // Call it after writing the logs, so that the first scan finds them.
    void start()
    {
        store = std::make_unique<Store>();
        ASSERT_TRUE(waitForRescan(*store));
    }

    // Returns a copy, so the record stays usable after the deletion has taken it out of the
    // store's list. An unknown id fails the test and gives an empty record.
    SessionInfo listed(const QString& id)
    {
        const SessionInfo* s = findSession(*store, id);
        EXPECT_NE(s, nullptr) << id.toStdString();
        return s ? *s : SessionInfo();
    }

    std::unique_ptr<Store> store;
};

} // namespace

TEST_F(StoreDelete, ClaudeSessionGoesToTheTrashWholeAndIsForgotten)
{
    claudeWithFolder(kA);
    claudeWithFolder(kB);
    start();
    store->setOrg(kA, pinnedOrg());
    store->setOrg(kB, pinnedOrg());
    const SessionInfo a = listed(kA);
    ASSERT_TRUE(a.archived);
    const QString archive = Paths::archive() + QLatin1String("/-w/");
    const QString tool = projects() + QLatin1String("/-w/");
    // The scan must have brought the session's folder into the archive too, otherwise there would
    // be fewer than four things to move.
    ASSERT_TRUE(QFile::exists(archive + kA + QLatin1String("/tool-results/r.txt")));

    ASSERT_TRUE(deleted(*store, a));

    // A transcript and a folder in each of the two trees. A folder moves as one entry, so the
    // r.txt inside it has no info file of its own.
    const QSet<QString> expected{archive + kA + QLatin1String(".jsonl"), tool + kA + QLatin1String(".jsonl"),
                                 archive + kA, tool + kA};
    EXPECT_EQ(trashed(), expected);
    for (const QString& path : expected)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // QDir counts "." and ".." too: six entries less two leave the four moved.
    EXPECT_EQ(QDir(trashFolder() + QLatin1String("/files")).count() - 2, 4u);
    EXPECT_FALSE(store->notice().has_value());
    EXPECT_FALSE(store->noticeIsWarning());

    // Forgotten everywhere; the other session keeps everything.
    EXPECT_EQ(findSession(*store, kA), nullptr);
    EXPECT_NE(findSession(*store, kB), nullptr);
    EXPECT_FALSE(store->org().contains(kA));
    EXPECT_EQ(store->orgFor(kB), pinnedOrg());
    // The organisation is written to disk apart from the edit, so the file is read after those
    // writes have ended.
    store->waitForOrgWrites();
    const OrgFile::Loaded onDisk = OrgFile::load(Paths::orgFile());
    EXPECT_FALSE(onDisk.map.contains(kA));
    EXPECT_TRUE(onDisk.map.contains(kB));
    EXPECT_EQ(idsOf(store->cache()), QStringList{kB});
    EXPECT_EQ(idsOf(cacheOnDisk()), QStringList{kB});
    EXPECT_TRUE(QFile::exists(tool + kB + QLatin1String(".jsonl")));
    EXPECT_TRUE(QFile::exists(archive + kB + QLatin1String("/tool-results/r.txt")));

    // Nothing brings it back.
    store->refresh();
    ASSERT_TRUE(waitForRescan(*store));
    EXPECT_EQ(findSession(*store, kA), nullptr);
    EXPECT_NE(findSession(*store, kB), nullptr);
}

TEST_F(StoreDelete, ClaudeSessionWhoseToolFileIsGone)
{
    claudeWithFolder(kA);
    start();
    // The tool pruned its transcript; its folder and the archive remain.
    ASSERT_TRUE(QFile::remove(projects() + QLatin1String("/-w/") + kA + QLatin1String(".jsonl")));
    // The rescan is what notices the missing transcript and clears inOrigin, which the deletion
    // below starts from.
    store->refresh();
    ASSERT_TRUE(waitForRescan(*store));
    const SessionInfo a = listed(kA);
    ASSERT_FALSE(a.inOrigin);

    ASSERT_TRUE(deleted(*store, a));
    const QString archive = Paths::archive() + QLatin1String("/-w/");
    // Three paths instead of four: the missing transcript is skipped without counting as a failed
    // move, so no notice appears.
    EXPECT_EQ(trashed(), (QSet<QString>{archive + kA + QLatin1String(".jsonl"), archive + kA,
                                        projects() + QLatin1String("/-w/") + kA}));
    EXPECT_FALSE(store->notice().has_value());
    EXPECT_TRUE(store->sessions().isEmpty());
}

TEST_F(StoreDelete, CodexSessionTrashesItsLogAndItsArchiveCopy)
{
    const QString log = codexLog(kA, QStringLiteral("/w"), QStringLiteral("hola"));
    codexLog(kB, QStringLiteral("/w"), QStringLiteral("otra"));
    start();
    const SessionInfo a = listed(kA);
    ASSERT_EQ(a.source, Source::codex);

    ASSERT_TRUE(deleted(*store, a));
    // relPath is relative to the sessions folder of the archive's Codex part, while the log's own
    // path is where the tool wrote it.
    EXPECT_EQ(trashed(), (QSet<QString>{Paths::archive() + QLatin1String("/codex/sessions/") + a.relPath, log}));
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_FALSE(store->notice().has_value());
    EXPECT_EQ(idsOf(store->cache()), QStringList{kB});
}

TEST_F(StoreDelete, ChatGPTConversationTrashesOnlyItsArchivedFile)
{
    ASSERT_TRUE(ChatGPTImport::run(QStringLiteral(QV_TEST_DATA "/catalogue/chatgpt/conversations.json")));
    start();
    SessionInfo c;
    for (const SessionInfo& s : store->sessions())
        if (s.source == Source::chatgpt)
            c = s;
    ASSERT_FALSE(c.id.isEmpty());
    // Files of the same name elsewhere in the archive are not looked for.
    const QString decoy = Paths::archive() + QLatin1Char('/') + c.relPath;
    ASSERT_TRUE(writeFile(decoy, "{}"));
    // The import may bring several conversations, so the check is for one fewer, not for an empty
    // list.
    const qsizetype before = store->sessions().size();

    ASSERT_TRUE(deleted(*store, c));
    EXPECT_EQ(trashed(), QSet<QString>{Paths::archive() + QLatin1String("/chatgpt/") + c.relPath});
    EXPECT_TRUE(QFile::exists(decoy));
    EXPECT_EQ(store->sessions().size(), before - 1);
    EXPECT_EQ(findSession(*store, c.id), nullptr);
}

TEST_F(StoreDelete, RunningTerminalIsClosedFirst)
{
    claudeWithFolder(kA);
    start();
    store->newTerminal(TerminalKind::shell, Paths::home());
    TerminalWorkspace* ws = store->active()->workspace();
    ASSERT_EQ(ws->tabs().size(), 1);
    // A QPointer turns null when the session object is destroyed, which lets the test tell a
    // stopped terminal from a deleted one.
    QPointer<TerminalSession> t = ws->tabs().first();
    store->setTerminal(kA, t);
    ASSERT_TRUE(t->running());

    // Called directly, without waiting for the end: waiting runs the event loop, which could
    // destroy the terminal before the next checks look at it.
    store->deleteSession(listed(kA));
    ASSERT_FALSE(t.isNull()); // deleted later, by the event loop
    EXPECT_FALSE(t->running());
    EXPECT_TRUE(ws->tabs().isEmpty());
    EXPECT_TRUE(store->terminals().isEmpty());
    // No event loop is running here, so the deferred deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(t.isNull());
}

TEST_F(StoreDelete, FailedMoveWarnsOnceAndTheFilesComeBackWithoutOrganisation)
{
    claudeWithFolder(kA);
    start();
    store->setOrg(kA, pinnedOrg());
    // A Trash that cannot be made: every move fails.
    QDir().mkpath(Sandbox::current().data());
    // A plain file where the Trash folder belongs keeps its info and files folders from being
    // created.
    ASSERT_TRUE(writeFile(trashFolder(), "no es una carpeta"));

    ASSERT_TRUE(deleted(*store, listed(kA)));
    EXPECT_EQ(store->notice(), kWarning);
    EXPECT_TRUE(store->noticeIsWarning());
    EXPECT_EQ(findSession(*store, kA), nullptr);
    EXPECT_FALSE(store->org().contains(kA));
    store->waitForOrgWrites();
    EXPECT_FALSE(OrgFile::load(Paths::orgFile()).map.contains(kA));
    EXPECT_TRUE(store->cache().isEmpty());
    // Nothing went anywhere, not even into the working folder.
    EXPECT_TRUE(QFile::exists(projects() + QLatin1String("/-w/") + kA + QLatin1String(".jsonl")));
    EXPECT_TRUE(QFile::exists(Paths::archive() + QLatin1String("/-w/") + kA + QLatin1String(".jsonl")));
    EXPECT_FALSE(
        QFileInfo::exists(QDir::currentPath() + QLatin1String("/info/") + kA + QLatin1String(".jsonl.trashinfo")));

    store->refresh();
    ASSERT_TRUE(waitForRescan(*store));
    // The files never moved, so the next scan lists the session again, but its pin was forgotten
    // with the deletion and it returns with a default organisation.
    ASSERT_NE(findSession(*store, kA), nullptr);
    EXPECT_EQ(store->orgFor(kA), Org());
    EXPECT_FALSE(store->orgFor(kA).pinned);
    ASSERT_TRUE(QFile::remove(trashFolder()));
}

TEST_F(StoreDelete, EveryCacheEntryOfTheIdGoesWhateverItsPathKey)
{
    claudeWithFolder(kA);
    claudeWithFolder(kB);
    start();
    ScanCacheMap cache = store->cache();
    SessionInfo copy = listed(kA);
    copy.relPath = QStringLiteral("-otro/") + kA + QLatin1String(".jsonl");
    cache.insert(QStringLiteral("/otro/sitio/") + kA + QLatin1String(".jsonl"), copy);
    cache.insert(QStringLiteral("/clave/cualquiera"), listed(kA));
    store->setCache(cache);
    // Two scanned entries plus the two added by hand. Three of the four carry kA, under unrelated
    // keys, and all three must go by id.
    ASSERT_EQ(store->cache().size(), 4);

    ASSERT_TRUE(deleted(*store, listed(kA)));
    EXPECT_EQ(idsOf(store->cache()), QStringList{kB});
    EXPECT_EQ(store->cache(), cacheOnDisk());
    for (const SessionInfo& s : store->sessions())
        EXPECT_NE(s.id, kA);
}

TEST_F(StoreDelete, NamesThatWouldLeaveTheirFolderMoveNothingThere)
{
    // A record from a scan cache edited by hand.
    struct Case
    {
        const char* relPath;
        const char* projectDir;
        const char* id;
        const char* mustStay; // relative to the support folder
    };
    // Joined to the archive folder, "../decoy.jsonl" points at the decoy beside it, and an empty
    // relPath points at the archive itself. A projectDir of ".." with the id "archivo" climbs out
    // and comes back to the whole archive, and an empty id leaves just the project's folder.
    const Case cases[] = {
        {"../decoy.jsonl", "-w", "x", "decoy.jsonl"}, {"", "-w", "x", "archivo"},
        {"-w//x.jsonl", "-w", "x", "archivo/-w"},     {"-w/x.jsonl", "..", "archivo", "archivo"},
        {"-w/x.jsonl", "-w", "", "archivo/-w"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relPath);
        // Written anew in each round, so a case starts with its files present whatever the one
        // before did.
        writeFile(Paths::support() + QLatin1String("/decoy.jsonl"), "{}");
        writeFile(Paths::archive() + QLatin1String("/-w/otro.jsonl"), "{}");
        // Clears the previous round's warning, so the one checked below belongs to this case.
        store->dismissNotice();
        SessionInfo s;
        s.source = Source::claude;
        s.relPath = QString::fromUtf8(c.relPath);
        s.projectDir = QString::fromUtf8(c.projectDir);
        s.id = QString::fromUtf8(c.id);
        ASSERT_TRUE(deleted(*store, s));
        EXPECT_TRUE(QFileInfo::exists(Paths::support() + QLatin1Char('/') + QLatin1String(c.mustStay)));
        EXPECT_TRUE(QFile::exists(Paths::archive() + QLatin1String("/-w/otro.jsonl")));
        EXPECT_EQ(store->notice(), kWarning);
    }
    // Checked after all the cases: none of them may have left anything in the Trash.
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(StoreDelete, ARescanRunningMeanwhileDoesNotBringItBack)
{
    claudeWithFolder(kA);
    claudeWithFolder(kB);
    start();
    // One entry for each change of the list, telling whether kA was in it at that moment.
    QList<bool> listedAtEachChange;
    QObject::connect(store.get(), &Store::sessionsChanged, store.get(),
                     [&] { listedAtEachChange << (findSession(*store, kA) != nullptr); });
    // The rescan lists both files and finishes; its result waits in the
    // event queue while the session is deleted.
    store->refresh();
    ASSERT_TRUE(store->loading());
    // Waits for the workers without running the event loop, so the scan is over but its result is
    // not yet delivered. That fixes the order: deletion first, stale result second.
    QThreadPool::globalInstance()->waitForDone();
    // Made before the deletion, since the wait for the rescan below runs the event loop and the
    // signal may arrive there.
    QSignalSpy moved(store.get(), &Store::deletionFinished);
    store->deleteSession(listed(kA));
    EXPECT_FALSE(store->notice().has_value());
    EXPECT_EQ(findSession(*store, kA), nullptr);

    ASSERT_TRUE(waitForRescan(*store));
    // The published list held it for a moment and lost it at once.
    ASSERT_GE(listedAtEachChange.size(), 3);
    EXPECT_FALSE(listedAtEachChange.first()); // the deletion
    EXPECT_TRUE(listedAtEachChange[1]);       // the rescan's result as listed
    EXPECT_FALSE(listedAtEachChange.last());
    EXPECT_EQ(findSession(*store, kA), nullptr);
    EXPECT_NE(findSession(*store, kB), nullptr);
    EXPECT_EQ(idsOf(store->cache()), QStringList{kB});
    EXPECT_EQ(idsOf(cacheOnDisk()), QStringList{kB});

    // Later rescans do not filter: the same id written again (once the
    // old files are in the Trash) is listed.
    ASSERT_TRUE(!moved.isEmpty() || moved.wait(60000));
    claudeLog(QStringLiteral("-w"), kA, QStringLiteral("/w"), QStringLiteral("de nuevo"));
    store->refresh();
    ASSERT_TRUE(waitForRescan(*store));
    EXPECT_NE(findSession(*store, kA), nullptr);
}

TEST_F(StoreDelete, WaitsForABackupPassThatHoldsTheArchive)
{
    claudeWithFolder(kA);
    start();
    const QString tool = projects() + QLatin1String("/-w/") + kA + QLatin1String(".jsonl");
    // The flags order the two threads: the deletion starts after the lock is held, and the lock is
    // held for 300 ms more once the deletion is about to start.
    std::atomic<bool> locked{false};
    std::atomic<bool> deleting{false};
    std::atomic<bool> presentWhileHeld{false};
    // Another process's pass, as far as the lock is concerned: flock locks
    // belong to the open file, so a second descriptor conflicts.
    std::thread pass([&] {
        const int fd = ::open(QFile::encodeName(Paths::support() + QLatin1String("/archivo.lock")).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        locked = true;
        while (!deleting)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Read before the descriptor is closed, as closing it releases the lock and lets the move
        // go ahead.
        presentWhileHeld = QFile::exists(tool);
        ::close(fd);
    });
    while (!locked)
        std::this_thread::yield();
    deleting = true;
    QSignalSpy done(store.get(), &Store::deletionFinished);
    store->deleteSession(listed(kA));
    pass.join();
    ASSERT_TRUE(!done.isEmpty() || done.wait(60000));
    EXPECT_TRUE(presentWhileHeld);
    EXPECT_FALSE(QFile::exists(tool));
    EXPECT_FALSE(store->notice().has_value());
}

TEST_F(StoreDelete, TheEndIsToldOnceTheStoreHasForgottenTheSession)
{
    // Moves that end at once (nothing in the way) still end after the
    // session has left the list, the organisation and the cache.
    claudeWithFolder(kA);
    start();
    // Empty until the signal for kA arrives, so the final comparison with false fails both when
    // the session was still listed and when the signal never came.
    std::optional<bool> listedAtTheEnd;
    QObject::connect(store.get(), &Store::deletionFinished, store.get(), [&](const QString& id) {
        if (id == kA)
            listedAtTheEnd = findSession(*store, kA) != nullptr || idsOf(store->cache()).contains(kA);
    });
    QSignalSpy done(store.get(), &Store::deletionFinished);
    store->deleteSession(listed(kA));
    EXPECT_TRUE(done.isEmpty()); // told from the event loop, never inside the call
    ASSERT_TRUE(!done.isEmpty() || done.wait(60000));
    EXPECT_EQ(listedAtTheEnd, false);
}

TEST_F(StoreDelete, TheWindowGoesOnWhileAnotherProcessHoldsTheArchive)
{
    claudeWithFolder(kA);
    start();
    const QString tool = projects() + QLatin1String("/-w/") + kA + QLatin1String(".jsonl");
    // Another process holds the archive lock for a while, as a backup pass
    // copying gigabytes does; it lets go when its input closes.
    QProcess pass;
    // The flock command holds the lock for as long as cat runs, and cat ends when its input is
    // closed.
    pass.start(QStringLiteral("flock"), {Paths::support() + QLatin1String("/archivo.lock"), QStringLiteral("cat")});
    ASSERT_TRUE(pass.waitForStarted());
    // A started process may not have the lock yet. A try with no wait returns false once someone
    // else holds it; its work is empty because the work runs even without the lock.
    ASSERT_TRUE(waitFor([] { return !Backup::withArchiveLock([] {}, 0); }));

    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(10);
    QSignalSpy done(store.get(), &Store::deletionFinished);
    store->deleteSession(listed(kA));
    // Forgotten at once, its files still waiting for the lock.
    EXPECT_EQ(findSession(*store, kA), nullptr);
    EXPECT_TRUE(QFile::exists(tool));
    // The event loop runs meanwhile: the clock keeps ticking.
    EXPECT_TRUE(waitFor([&] { return ticks >= 20; }));
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(QFile::exists(tool));

    pass.closeWriteChannel();
    ASSERT_TRUE(pass.waitForFinished());
    ASSERT_TRUE(!done.isEmpty() || done.wait(60000));
    EXPECT_EQ(done.first().first().toString(), kA);
    EXPECT_FALSE(QFile::exists(tool));
    EXPECT_FALSE(store->notice().has_value());
}

TEST(ArchiveLock, WorkRunsHeldOrAfterTheWait)
{
    Paths::ensure();
    bool ran = false;
    // The result tells whether the lock was held during the work, not whether the work ran.
    EXPECT_TRUE(Backup::withArchiveLock([&] { ran = true; }, 1000));
    EXPECT_TRUE(ran);

    // Opened without O_CREAT, so the lock file must already be there after the call above.
    const int fd =
        ::open(QFile::encodeName(Paths::support() + QLatin1String("/archivo.lock")).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ran = false;
    // The lock stays taken for the whole 100 ms, so the work runs without it and the result is
    // false.
    EXPECT_FALSE(Backup::withArchiveLock([&] { ran = true; }, 100));
    EXPECT_TRUE(ran);
    ::close(fd);
}
