// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ArchiveFixture.h"
#include "Sandbox.h"
#include "catalogue/Access.h"
#include "catalogue/Backup.h"
#include "catalogue/Scanner.h"
#include "catalogue/Paths.h"

using namespace ArchiveFixture;

namespace {

const QString claudeId = QStringLiteral("1111aaaa-0000-4000-8000-000000000001");
// Relative to the sessions folder. The same path is used below ".codex/sessions/" in the home and
// below "codex/sessions/" in the archive.
const QString codexRel =
    QStringLiteral("2026/01/02/rollout-2026-01-02T10-00-00-3333cccc-0000-4000-8000-000000000003.jsonl");

QString tool(const QString& rel)
{
    return Sandbox::current().home() + u'/' + rel;
}

QString archived(const QString& rel)
{
    return Paths::archive() + u'/' + rel;
}

class BackupTest : public ::testing::Test
{
protected:
    // The cases share the process-wide state of Paths and Access, so both are reset before the
    // tool files are put in place. Those files make up the three counted sources that the other
    // totals in these tests start from.
    void SetUp() override
    {
        Paths::resetForTesting();
        Access::clearRoots();
        installTools();
    }
    // One case plays the quit, which is final for the process.
    void TearDown() override { Backup::resetForTesting(); }
};

} // namespace

TEST_F(BackupTest, PassCopiesTheToolFilesIntoTheArchiveLayout)
{
    EXPECT_EQ(Backup::run(), 3); // two Claude transcripts and one Codex log

    // The comparison depends on the order, and the names stand in byte order: the transcript comes
    // before the files of its own folder because '.' sorts before '/'.
    const QStringList expected = {
        QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral(".jsonl"),
        QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral("/subagents/agent-1.jsonl"),
        QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral("/tool-results/r1.txt"),
        QStringLiteral("codex/session_index.jsonl"),
        QStringLiteral("codex/sessions/") + codexRel,
        QStringLiteral("scratch/2222bbbb-0000-4000-8000-000000000002.jsonl"),
    };
    EXPECT_EQ(filesBelow(Paths::archive()), expected); // no notes, no temporary file

    const QStringList sources = {
        QStringLiteral(".claude/projects/-home-ana-web/") + claudeId + QStringLiteral(".jsonl"),
        QStringLiteral(".claude/projects/-home-ana-web/") + claudeId + QStringLiteral("/tool-results/r1.txt"),
        QStringLiteral(".codex/sessions/") + codexRel,
        QStringLiteral(".codex/session_index.jsonl"),
    };
    // Reordered to pair with `sources`: the index is last there but fourth in `expected`, hence 0,
    // 2, 4, 3.
    const QStringList copies = {expected[0], expected[2], expected[4], expected[3]};
    for (int i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(qPrintable(copies[i]));
        EXPECT_EQ(readFile(archived(copies[i])), readFile(tool(sources[i])));
        // The copy has to take the time of its source, since the next pass decides by size and
        // time. With the time of copying instead, an older source would look changed again.
        EXPECT_TRUE(sameTime(mtimeOf(archived(copies[i])), mtimeOf(tool(sources[i]))));
    }

    EXPECT_EQ(Backup::run(), 0); // nothing changed, nothing copied
}

TEST_F(BackupTest, ChangeTestTakesSizeAndOneSecond)
{
    // Each row changes one thing, size or time, so the result can be put down to that alone. The
    // values on both sides of one second, in both directions, fix the limit as less than 1.0 for
    // unchanged.
    struct Case
    {
        const char* name;
        bool grow;
        double shift; // seconds the source's time moves from its copy's
        bool copied;
    } cases[] = {
        {"same", false, 0.0, false},     {"later-0.9", false, 0.9, false},   {"earlier-0.9", false, -0.9, false},
        {"later-1.0", false, 1.0, true}, {"earlier-1.0", false, -1.0, true}, {"later-5", false, 5.0, true},
        {"grown", true, 0.0, true},
    };
    const QString project = tool(QStringLiteral(".claude/projects/-home-ana-cases/"));
    for (const Case& c : cases)
        writeFile(project + QLatin1String(c.name) + QStringLiteral(".jsonl"), "{\"type\":\"user\"}\n");
    // The seven cases are new files and come on top of the three installed ones, so this pass
    // reports 10. From here on the loop touches one file per pass, and the count can be just 0 or
    // 1.
    ASSERT_EQ(Backup::run(), 3 + int(std::size(cases)));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = project + QLatin1String(c.name) + QStringLiteral(".jsonl");
        const QString copy =
            archived(QStringLiteral("-home-ana-cases/") + QLatin1String(c.name) + QStringLiteral(".jsonl"));
        if (c.grow) {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("{\"type\":\"assistant\"}\n");
            // Closing flushes the buffered write, which changes the file's time. The time is
            // therefore set afterwards; the other way round, the flush would undo it and the case
            // would no longer test size alone.
            f.close();
            setMtime(source, mtimeOf(copy));
        } else {
            // Same content and size, a different time: only the time decides.
            setMtime(source, shifted(mtimeOf(copy), c.shift));
        }
        EXPECT_EQ(Backup::run(), c.copied ? 1 : 0);
        // This holds for the rows that are not copied as well, because their content was left
        // alone and just the time moved.
        EXPECT_EQ(readFile(copy), readFile(source));
        if (c.copied) {
            EXPECT_TRUE(sameTime(mtimeOf(copy), mtimeOf(source)));
        }
    }
}

TEST_F(BackupTest, SubFolderFilesAndTheCodexIndexAreCopiedButNotCounted)
{
    ASSERT_EQ(Backup::run(), 3);
    const QString index = tool(QStringLiteral(".codex/session_index.jsonl"));
    const QString result =
        tool(QStringLiteral(".claude/projects/-home-ana-web/") + claudeId + QStringLiteral("/tool-results/r1.txt"));
    writeFile(index, readFile(index) + "{\"id\":\"x\",\"thread_name\":\"Otro\"}\n");
    writeFile(result, "otro resultado\n");
    // A return of 0 does not mean that nothing was written: the count covers transcripts and Codex
    // logs, while session sub-folder files and the index are refreshed without adding to it.
    EXPECT_EQ(Backup::run(), 0);
    EXPECT_EQ(readFile(archived(QStringLiteral("codex/session_index.jsonl"))), readFile(index));
    EXPECT_EQ(readFile(archived(QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral("/tool-results/r1.txt"))),
              "otro resultado\n");
}

TEST_F(BackupTest, ArchiveCopiesStayWhenTheToolPrunesItsFiles)
{
    ASSERT_EQ(Backup::run(), 3);
    ASSERT_TRUE(QDir(tool(QStringLiteral(".claude"))).removeRecursively());
    ASSERT_TRUE(QDir(tool(QStringLiteral(".codex"))).removeRecursively());
    EXPECT_EQ(Backup::run(), 0);
    // The six are the three counted files plus the index, the sub-agent log and the tool result. A
    // source that has gone is no reason to remove its copy.
    EXPECT_EQ(filesBelow(Paths::archive()).size(), 6);
}

TEST_F(BackupTest, FailedCopyKeepsThePreviousCopyAndLeavesNoTemporaryFile)
{
    ASSERT_EQ(Backup::run(), 3);
    // A copy that cannot be put in place: its destination is a folder.
    const QString source = tool(QStringLiteral(".claude/projects/-home-ana-web/new.jsonl"));
    writeFile(source, "{}\n");
    // A regular file cannot replace a folder, so the copy fails at its last step, after any
    // temporary file has been written. That is the moment when a leftover could stay behind.
    ASSERT_TRUE(QDir().mkpath(archived(QStringLiteral("-home-ana-web/new.jsonl"))));
    // A FIFO in place of a log is skipped, not waited on.
    const QString fifo = tool(QStringLiteral(".claude/projects/-home-ana-web/pipe.jsonl"));
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // pass that tried it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QStringList before = filesBelow(Paths::archive());
    // The failed copy does not show in this result, which counts successful copies.
    // `runCounting()` and `runAndList()` report failures separately.
    EXPECT_EQ(Backup::run(), 0);
    EXPECT_EQ(filesBelow(Paths::archive()), before);
}

TEST_F(BackupTest, LeftoverTemporaryFilesAreClearedOnlyWhenTheirsAndNeverReplaceACopy)
{
    ASSERT_EQ(Backup::run(), 3);
    const QString folder = archived(QStringLiteral("-home-ana-web/"));
    const QString copy = folder + claudeId + QStringLiteral(".jsonl");
    const QByteArray good = readFile(copy);
    // What an interrupted pass leaves (a truncated temporary file), and a
    // file of that folder that merely looks like one.
    writeFile(copy + QStringLiteral(".qvtmp-4242-0badf00d"), good.left(10));
    writeFile(copy + QStringLiteral(".tmp"), good.left(10)); // the plain scheme's name
    // The archive has no copy called "keep.jsonl", so this file has nothing it could be a leftover
    // of, and it must survive the pass.
    writeFile(folder + QStringLiteral("keep.jsonl.tmp"), "ajeno\n");
    const QString codexCopy = archived(QStringLiteral("codex/sessions/") + codexRel);
    writeFile(codexCopy + QStringLiteral(".tmp"), "{");
    // In a session's sub-folder a ".tmp" name may be a tool file's own copy.
    const QString result = QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral("/tool-results/r1.txt");
    writeFile(tool(QStringLiteral(".claude/projects/") + result + QStringLiteral(".tmp")), "del usuario\n");
    // The user's own "r1.txt.tmp" is copied by this pass but not counted, as it lies in a session
    // sub-folder. It has to be in the archive before the next pass can be shown to leave it there.
    ASSERT_EQ(Backup::run(), 0);
    ASSERT_EQ(readFile(archived(result + QStringLiteral(".tmp"))), "del usuario\n");

    const QString source =
        tool(QStringLiteral(".claude/projects/-home-ana-web/") + claudeId + QStringLiteral(".jsonl"));
    // The transcript, the Codex log and the tool result all change, so the next pass has to write
    // beside each of the suspicious names. It reports 2, since the tool result is not counted.
    writeFile(source, readFile(source) + "{\"type\":\"user\"}\n");
    const QString codexSource = tool(QStringLiteral(".codex/sessions/") + codexRel);
    writeFile(codexSource, readFile(codexSource) + "{}\n");
    writeFile(tool(QStringLiteral(".claude/projects/") + result), "otro resultado\n");
    EXPECT_EQ(Backup::run(), 2);
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral(".qvtmp-4242-0badf00d")));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral(".tmp")));
    EXPECT_FALSE(QFileInfo::exists(codexCopy + QStringLiteral(".tmp")));
    EXPECT_EQ(readFile(folder + QStringLiteral("keep.jsonl.tmp")), "ajeno\n");
    EXPECT_EQ(readFile(archived(result + QStringLiteral(".tmp"))), "del usuario\n");
    EXPECT_EQ(readFile(copy), readFile(source));
    EXPECT_EQ(readFile(codexCopy), readFile(codexSource));
}

namespace {

// Writes `data` at the native path `folder` + "/" + `name`, making `folder`.
bool writeNative(const QByteArray& folder, const QByteArray& name, const QByteArray& data)
{
    // The parent goes through Qt and must therefore have a name that decodes cleanly. The last
    // folder is made with mkdir on the raw bytes, so "caf\xe9" reaches the disk unchanged. EEXIST
    // is accepted because the folder may already be there, as a Codex day folder can be.
    if (!QDir().mkpath(QFile::decodeName(folder.left(folder.lastIndexOf('/'))))
        || (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST))
        return false;
    FILE* f = std::fopen(QByteArray(folder + '/' + name).constData(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.constData(), 1, size_t(data.size()), f) == size_t(data.size());
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result matters too, as buffered data may reach the disk, and fail, just then.
    return std::fclose(f) == 0 && ok;
}

// Gives an empty array for a missing file as well as for an empty one, so the callers compare with
// content that is not empty.
QByteArray readNative(const QByteArray& path)
{
    QByteArray out;
    if (FILE* f = std::fopen(path.constData(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            out.append(buffer, qsizetype(n));
        std::fclose(f);
    }
    return out;
}

} // namespace

TEST_F(BackupTest, FoldersWhoseNamesAreNotUtf8AreCopiedByteForByte)
{
    // Names are bytes: one in Latin-1 ("café") must reach the archive under
    // the same bytes, not under a decoded and re-encoded name.
    const QByteArray home = QFile::encodeName(Sandbox::current().home());
    const QByteArray archive = QFile::encodeName(Paths::archive());
    const QByteArray sessionFolder = "/-home-ana-web/" + claudeId.toUtf8();
    // The odd byte is tried in two places: in a folder name below a session and in the file name
    // of a Codex log.
    ASSERT_TRUE(writeNative(home + "/.claude/projects" + sessionFolder + "/caf\xe9", "nota.txt", "nota\n"));
    ASSERT_TRUE(writeNative(home + "/.codex/sessions/2026/01/02", "rollout-caf\xe9.jsonl", "{}\n"));

    // The fourth is the Codex log; "nota.txt" belongs to a session's folder and is not counted.
    EXPECT_EQ(Backup::run(), 4);
    EXPECT_EQ(readNative(archive + sessionFolder + "/caf\xe9/nota.txt"), "nota\n");
    EXPECT_EQ(readNative(archive + "/codex/sessions/2026/01/02/rollout-caf\xe9.jsonl"), "{}\n");
    // Also shows that the copy is found again under its raw name. If the lookup used a changed
    // name, the log would seem new and be copied once more.
    EXPECT_EQ(Backup::run(), 0);

    // The session's folder comes back from the archive with the same bytes.
    std::error_code error;
    // Removed through the native path, so that the folder whose name is not UTF-8 goes as well and
    // what is read afterwards can come from the restore alone.
    ASSERT_GT(std::filesystem::remove_all(QByteArray(home + "/.claude").toStdString(), error), 0u);
    SessionInfo s;
    s.id = claudeId;
    s.source = Source::claude;
    s.projectDir = QStringLiteral("-home-ana-web");
    s.relPath = s.projectDir + u'/' + claudeId + QStringLiteral(".jsonl");
    ASSERT_TRUE(Backup::restore(s).ok());
    EXPECT_EQ(readNative(home + "/.claude/projects" + sessionFolder + "/caf\xe9/nota.txt"), "nota\n");
}

TEST_F(BackupTest, FilesWithNamesNearTheFileSystemLimitAreCopiedAndRestored)
{
    // 255 bytes is the longest name the file system takes: the temporary
    // name beside the copy must not be longer than the copy's own.
    const QString transcript = QString(249, u't') + QStringLiteral(".jsonl");
    const QString result = QString(255, u'r');
    const QString project = QStringLiteral(".claude/projects/-home-ana-long/");
    writeFile(tool(project + transcript), "{\"type\":\"user\"}\n");
    writeFile(tool(project + claudeId + QStringLiteral(".jsonl")), "{\"type\":\"user\"}\n");
    writeFile(tool(project + claudeId + QStringLiteral("/") + result), "resultado\n");

    // The three installed files and the two new transcripts. The long tool result is copied
    // without being counted.
    EXPECT_EQ(Backup::run(), 5);
    EXPECT_EQ(readFile(archived(QStringLiteral("-home-ana-long/") + transcript)), "{\"type\":\"user\"}\n");
    EXPECT_EQ(readFile(archived(QStringLiteral("-home-ana-long/") + claudeId + u'/' + result)), "resultado\n");

    ASSERT_TRUE(QDir(tool(project)).removeRecursively());
    SessionInfo s;
    // The id and the path name different sessions on purpose: `relPath` brings back the long
    // transcript and `id` selects the folder with the long result, so one call covers both names.
    s.id = claudeId;
    s.source = Source::claude;
    s.projectDir = QStringLiteral("-home-ana-long");
    s.relPath = s.projectDir + u'/' + transcript;
    ASSERT_TRUE(Backup::restore(s).ok());
    EXPECT_EQ(readFile(tool(project + transcript)), "{\"type\":\"user\"}\n");
    EXPECT_EQ(readFile(tool(project + claudeId + QStringLiteral("/") + result)), "resultado\n");
}

TEST_F(BackupTest, ProjectFoldersNamedLikeTheArchivesOwnAreNotCopied)
{
    // Copied by the usual rule, this project would land on "codex/sessions/" in the archive, at
    // the very path of the Codex log. The content check below shows that the real log keeps that
    // place.
    writeFile(tool(QStringLiteral(".claude/projects/codex/sessions/") + codexRel), "no es de codex\n");
    writeFile(tool(QStringLiteral(".claude/projects/chatgpt/x.jsonl")), "{}\n");
    EXPECT_EQ(Backup::run(), 3);
    EXPECT_EQ(readFile(archived(QStringLiteral("codex/sessions/") + codexRel)),
              readFile(tool(QStringLiteral(".codex/sessions/") + codexRel)));
    EXPECT_FALSE(QFileInfo::exists(archived(QStringLiteral("chatgpt/x.jsonl"))));
}

TEST_F(BackupTest, PassesOnSeveralThreadsCopyEachFileWhole)
{
    for (int i = 0; i < 50; ++i)
        writeFile(tool(QStringLiteral(".claude/projects/-home-ana-many/%1.jsonl").arg(i)),
                  QByteArray(4096 + i * 997, char('a' + i % 26)));
    int counts[4] = {};
    std::thread threads[4];
    // `t` is captured by value because the loop goes on changing it. Each thread writes its own
    // element of `counts`, and the sum is read after the joins, so no lock is needed.
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([&counts, t] { counts[t] = Backup::run(); });
    for (auto& th : threads)
        th.join();
    // 50 new files and the 3 installed ones. How they are divided among the threads is left open;
    // a file copied twice would raise the sum.
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 53); // each file copied once
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(readFile(archived(QStringLiteral("-home-ana-many/%1.jsonl").arg(i))),
                  QByteArray(4096 + i * 997, char('a' + i % 26)));
    EXPECT_EQ(filesBelow(archived(QStringLiteral("-home-ana-many"))).size(), 50);
}

// Restore -------------------------------------------------------------------

namespace {

// A session known just from its archive copy. `relPath` leads to the transcript, while
// `projectDir` and `id` together lead to the folder of the same session.
SessionInfo claudeSession()
{
    SessionInfo s;
    s.id = claudeId;
    s.source = Source::claude;
    s.projectDir = QStringLiteral("-home-ana-web");
    s.relPath = s.projectDir + u'/' + claudeId + QStringLiteral(".jsonl");
    s.inOrigin = false;
    return s;
}

} // namespace

TEST_F(BackupTest, RestoreRecreatesTheToolFolderChainAndTheSessionFolder)
{
    ASSERT_EQ(Backup::run(), 3);
    ASSERT_TRUE(QDir(tool(QStringLiteral(".claude"))).removeRecursively());
    ASSERT_TRUE(QDir(tool(QStringLiteral(".codex"))).removeRecursively());

    ASSERT_TRUE(Backup::restore(claudeSession()).ok());
    const QString transcript = tool(QStringLiteral(".claude/projects/") + claudeSession().relPath);
    EXPECT_EQ(readFile(transcript), readFile(archived(claudeSession().relPath)));
    // The restored file takes the time of the copy, so with equal size and time the next pass sees
    // it as unchanged.
    EXPECT_TRUE(sameTime(mtimeOf(transcript), mtimeOf(archived(claudeSession().relPath))));
    EXPECT_EQ(filesBelow(tool(QStringLiteral(".claude/projects/-home-ana-web/") + claudeId)),
              (QStringList{QStringLiteral("subagents/agent-1.jsonl"), QStringLiteral("tool-results/r1.txt")}));

    // A Codex session is one log file, so the path below the sessions folder is enough and no
    // project is set.
    SessionInfo codex;
    codex.id = QStringLiteral("3333cccc-0000-4000-8000-000000000003");
    codex.source = Source::codex;
    codex.relPath = codexRel;
    ASSERT_TRUE(Backup::restore(codex).ok());
    EXPECT_EQ(readFile(tool(QStringLiteral(".codex/sessions/") + codexRel)),
              readFile(archived(QStringLiteral("codex/sessions/") + codexRel)));
}

TEST_F(BackupTest, RestoreNeverOverwritesAToolFileButBringsBackItsFolder)
{
    ASSERT_EQ(Backup::run(), 3);
    const QString transcript = tool(QStringLiteral(".claude/projects/") + claudeSession().relPath);
    writeFile(transcript, "la versión de la herramienta\n");
    // Just the folder is removed and the transcript stays, which separates the two halves of a
    // restore: the file is left as it is and the folder is brought back.
    ASSERT_TRUE(QDir(tool(QStringLiteral(".claude/projects/-home-ana-web/") + claudeId)).removeRecursively());
    // What an interrupted pass left in the archived folder is not brought back.
    writeFile(archived(QStringLiteral("-home-ana-web/") + claudeId
                       + QStringLiteral("/subagents/agent-1.jsonl.qvtmp-9-0badf00d")),
              "{");

    ASSERT_TRUE(Backup::restore(claudeSession()).ok());
    EXPECT_EQ(readFile(transcript), "la versión de la herramienta\n");
    // The sub-agent log and the tool result. The planted temporary file would make it three.
    EXPECT_EQ(filesBelow(tool(QStringLiteral(".claude/projects/-home-ana-web/") + claudeId)).size(), 2);
    // No temporary file or folder is left beside them.
    EXPECT_EQ(filesBelow(tool(QStringLiteral(".claude/projects/-home-ana-web"))).size(), 4);
    // Hidden entries are included, and folders too: the transcript, the session's folder and the
    // file that is not archived make three. An empty temporary folder would be missed by the file
    // count above but not here.
    EXPECT_EQ(QDir(tool(QStringLiteral(".claude/projects/-home-ana-web")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .size(),
              3);
}

TEST_F(BackupTest, RestoreOfAChatGPTConversationChangesNothing)
{
    SessionInfo s;
    s.id = QStringLiteral("abc");
    s.source = Source::chatgpt;
    s.relPath = QStringLiteral("abc.json");
    // Taken over the whole sandbox, so a file written to the tools' folders, the archive or
    // elsewhere below the root would show.
    const QStringList before = filesBelow(Sandbox::current().root());
    EXPECT_TRUE(Backup::restore(s).ok());
    EXPECT_EQ(filesBelow(Sandbox::current().root()), before);
}

TEST_F(BackupTest, RestoreFailsWhenNeitherFileExists)
{
    SessionInfo s = claudeSession();
    s.relPath = QStringLiteral("-home-ana-web/9999.jsonl");
    const auto r = Backup::restore(s);
    ASSERT_FALSE(r.ok());
    // The message has to name the file that could not be found.
    EXPECT_TRUE(r.error().contains(QStringLiteral("9999.jsonl")));
}

TEST_F(BackupTest, RestoreNeverBuildsAPathFromAnUnsafeName)
{
    // The archive holds a folder that a ".." id or project would reach.
    ASSERT_EQ(Backup::run(), 3);
    // The file really exists at the place "-home-ana-web/../stray.jsonl" leads to, so that row
    // must fail because of its path and not because nothing is there.
    writeFile(archived(QStringLiteral("stray.jsonl")), "{}\n");
    struct Case
    {
        const char* id;
        const char* projectDir;
        const char* relPath;
        bool ok;
    } cases[] = {
        {"..", "-home-ana-web", "-home-ana-web/1111aaaa-0000-4000-8000-000000000001.jsonl", true},
        {".", "-home-ana-web", "-home-ana-web/1111aaaa-0000-4000-8000-000000000001.jsonl", true},
        {"", "-home-ana-web", "-home-ana-web/1111aaaa-0000-4000-8000-000000000001.jsonl", true},
        {"a/../..", "-home-ana-web", "-home-ana-web/1111aaaa-0000-4000-8000-000000000001.jsonl", true},
        {"x", "..", "-home-ana-web/1111aaaa-0000-4000-8000-000000000001.jsonl", true},
        {"x", "-home-ana-web", "../../stray.jsonl", false},
        {"x", "-home-ana-web", "-home-ana-web/../stray.jsonl", false},
        {"x", "-home-ana-web", "/etc/stray.jsonl", false},
        {"x", "-home-ana-web", "", false},
    };
    // Emptied before the loop and again after each row, so what is found below ".claude" was put
    // there by that row's restore.
    ASSERT_TRUE(QDir(tool(QStringLiteral(".claude"))).removeRecursively());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.relPath);
        SessionInfo s = claudeSession();
        s.id = QString::fromUtf8(c.id);
        s.projectDir = QString::fromUtf8(c.projectDir);
        s.relPath = QString::fromUtf8(c.relPath);
        EXPECT_EQ(Backup::restore(s).ok(), c.ok);
        // Only the transcript itself ever comes back, never a whole folder.
        const QStringList restored = filesBelow(tool(QStringLiteral(".claude")));
        EXPECT_LE(restored.size(), 1);
        QDir(tool(QStringLiteral(".claude"))).removeRecursively();
    }
    EXPECT_EQ(filesBelow(Sandbox::current().home()).filter(QStringLiteral("stray")), QStringList{});
}

TEST_F(BackupTest, QuittingEndsTheWaitForALockHeldElsewhere)
{
    // Creates the support folder, without which the lock file below could not be opened.
    Paths::ensure();
    // Another pass (another process, as far as flock is concerned: another
    // open file) holds the archive lock.
    const QByteArray lockPath = QFile::encodeName(Paths::support() + QLatin1String("/archivo.lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    // -1 marks a pass that has not returned, as a finished one gives zero or more. It is atomic
    // because this thread reads it while the other may be writing it.
    std::atomic<int> copied{-1};
    std::thread pass([&] { copied = Backup::run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(copied.load(), -1); // still waiting
    const auto stopped = std::chrono::steady_clock::now();
    // The stop lasts for the rest of the process, which is why the fixture resets Backup after
    // each case. The lock itself is still held here, and is released by closing the descriptor at
    // the end.
    Backup::stopWaiting();
    pass.join();
    // Let go by the stop, long before the lock's own five-minute wait ends.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(60));
    EXPECT_GT(copied.load(), 0); // it went on without the lock and still copied
    ::close(fd);
}

TEST_F(BackupTest, AToolFileCutShortNeverReplacesItsLongerCopy)
{
    // A crash or a full disk leaves a transcript empty or cut in half: the
    // archive keeps the longer version and the listing gives it.
    ASSERT_EQ(Backup::run(), 3);
    const QString claudeRel = QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral(".jsonl");
    const QString claude = tool(QStringLiteral(".claude/projects/") + claudeRel);
    const QString codex = tool(QStringLiteral(".codex/sessions/") + codexRel);
    const QByteArray claudeWhole = readFile(claude);
    const QByteArray codexWhole = readFile(codex);
    // One file is emptied and the other cut in half. Both differ in size from their copies, so
    // size works in one direction here: a longer source is copied, a shorter one is not, and this
    // is not counted as a failure.
    writeFile(claude, QByteArray());
    writeFile(codex, codexWhole.left(codexWhole.size() / 2));

    const Backup::Listing listing = Backup::runAndList();
    EXPECT_EQ(listing.copied, 0);
    EXPECT_EQ(listing.failed, 0);
    EXPECT_EQ(readFile(archived(claudeRel)), claudeWhole);
    EXPECT_EQ(readFile(archived(QStringLiteral("codex/sessions/") + codexRel)), codexWhole);
    // Reduced to plain file references so that the listing made by the pass and the one made by
    // the scanner go through the same checks.
    QList<FileRef> passRefs;
    for (const Backup::Listed& l : listing.files)
        passRefs.append(l.file);
    for (const QList<FileRef>& files : {Scanner::allFiles(), passRefs}) {
        int seen = 0;
        for (const FileRef& ref : files) {
            if (ref.relPath != claudeRel && ref.relPath != codexRel)
                continue;
            ++seen;
            EXPECT_FALSE(ref.inOrigin) << ref.relPath.toStdString();
            EXPECT_TRUE(ref.path.startsWith(Paths::archive())) << ref.path.toStdString();
        }
        // Each of the two sessions appears exactly once. Listing both the cut file and its copy
        // would give more than two.
        EXPECT_EQ(seen, 2);
    }
    // Once the tool's file is longer again, it is copied and listed as before.
    writeFile(claude, claudeWhole + "{}\n");
    // One, because the Codex log is still cut short and its longer copy still stands.
    EXPECT_EQ(Backup::run(), 1);
    EXPECT_EQ(readFile(archived(claudeRel)), claudeWhole + "{}\n");
}

TEST_F(BackupTest, ThePassFollowsNoLinkAndEntersNoPseudoFileSystemNorTheArchive)
{
    const QString home = Sandbox::current().home();
    const QString project = tool(QStringLiteral(".claude/projects/-home-ana-web"));
    writeFile(home + QStringLiteral("/secreto.txt"), "clave\n");
    const auto link = [](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0)
            << at.toStdString();
    };
    // Each link is a different trap: a project that would bring in the home, a "-dot" that
    // contains itself without end, /proc, a way out from inside a session's folder, single files
    // that look like transcripts or logs, and an "up" that leads back to the sessions folder.
    link(home, tool(QStringLiteral(".claude/projects/-home-linked")));
    link(QStringLiteral("."), tool(QStringLiteral(".claude/projects/-dot")));
    link(QStringLiteral("/proc"), project + QStringLiteral("/proc"));
    link(home, project + u'/' + claudeId + QStringLiteral("/home"));
    link(home + QStringLiteral("/secreto.txt"), project + QStringLiteral("/shadow.jsonl"));
    link(QStringLiteral(".."), tool(QStringLiteral(".codex/sessions/2026/up")));
    link(home + QStringLiteral("/secreto.txt"), tool(QStringLiteral(".codex/sessions/2026/shadow.jsonl")));
    // Without links: /proc and the archive itself mounted below a session's
    // folder (where the machine lets the tests mount).
    Paths::ensure();
    const QString procAt = project + u'/' + claudeId + QStringLiteral("/p");
    const QString archiveAt = project + u'/' + claudeId + QStringLiteral("/a");
    QDir().mkpath(procAt);
    QDir().mkpath(archiveAt);
    // The bind mount makes the archive appear inside one of its own sources. A pass that entered
    // it would copy the archive into itself, one level deeper each time.
    const bool mounted = ::mount("proc", QFile::encodeName(procAt).constData(), "proc", 0, nullptr) == 0
                         && ::mount(QFile::encodeName(Paths::archive()).constData(),
                                    QFile::encodeName(archiveAt).constData(), nullptr, MS_BIND, nullptr)
                                == 0;

    const Backup::Listing listing = Backup::runAndList();
    // The mounts come off before the checks, so the scanner below reads the tool folders without
    // them.
    if (mounted) {
        ::umount2(QFile::encodeName(procAt).constData(), MNT_DETACH);
        ::umount2(QFile::encodeName(archiveAt).constData(), MNT_DETACH);
    }
    EXPECT_EQ(listing.copied, 3);
    const QStringList expected = {
        QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral(".jsonl"),
        QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral("/subagents/agent-1.jsonl"),
        QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral("/tool-results/r1.txt"),
        QStringLiteral("codex/session_index.jsonl"),
        QStringLiteral("codex/sessions/") + codexRel,
        QStringLiteral("scratch/2222bbbb-0000-4000-8000-000000000002.jsonl"),
    };
    EXPECT_EQ(filesBelow(Paths::archive()), expected);
    for (const Backup::Listed& l : listing.files)
        EXPECT_FALSE(l.file.relPath.contains(QLatin1String("shadow"))) << l.file.relPath.toStdString();
    for (const FileRef& ref : Scanner::allFiles())
        EXPECT_FALSE(ref.relPath.contains(QLatin1String("shadow"))) << ref.relPath.toStdString();
    // Placed last so that the checks on links have already run and can fail the test even where
    // mounting is not allowed.
    if (!mounted)
        GTEST_SKIP() << "no mounts here: the links were checked, not the mounted /proc and archive";
}

TEST_F(BackupTest, AFullDiskLeavesEveryCopyWholeAndIsCounted)
{
    // The archive on a file system of 64 KB (tmpfs where the machine lets
    // the tests mount).
    Paths::ensure();
    const QByteArray archive = QFile::encodeName(Paths::archive());
    if (::mount("tmpfs", archive.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // As a destructor this also runs when an ASSERT below leaves the test early.
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{archive};
    // This first pass has to fit in the 64 KB, since the point of the test is an existing copy
    // that a later pass cannot replace.
    ASSERT_EQ(Backup::runCounting().copied, 3);
    const QString claudeRel = QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral(".jsonl");
    const QByteArray before = readFile(archived(claudeRel));
    // The source grows by 200 KB, so it counts as changed but cannot fit. The other sources are
    // untouched, which leaves exactly one copy to attempt and one to fail.
    writeFile(tool(QStringLiteral(".claude/projects/") + claudeRel), before + QByteArray(200 * 1024, ' ') + "\n");
    const QStringList files = filesBelow(Paths::archive());

    const Backup::Counts counts = Backup::runCounting();
    EXPECT_EQ(counts.copied, 0);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(readFile(archived(claudeRel)), before);
    EXPECT_EQ(filesBelow(Paths::archive()), files); // no temporary file left
}

TEST_F(BackupTest, AToolFileThatCannotBeReadIsListedFromItsCopy)
{
    ASSERT_EQ(Backup::run(), 3);
    // Root is needed to change owners and switch account, but root also reads files whatever their
    // permissions say. The reading is therefore left to a child that has given up its rights.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the sandbox to an unprivileged account";
    // The sandbox goes to an unprivileged account, and the transcript is
    // shut to it, as a file whose permissions were changed.
    constexpr uid_t nobody = 65534;
    const QString claudeRel = QStringLiteral("-home-ana-web/") + claudeId + QStringLiteral(".jsonl");
    std::error_code ec;
    const std::filesystem::path root = QFile::encodeName(Sandbox::current().root()).toStdString();
    // The iterator does not yield the folder it starts from, so the root is handed over
    // separately. lchown changes a link itself and not the file it leads to.
    ASSERT_EQ(::chown(root.c_str(), nobody, nobody), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec))
        ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
    // With mode 0 even the owner cannot open the file, and the child will be that owner.
    ASSERT_EQ(::chmod(QFile::encodeName(tool(QStringLiteral(".claude/projects/") + claudeRel)).constData(), 0), 0);

    // Giving up root cannot be undone within a process, so it happens in a child and the test
    // program keeps its rights for the cases that follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The user id goes last: once it is changed, the process may no longer change its groups.
        // Exit code 2 is kept for this step, so the parent can tell a skip from a failure.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        const Backup::Listing listing = Backup::runAndList();
        const auto fromCopy = [&](const FileRef& ref) {
            return ref.relPath == claudeRel && !ref.inOrigin && ref.path == archived(claudeRel);
        };
        // A good entry adds 1 and a wrong one 100, so the sum is 1 just when the file is listed
        // once and from its copy. Two good entries give 2, and one good with one wrong give 101.
        int inPass = 0;
        for (const Backup::Listed& l : listing.files)
            inPass += l.file.relPath == claudeRel ? (fromCopy(l.file) ? 1 : 100) : 0;
        int inListing = 0;
        for (const FileRef& ref : Scanner::allFiles())
            inListing += ref.relPath == claudeRel ? (fromCopy(ref) ? 1 : 100) : 0;
        ::_exit(inPass == 1 && inListing == 1 && listing.failed == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child reports through its exit code, because an EXPECT failing there would be recorded
    // in its own memory and lost to this process.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no unprivileged account to test with";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(BackupTest, ToolRootsLinkedToTheHomeCopyNothingOfTheHome)
{
    // The home's own files, two and four folders deep, one of them shaped
    // like a transcript and one like a Codex log.
    const QString home = Sandbox::current().home();
    writeFile(home + QStringLiteral("/.config/app/token"), "secreto\n");
    writeFile(home + QStringLiteral("/Videos/viaje/clip.mp4"), QByteArray(4096, 'v'));
    // As the target of ".claude/projects" the home would offer "notas/diario.jsonl" as a project
    // with a transcript; as the target of ".codex/sessions" it would offer the rollout file in its
    // dated folders. Shape alone therefore cannot keep them out.
    writeFile(home + QStringLiteral("/notas/diario.jsonl"), "{}\n");
    writeFile(home + QStringLiteral("/2026/01/02/rollout-casero.jsonl"), "{}\n");
    // In the first round the path is a real folder and is removed with its contents; in later
    // rounds it is the link of the round before and is just unlinked.
    const auto relink = [](const QString& target, const QString& at) {
        // A link goes itself, never what it leads to.
        if (QFileInfo(at).isSymLink())
            ASSERT_EQ(::unlink(QFile::encodeName(at).constData()), 0);
        else
            ASSERT_TRUE(QDir(at).removeRecursively());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    const struct
    {
        const char* name;
        QString target;
    } cases[] = {{"the home", home},
                 {"a folder above it", QDir::cleanPath(home + QStringLiteral("/.."))},
                 {"a folder inside it", home + QStringLiteral("/notas")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relink(c.target, tool(QStringLiteral(".claude/projects")));
        relink(c.target, tool(QStringLiteral(".codex/sessions")));
        const Backup::Listing listing = Backup::runAndList();
        EXPECT_EQ(listing.copied, 0);
        EXPECT_EQ(listing.failed, 0);
        // The index lies beside the linked sessions folder and not inside it, so it is still
        // copied. Nothing is reached through the two links.
        EXPECT_EQ(filesBelow(Paths::archive()), QStringList{QStringLiteral("codex/session_index.jsonl")});
        EXPECT_TRUE(listing.files.isEmpty());
        EXPECT_TRUE(Scanner::allFiles().isEmpty());
    }

    // Linked to a folder outside the home, the roots are the tools' data:
    // only transcripts, their sessions' folders and logs at the tool's own
    // place are copied.
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QString claude = disk.path() + QStringLiteral("/claude");
    const QString codex = disk.path() + QStringLiteral("/codex");
    // Three of these must stay out: "otra" is a folder with no transcript of that name,
    // "otro.jsonl" is not in a day folder, and "rollout-b.jsonl" has its dates below an extra
    // folder.
    writeFile(claude + QStringLiteral("/-p/s1.jsonl"), "{}\n");
    writeFile(claude + QStringLiteral("/-p/s1/tool-results/r.txt"), "r\n");
    writeFile(claude + QStringLiteral("/-p/otra/app/token"), "secreto\n");
    writeFile(codex + QStringLiteral("/2026/01/02/rollout-a.jsonl"), "{}\n");
    writeFile(codex + QStringLiteral("/2026/01/otro.jsonl"), "{}\n");
    writeFile(codex + QStringLiteral("/notas/2026/01/02/rollout-b.jsonl"), "{}\n");
    relink(claude, tool(QStringLiteral(".claude/projects")));
    relink(codex, tool(QStringLiteral(".codex/sessions")));
    // The transcript and the one log in its proper place; the tool result is copied but not
    // counted.
    EXPECT_EQ(Backup::run(), 2);
    const QStringList expected = {
        QStringLiteral("-p/s1.jsonl"),
        QStringLiteral("-p/s1/tool-results/r.txt"),
        QStringLiteral("codex/session_index.jsonl"),
        QStringLiteral("codex/sessions/2026/01/02/rollout-a.jsonl"),
    };
    EXPECT_EQ(filesBelow(Paths::archive()), expected);
    // After the pass both files exist in the tool's folder and in the archive, and each is still
    // listed once. The tool result is not a listed file.
    EXPECT_EQ(Scanner::allFiles().size(), 2);
}
