// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include "Sandbox.h"
#include "catalogue/Access.h"
#include "catalogue/Paths.h"
#include "settings/Settings.h"

// Checks when a tool's folder is accepted and what follows from it. grant() takes a folder only
// with the subfolder that proves its kind, "projects" for claude and "sessions" for codex. Success
// shows in the roots, in the path functions and in the stored setting, and a refusal must leave
// them as they were. Paths and roots are process-wide state, so SetUp resets both before each
// test.
class AccessGrantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        Access::clearRoots();
    }
    void TearDown() override { Access::clearRoots(); }

    // Makes the folder below the sandbox root, with proof as a subfolder; null makes just the bare
    // folder. ASSERT_TRUE would not compile here, as it needs a function that returns void.
    static QString folder(const char* rel, const char* proof)
    {
        const QString path = Sandbox::current().root() + u'/' + QLatin1String(rel);
        EXPECT_TRUE(QDir().mkpath(proof ? path + u'/' + QLatin1String(proof) : path));
        return path;
    }
};

TEST_F(AccessGrantTest, AFolderWithoutTheToolsSessionsIsRefused)
{
    // Two rows have no subfolder and two have the other tool's, so a check that accepted either
    // name for both kinds would fail.
    struct Case
    {
        Folder kind;
        const char* proof;
    } cases[] = {
        {Folder::claude, nullptr}, {Folder::claude, "sessions"}, {Folder::codex, "projects"}, {Folder::codex, nullptr}};
    int n = 0;
    for (const Case& c : cases) {
        // The number gives each row its own folder, wrong0 to wrong3, so that no subfolder of an
        // earlier row is found in a later one.
        const QString path = folder(QByteArray("wrong" + QByteArray::number(n++)).constData(), c.proof);
        EXPECT_FALSE(Access::grant(c.kind, path));
    }
    EXPECT_FALSE(Access::grant(Folder::claude, QString()));
    EXPECT_FALSE(Access::grant(Folder::claude, Sandbox::current().root() + QLatin1String("/missing")));
    EXPECT_TRUE(Access::roots().isEmpty());
    EXPECT_FALSE(Settings::shared().contains(SettingKey::claudeFolderBookmark));
    EXPECT_FALSE(Settings::shared().contains(SettingKey::codexFolderBookmark));
    EXPECT_EQ(Paths::claudeDir(), Paths::home() + QLatin1String("/.claude"));
}

TEST_F(AccessGrantTest, GrantedFolderIsUsedForTheRestOfTheRun)
{
    // Outside the home folder, given with a detour in its path.
    const QString first = folder("data/codex-one", "sessions");
    const QString second = folder("data/codex-two", "sessions");
    // The detour has to be resolved before the path is used and stored, since both are compared
    // with the plain form.
    ASSERT_TRUE(Access::grant(Folder::codex, first + QLatin1String("/../codex-one")));
    EXPECT_EQ(Paths::codexDir(), first);
    EXPECT_EQ(Settings::shared().stored(SettingKey::codexFolderBookmark).toString(), first);
    EXPECT_EQ(Paths::claudeDir(), Paths::home() + QLatin1String("/.claude"));

    // The second grant replaces the first; a refused one leaves it.
    ASSERT_TRUE(Access::grant(Folder::codex, second));
    EXPECT_FALSE(Access::grant(Folder::codex, folder("data/empty", nullptr)));
    EXPECT_EQ(Paths::codexDir(), second);
    EXPECT_EQ(Settings::shared().stored(SettingKey::codexFolderBookmark).toString(), second);

    // The stored key is in the settings file, for whoever reads it.
    Settings other(Settings::defaultFilePath());
    EXPECT_EQ(other.stored(SettingKey::codexFolderBookmark).toString(), second);

    const QString claude = folder("data/claude", "projects");
    ASSERT_TRUE(Access::grant(Folder::claude, claude));
    EXPECT_EQ(Paths::claudeDir(), claude);
    // Two after three successful grants, because the second codex folder took the place of the
    // first.
    EXPECT_EQ(Access::roots().size(), 2);
}
