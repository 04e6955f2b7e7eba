// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Sandbox.h"
#include "workspace/FileOps.h"

namespace {

void link(const QString& target, const QString& at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

} // namespace

TEST(FileOps, UniqueNameForACopy)
{
    QTemporaryDir dir;
    const QString p = dir.path();
    EXPECT_EQ(FileOps::uniqueURL(p + "/nuevo.txt"), p + "/nuevo.txt");

    ASSERT_TRUE(writeFile(p + "/a.txt", "x"));
    EXPECT_EQ(FileOps::uniqueURL(p + "/a.txt"), p + "/a copia.txt");
    ASSERT_TRUE(writeFile(p + "/a copia.txt", "x"));
    EXPECT_EQ(FileOps::uniqueURL(p + "/a.txt"), p + "/a copia 2.txt");
    ASSERT_TRUE(writeFile(p + "/a copia 2.txt", "x"));
    EXPECT_EQ(FileOps::uniqueURL(p + "/a.txt"), p + "/a copia 3.txt");

    ASSERT_TRUE(QDir().mkpath(p + "/src"));
    EXPECT_EQ(FileOps::uniqueURL(p + "/src"), p + "/src copia");
    ASSERT_TRUE(QDir().mkpath(p + "/src copia"));
    EXPECT_EQ(FileOps::uniqueURL(p + "/src"), p + "/src copia 2");

    ASSERT_TRUE(writeFile(p + "/archive.tar.gz", "x"));
    EXPECT_EQ(FileOps::uniqueURL(p + "/archive.tar.gz"), p + "/archive.tar copia.gz");
    ASSERT_TRUE(writeFile(p + "/.gitignore", "x"));
    EXPECT_EQ(FileOps::uniqueURL(p + "/.gitignore"), p + "/.gitignore copia");

    // A dangling link still takes its name.
    link("/nonexistent/zz", p + "/l");
    EXPECT_EQ(FileOps::uniqueURL(p + "/l"), p + "/l copia");
}

TEST(FileOps, TypedNamesAcceptedAndRefused)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/proj";
    ASSERT_TRUE(QDir().mkpath(root + "/sub"));

    struct Case
    {
        QString typed;
        QString folder;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {"src/app.js", root, root + "/src/app.js"},
        {" \tnotas.md\t ", root, root + "/notas.md"},
        {"x.txt", root + "/sub", root + "/sub/x.txt"},
        {"./y.txt", root + "/sub", root + "/sub/./y.txt"},
        {"../fuera.txt", root + "/sub", std::nullopt},
        {"/etc/x", root, std::nullopt},
        {"   ", root, std::nullopt},
        {"", root, std::nullopt},
        {"a..b", root, std::nullopt},
        {".", root, std::nullopt},
        {"./", root, std::nullopt},
        {"x.txt", dir.path() + "/elsewhere", std::nullopt},
        {QStringLiteral("a") + QChar(0) + "b", root, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileOps::target(c.typed, c.folder, root), c.expected) << c.typed.toStdString();
}

TEST(FileOps, TypedNamesCannotLeaveThroughLinks)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/proj";
    const QString outside = dir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(root + "/sub"));
    ASSERT_TRUE(QDir().mkpath(outside));
    link(outside, root + "/out");
    link("sub", root + "/in");
    link(".", root + "/self");
    link("/nonexistent/place", root + "/dangling");
    link(outside + "/file.txt", root + "/outfile");

    EXPECT_EQ(FileOps::target("out/x.txt", root, root), std::nullopt);
    EXPECT_EQ(FileOps::target("out", root, root), std::nullopt);
    EXPECT_EQ(FileOps::target("x.txt", root + "/out", root), std::nullopt);
    EXPECT_EQ(FileOps::target("dangling", root, root), std::nullopt);
    EXPECT_EQ(FileOps::target("dangling/x", root, root), std::nullopt);
    EXPECT_EQ(FileOps::target("outfile", root, root), std::nullopt);
    EXPECT_EQ(FileOps::target("self", root, root), std::nullopt);

    EXPECT_EQ(FileOps::target("in/x.txt", root, root), root + "/in/x.txt");
    EXPECT_EQ(FileOps::target("self/x.txt", root, root), root + "/self/x.txt");
    EXPECT_EQ(FileOps::target("new/deeper/x.txt", root, root), root + "/new/deeper/x.txt");

    // A project reached through a link of its own is still the project.
    link(root, dir.path() + "/alias");
    EXPECT_EQ(FileOps::target("sub/y.txt", dir.path() + "/alias", dir.path() + "/alias"),
              dir.path() + "/alias/sub/y.txt");
}
