// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <QDir>

#include "ArchiveFixture.h"
#include "Sandbox.h"
#include "catalogue/Access.h"
#include "catalogue/Backup.h"
#include "catalogue/DemoData.h"
#include "catalogue/Paths.h"
#include "catalogue/Scanner.h"

using namespace ArchiveFixture;

namespace {

// Checks which conversation files Scanner::allFiles() lists, and that Backup::runAndList(), which
// copies and lists in one pass, gives the same set. The cases write small trees under the
// sandbox's tool folders and the archive, then compare the resulting FileRef lists. A conversation
// found in both places must appear once, as the tool's own file with inOrigin set; the archive
// copy stands in when that file is gone. Kept paths and granted roots are shared by the whole
// process, so SetUp resets them before each case.
class AllFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        Access::clearRoots();
    }

    // Drops the size, time and archived flag that the pass adds, so its listing can be compared
    // with the plain list from allFiles().
    static QList<FileRef> sorted(const QList<Backup::Listed>& listed)
    {
        QList<FileRef> refs;
        for (const Backup::Listed& l : listed)
            refs << l.file;
        return sorted(refs);
    }

    static QList<FileRef> sorted(QList<FileRef> refs)
    {
        std::sort(refs.begin(), refs.end(), [](const FileRef& a, const FileRef& b) {
            // A conversation is told apart by its source and relative path, so ordering by that
            // pair makes equal sets come out as equal lists, whatever order the folders were read
            // in.
            return std::pair(int(a.source), a.relPath) < std::pair(int(b.source), b.relPath);
        });
        return refs;
    }
};

// Builds an expected entry. The path is root and relPath joined, so the caller picks the tool's
// file or the archive copy through root, and inOrigin has to agree with that choice.
FileRef ref(Source source, const QString& root, const QString& relPath, const QString& projectDir, bool inOrigin)
{
    FileRef r;
    r.source = source;
    r.path = root + u'/' + relPath;
    r.relPath = relPath;
    r.projectDir = projectDir;
    r.inOrigin = inOrigin;
    return r;
}

// A tree with every kind of place a conversation file can be: in both
// places, in the archive only (also in a project the tool no longer has),
// in the tool's folder only, Codex and ChatGPT files, the example sessions,
// and entries neither copied as conversations nor listed.
void mixedTree()
{
    installTools();
    DemoData::install();
    const QString home = Sandbox::current().home();
    const QString archive = Paths::archive();
    const QString projects = home + QStringLiteral("/.claude/projects");
    const QString sessions = home + QStringLiteral("/.codex/sessions");
    for (const QString& root : {archive, projects})
        writeFile(root + QStringLiteral("/-p/both.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/-p/gone.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/-gone/old.jsonl"), "{}\n");
    writeFile(projects + QStringLiteral("/-q/new.jsonl"), "{}\n");
    for (const QString& root : {QString(archive + QStringLiteral("/codex/sessions")), sessions})
        writeFile(root + QStringLiteral("/2026/01/02/rollout-a.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/codex/sessions/2025/12/31/rollout-old.jsonl"), "{}\n");
    writeFile(sessions + QStringLiteral("/2026/02/01/rollout-new.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/chatgpt/c1.json"), "{}\n");
    // ChatGPT conversations are .json files, so c1 counts and this one, with its .jsonl ending,
    // does not.
    writeFile(archive + QStringLiteral("/chatgpt/c2.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/-p/both.jsonl.qvtmp-7-0000abcd"), "{");
    // Without its .jsonl ending this name is ".", which cannot serve as a session id, so the file
    // must not be listed.
    writeFile(projects + QStringLiteral("/-p/..jsonl"), "{}\n");
    writeFile(projects + QStringLiteral("/-p/notes.txt"), "x");
    QDir().mkpath(sessions + QStringLiteral("/dir.jsonl"));
    // A link to a transcript is not listed (nor copied): a link may lead
    // anywhere. A pipe of a transcript's name is not listed either, and the
    // archive copy of that name stands in for it.
    ::symlink("../-q/new.jsonl", QFile::encodeName(projects + QStringLiteral("/-p/link.jsonl")).constData());
    ::mkfifo(QFile::encodeName(projects + QStringLiteral("/-p/pipe.jsonl")).constData(), 0600);
    writeFile(archive + QStringLiteral("/-p/pipe.jsonl"), "{}\n");
}

// Clears both tool folders and the support folder, which holds the archive. A leftover archive
// would make the pass over the next tree copy fewer files than the first one did.
void removeTree()
{
    const QString home = Sandbox::current().home();
    QDir(home + QStringLiteral("/.claude")).removeRecursively();
    QDir(home + QStringLiteral("/.codex")).removeRecursively();
    QDir(Paths::support()).removeRecursively();
}

// The size and modification time (to the millisecond) of a file now.
std::pair<qint64, QDateTime> attributesOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Nanoseconds are cut to milliseconds, not rounded: 5 s and 1,999,999 ns give 5001.
    return {qint64(st.st_size),
            QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC)};
}

// Codex copies lie under codex/sessions, while a Claude relPath already begins with its project
// folder and goes straight under the archive root.
QString archivedPath(const FileRef& ref)
{
    if (ref.source == Source::codex)
        return Paths::archive() + QStringLiteral("/codex/sessions/") + ref.relPath;
    return Paths::archive() + u'/' + ref.relPath;
}

} // namespace

TEST_F(AllFilesTest, ThePassListsWhatThePassAndTheListingGive)
{
    mixedTree();
    // This first round sets the expectation: a plain copying pass, then allFiles(). The same tree
    // is built anew afterwards, so that runAndList() starts from the same state.
    const int copied = Backup::run();
    const QList<FileRef> expected = sorted(Scanner::allFiles());
    // Nine of the 14 are written by mixedTree() itself: both, gone, old, new, the three rollouts,
    // c1.json and the archived pipe.jsonl. The rest come from installTools() and
    // DemoData::install(). Of the nine, four are in a tool's folder: both, new, rollout-a and
    // rollout-new.
    ASSERT_EQ(expected.size(), 14);
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(), [](const FileRef& r) { return r.inOrigin; }), 6);
    removeTree();

    mixedTree();
    const Backup::Listing listing = Backup::runAndList();
    EXPECT_EQ(listing.copied, copied);
    EXPECT_EQ(sorted(listing.files), expected);
    // The same question put to the tree as the pass left it, with the new copies in place: a
    // listing made while copying must neither miss nor repeat a file.
    EXPECT_EQ(sorted(listing.files), sorted(Scanner::allFiles()));
    EXPECT_EQ(listing.files.size(), expected.size()); // each file once
    for (const Backup::Listed& l : listing.files) {
        SCOPED_TRACE(l.file.path.toStdString());
        const auto [size, modified] = attributesOf(l.file.path);
        EXPECT_EQ(l.size, size);
        // The time is optional, so the test has to stop here before the next line dereferences an
        // empty one.
        ASSERT_TRUE(l.modified);
        EXPECT_EQ(*l.modified, modified);
        // An entry outside the tools' folders must count as archived without a look at the disk;
        // archivedPath() is asked only for files in a tool's folder.
        EXPECT_EQ(l.archived, !l.file.inOrigin || QFileInfo::exists(archivedPath(l.file)));
    }

    // Nothing changed: nothing copied, the same listing.
    const Backup::Listing again = Backup::runAndList();
    EXPECT_EQ(again.copied, 0);
    EXPECT_EQ(sorted(again.files), expected);
}

TEST_F(AllFilesTest, ThePassListsBesideAnotherPass)
{
    // The periodic backup can run its own pass while the rescan's runs.
    const QString sessions = Sandbox::current().home() + QStringLiteral("/.codex/sessions/2026/03/01/");
    const QString projects = Sandbox::current().home() + QStringLiteral("/.claude/projects/-p/");
    // Within a tool each file has its own size, from 4096 to 4120 bytes, and each tool has its own
    // letter, so a copy cut short or swapped with another file shows up in the comparisons below.
    for (int i = 0; i < 25; ++i) {
        writeFile(sessions + QStringLiteral("rollout-%1.jsonl").arg(i), QByteArray(4096 + i, 'c'));
        writeFile(projects + QStringLiteral("s%1.jsonl").arg(i), QByteArray(4096 + i, 'p'));
    }
    int other = 0;
    std::thread pass([&other] { other = Backup::run(); });
    const Backup::Listing listing = Backup::runAndList();
    // The join must come before other is read, since the thread writes it without a lock.
    pass.join();
    // Each of the 50 files must be counted by exactly one pass: if one copies 30, the other
    // reports 20. A larger sum would mean that both counted the same file.
    EXPECT_EQ(listing.copied + other, 50);
    EXPECT_EQ(sorted(listing.files), sorted(Scanner::allFiles()));
    EXPECT_EQ(listing.files.size(), 50);
    for (const Backup::Listed& l : listing.files) {
        EXPECT_TRUE(l.file.inOrigin);
        EXPECT_TRUE(l.archived);
        EXPECT_EQ(readFile(archivedPath(l.file)), readFile(l.file.path)) << l.file.relPath.toStdString();
        // The copy must carry the original's modification time, not the time of copying.
        EXPECT_EQ(attributesOf(archivedPath(l.file)), attributesOf(l.file.path));
    }
}

TEST_F(AllFilesTest, ListsEachConversationOnceAndPrefersTheToolsFile)
{
    const QString home = Sandbox::current().home();
    const QString archive = Paths::archive();
    const QString projects = home + QStringLiteral("/.claude/projects");
    const QString sessions = home + QStringLiteral("/.codex/sessions");
    // In both places, archive only, and tool only.
    for (const QString& root : {archive, projects})
        writeFile(root + QStringLiteral("/-p/both.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/-p/gone.jsonl"), "{}\n");
    writeFile(projects + QStringLiteral("/-q/new.jsonl"), "{}\n");
    for (const QString& root : {QString(archive + QStringLiteral("/codex/sessions")), sessions})
        writeFile(root + QStringLiteral("/2026/01/02/rollout-a.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/codex/sessions/2025/12/31/rollout-old.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/chatgpt/c1.json"), "{}\n");
    // Never listed: other names, folders without "-", sub-folder files, the
    // Codex index, leftovers of an interrupted copy, a folder named *.jsonl.
    writeFile(archive + QStringLiteral("/-p/notes.txt"), "x");
    writeFile(archive + QStringLiteral("/-p/both.jsonl.qvtmp-7-0000abcd"), "{");
    writeFile(archive + QStringLiteral("/-p/both.jsonl.tmp"), "{");
    writeFile(archive + QStringLiteral("/-p/both/subagents/a.jsonl"), "{}\n");
    writeFile(projects + QStringLiteral("/scratch/x.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/codex/session_index.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/chatgpt/c2.jsonl"), "{}\n");
    writeFile(archive + QStringLiteral("/chatgpt/sub/c3.json"), "{}\n");
    QDir().mkpath(sessions + QStringLiteral("/dir.jsonl"));

    // Only the actual list is sorted, so this one has to be written in the order sorted() gives:
    // Claude, Codex, ChatGPT, and by relPath within each.
    const QList<FileRef> expected = {
        ref(Source::claude, projects, QStringLiteral("-p/both.jsonl"), QStringLiteral("-p"), true),
        ref(Source::claude, archive, QStringLiteral("-p/gone.jsonl"), QStringLiteral("-p"), false),
        ref(Source::claude, projects, QStringLiteral("-q/new.jsonl"), QStringLiteral("-q"), true),
        ref(Source::codex, archive + QStringLiteral("/codex/sessions"), QStringLiteral("2025/12/31/rollout-old.jsonl"),
            {}, false),
        ref(Source::codex, sessions, QStringLiteral("2026/01/02/rollout-a.jsonl"), {}, true),
        ref(Source::chatgpt, archive + QStringLiteral("/chatgpt"), QStringLiteral("c1.json"), {}, false),
    };
    EXPECT_EQ(sorted(Scanner::allFiles()), expected);
}

TEST_F(AllFilesTest, AfterTheToolDeletesItsFileTheArchiveCopyIsListed)
{
    installTools();
    // The copy must exist before the tool's file is removed below, as only the archive can supply
    // the entry afterwards.
    ASSERT_EQ(Backup::run(), 3);
    const QString transcript = QStringLiteral("-home-ana-web/1111aaaa-0000-4000-8000-000000000001.jsonl");
    // Counts all matches instead of stopping at the first, so a conversation listed from both the
    // tool's folder and the archive would show as 2.
    auto find = [&] {
        const QList<FileRef> all = Scanner::allFiles();
        return std::count_if(all.begin(), all.end(), [&](const FileRef& r) { return r.relPath == transcript; });
    };
    // With no match this gives a default FileRef, so the count from find() is checked before its
    // fields are looked at.
    auto only = [&] {
        for (const FileRef& r : Scanner::allFiles())
            if (r.relPath == transcript)
                return r;
        return FileRef{};
    };
    EXPECT_EQ(find(), 1);
    EXPECT_TRUE(only().inOrigin);
    ASSERT_TRUE(QFile::remove(Sandbox::current().home() + QStringLiteral("/.claude/projects/") + transcript));
    EXPECT_EQ(find(), 1);
    EXPECT_FALSE(only().inOrigin);
    EXPECT_EQ(only().path, Paths::archive() + u'/' + transcript);
}

TEST_F(AllFilesTest, FollowsAGrantedToolFolder)
{
    const QString granted = Sandbox::current().root() + QStringLiteral("/elsewhere/claude");
    writeFile(granted + QStringLiteral("/projects/-g/s.jsonl"), "{}\n");
    // The grant stands in for the whole .claude folder, so projects lies directly under it. No
    // backup has run, hence the single entry.
    Access::setRoot(Folder::claude, granted);
    const QList<FileRef> all = Scanner::allFiles();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].path, granted + QStringLiteral("/projects/-g/s.jsonl"));
    // Granted roots outlive the case and this fixture has no TearDown, so a later test of another
    // suite could otherwise still look in this folder.
    Access::clearRoots();
}

TEST_F(AllFilesTest, ClaudeFilesWhoseNameGivesNoSessionIdAreNotListed)
{
    // The id of a Claude session is its file name without ".jsonl"; these
    // would give "", "." and "..", which later name folders.
    const QString project = Sandbox::current().home() + QStringLiteral("/.claude/projects/-p/");
    for (const char* name : {".jsonl", "..jsonl", "...jsonl", "s.jsonl"})
        writeFile(project + QLatin1String(name), "{\"type\":\"assistant\"}\n");
    // A name refused in the tool's folder must not come back through a copy in the archive.
    writeFile(Paths::archive() + QStringLiteral("/-p/..jsonl"), "{\"type\":\"assistant\"}\n");
    const QList<FileRef> all = Scanner::allFiles();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].relPath, QStringLiteral("-p/s.jsonl"));
}
