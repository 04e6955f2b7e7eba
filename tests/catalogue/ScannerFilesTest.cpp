// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>

#include "ArchiveFixture.h"
#include "Sandbox.h"
#include "catalogue/Access.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"
#include "catalogue/Scanner.h"

using namespace ArchiveFixture;

namespace {

class AllFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        Access::clearRoots();
    }

    static QList<FileRef> sorted(QList<FileRef> refs)
    {
        std::sort(refs.begin(), refs.end(), [](const FileRef& a, const FileRef& b) {
            return std::pair(int(a.source), a.relPath) < std::pair(int(b.source), b.relPath);
        });
        return refs;
    }
};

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

} // namespace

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

    const QList<FileRef> expected = {
        ref(Source::claude, projects, QStringLiteral("-p/both.jsonl"), QStringLiteral("-p"), true),
        ref(Source::claude, archive, QStringLiteral("-p/gone.jsonl"), QStringLiteral("-p"), false),
        ref(Source::claude, projects, QStringLiteral("-q/new.jsonl"), QStringLiteral("-q"), true),
        ref(Source::codex, archive + QStringLiteral("/codex/sessions"), QStringLiteral("2025/12/31/rollout-old.jsonl"), {}, false),
        ref(Source::codex, sessions, QStringLiteral("2026/01/02/rollout-a.jsonl"), {}, true),
        ref(Source::chatgpt, archive + QStringLiteral("/chatgpt"), QStringLiteral("c1.json"), {}, false),
    };
    EXPECT_EQ(sorted(Scanner::allFiles()), expected);
}

TEST_F(AllFilesTest, AfterTheToolDeletesItsFileTheArchiveCopyIsListed)
{
    installTools();
    ASSERT_EQ(Backup::run(), 3);
    const QString transcript = QStringLiteral("-home-ana-web/1111aaaa-0000-4000-8000-000000000001.jsonl");
    auto find = [&] {
        const QList<FileRef> all = Scanner::allFiles();
        return std::count_if(all.begin(), all.end(), [&](const FileRef& r) { return r.relPath == transcript; });
    };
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
    Access::setRoot(Folder::claude, granted);
    const QList<FileRef> all = Scanner::allFiles();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].path, granted + QStringLiteral("/projects/-g/s.jsonl"));
    Access::clearRoots();
}

TEST_F(AllFilesTest, ClaudeFilesWhoseNameGivesNoSessionIdAreNotListed)
{
    // The id of a Claude session is its file name without ".jsonl"; these
    // would give "", "." and "..", which later name folders.
    const QString project = Sandbox::current().home() + QStringLiteral("/.claude/projects/-p/");
    for (const char* name : {".jsonl", "..jsonl", "...jsonl", "s.jsonl"})
        writeFile(project + QLatin1String(name), "{\"type\":\"assistant\"}\n");
    writeFile(Paths::archive() + QStringLiteral("/-p/..jsonl"), "{\"type\":\"assistant\"}\n");
    const QList<FileRef> all = Scanner::allFiles();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].relPath, QStringLiteral("-p/s.jsonl"));
}
