// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include "Sandbox.h"
#include "catalogue/Access.h"
#include "catalogue/Paths.h"

// Checks where Paths places its folders: with the environment overrides, without them, with a
// granted folder, and when shortened with a tilde. Paths keeps some values from their first use,
// so a case that changes a variable must do so before asking for the path, or call
// resetForTesting() again. SetUp clears the kept paths and the granted roots, and TearDown also
// puts the sandbox's environment back.
class PathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        Access::clearRoots();
    }
    void TearDown() override
    {
        // Cases here unset or replace variables of the whole process; without this, later tests
        // would resolve their paths from the leftovers.
        Sandbox::current().apply();
        Paths::resetForTesting();
        Access::clearRoots();
    }
};

TEST_F(PathsTest, FoldersFollowTheOverrides)
{
    const Sandbox& sb = Sandbox::current();
    EXPECT_EQ(Paths::home(), sb.home());
    EXPECT_EQ(Paths::support(), sb.support());
    EXPECT_EQ(Paths::archive(), sb.support() + QLatin1String("/archivo"));
    EXPECT_EQ(Paths::orgFile(), sb.support() + QLatin1String("/organizacion.json"));
    EXPECT_EQ(Paths::cacheFile(), sb.support() + QLatin1String("/cache-v2.json"));
    EXPECT_EQ(Paths::claudeDir(), sb.home() + QLatin1String("/.claude"));
    EXPECT_EQ(Paths::codexDir(), sb.home() + QLatin1String("/.codex"));
}

TEST_F(PathsTest, SupportDefaultsToXdgDataHome)
{
    qunsetenv("QUORVANTEL_SUPPORT");
    EXPECT_EQ(Paths::support(), Sandbox::current().data() + QLatin1String("/Quorvantel AI"));
}

TEST_F(PathsTest, HomeWithoutOverrideIsTheAccountsHome)
{
    qunsetenv("QUORVANTEL_HOME");
    const QString home = Paths::home();
    EXPECT_FALSE(home.isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(home));
    EXPECT_NE(home, Sandbox::current().home()); // the user database, not $HOME
}

TEST_F(PathsTest, EmptyHomeOverrideStillCounts)
{
    qputenv("QUORVANTEL_HOME", "");
    // Set but empty is not the same as unset: the result is the working directory, not the
    // account's home.
    EXPECT_EQ(Paths::home(), QDir::currentPath());
}

TEST_F(PathsTest, FixedAtFirstUse)
{
    const QString first = Paths::support();
    qputenv("QUORVANTEL_SUPPORT", "/elsewhere");
    EXPECT_EQ(Paths::support(), first);
}

TEST_F(PathsTest, GrantedFolderWinsFromTheNextUse)
{
    // Asking once before the grant shows that codexDir(), unlike support(), is not fixed by its
    // first use.
    EXPECT_EQ(Paths::codexDir(), Paths::home() + QLatin1String("/.codex"));
    Access::setRoot(Folder::codex, QStringLiteral("/granted/codex"));
    EXPECT_EQ(Paths::codexDir(), QStringLiteral("/granted/codex"));
    EXPECT_EQ(Paths::claudeDir(), Paths::home() + QLatin1String("/.claude"));
    EXPECT_EQ(folderFromRawValue(QStringLiteral("claude")), Folder::claude);
    EXPECT_FALSE(folderFromRawValue(QStringLiteral("Claude")).has_value());
}

TEST_F(PathsTest, TildeStandsOnlyForALeadingHome)
{
    struct Case
    {
        const char* home;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/al", "/home/al/x", "~/x"},
        {"/home/al", "/home/al", "~"},
        {"/home/al", "/home/al/", "~/"},
        {"/home/al", "/home/alice/x", "/home/alice/x"},
        {"/home/al", "/srv/home/al/x", "/srv/home/al/x"},
        {"/home/al", "/home/al/a/home/al/b", "~/a/home/al/b"},
        {"/home/al", "", ""},
        {"/", "/etc", "/etc"},
    };
    for (const Case& c : cases) {
        qputenv("QUORVANTEL_HOME", c.home);
        // Without a reset in each round the row whose home is "/" would still run against
        // /home/al.
        Paths::resetForTesting();
        EXPECT_EQ(Paths::withTilde(QString::fromUtf8(c.path)).toStdString(), c.expected) << c.home << " " << c.path;
    }
}
