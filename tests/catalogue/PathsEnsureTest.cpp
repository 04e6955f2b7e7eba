// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "Sandbox.h"
#include "catalogue/Paths.h"

namespace {

// Checks how Paths::ensure() prepares the support folder on disk: created private with its
// archive, taken over from a folder with an earlier name, or left alone when both exist. SetUp
// drops the paths kept from earlier tests and deletes the sandbox's support folder, so each case
// decides what is there before it calls ensure(). The cases then compare file contents and
// permission bits.
class EnsureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        // The sandbox makes the support folder; these cases start without it.
        QDir(Paths::support()).removeRecursively();
    }

    static QString old() { return Sandbox::current().root() + QStringLiteral("/Yestrovalinden"); }

    static unsigned modeOf(const QString& path)
    {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        // The mask drops the file type bits, so a folder whose st_mode is 040700 compares equal to
        // 0700. The struct starts zeroed, so the result is 0 unless stat fills it in.
        return st.st_mode & 07777;
    }
};

} // namespace

TEST_F(EnsureTest, CreatesAPrivateSupportFolderWithTheArchive)
{
    ASSERT_FALSE(QFileInfo::exists(Paths::support()));
    Paths::ensure();
    EXPECT_TRUE(QFileInfo(Paths::archive()).isDir());
    EXPECT_EQ(modeOf(Paths::support()), 0700u);

    // An existing folder is tightened too; calling again is harmless.
    ::chmod(QFile::encodeName(Paths::support()).constData(), 0755);
    Paths::ensure();
    EXPECT_EQ(modeOf(Paths::support()), 0700u);
}

TEST_F(EnsureTest, MovesTheEarlierNamedFolderOnce)
{
    writeFile(old() + QStringLiteral("/archivo/-p/s.jsonl"), "{}\n");
    writeFile(old() + QStringLiteral("/organizacion.json"), "{}");
    Paths::ensure();
    EXPECT_FALSE(QFileInfo::exists(old()));
    EXPECT_EQ(readFile(Paths::archive() + QStringLiteral("/-p/s.jsonl")), "{}\n");
    EXPECT_EQ(readFile(Paths::orgFile()), "{}");
    EXPECT_EQ(modeOf(Paths::support()), 0700u);
}

TEST_F(EnsureTest, LeavesBothFoldersAloneWhenBothExist)
{
    writeFile(old() + QStringLiteral("/organizacion.json"), "viejo");
    writeFile(Paths::orgFile(), "nuevo");
    Paths::ensure();
    EXPECT_EQ(readFile(old() + QStringLiteral("/organizacion.json")), "viejo");
    EXPECT_EQ(readFile(Paths::orgFile()), "nuevo");
    EXPECT_TRUE(QFileInfo(Paths::archive()).isDir());
}
