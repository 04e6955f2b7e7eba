// SPDX-License-Identifier: GPL-3.0-or-later
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Sandbox.h"
#include "workspace/FileNode.h"
#include "workspace/FileOps.h"
#include "workspace/TreeMarks.h"

namespace {

QString touch(const QString& path)
{
    EXPECT_TRUE(writeFile(path, QByteArray()));
    return path;
}

QString mkdir(const QString& path)
{
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

QStringList names(const QList<FileNode>& nodes)
{
    QStringList out;
    for (const FileNode& node : nodes)
        out.append(node.name);
    return out;
}

QList<FileNode> loadFresh(const QString& folder)
{
    int budget = FileNode::defaultBudget;
    return FileNode::load(folder, 0, budget);
}

} // namespace

TEST(FileTree, IgnoredNamesAreNeverListed)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    mkdir(root + "/.git/objects");
    mkdir(root + "/node_modules/x");
    touch(root + "/.DS_Store");
    touch(root + "/.gitignore");
    touch(root + "/.env");
    mkdir(root + "/lib/__pycache__");
    touch(root + "/lib/.venv");

    const QList<FileNode> tree = loadFresh(root);
    ASSERT_EQ(names(tree), (QStringList{"lib", ".env", ".gitignore"}));
    // A folder that holds only ignored entries is an empty folder.
    EXPECT_TRUE(tree[0].isDir);
    ASSERT_TRUE(tree[0].children.has_value());
    EXPECT_TRUE(tree[0].children->isEmpty());
    EXPECT_FALSE(tree[1].children.has_value());
    EXPECT_EQ(FileNode::ignored().size(), 14);
}

TEST(FileTree, NaturalOrderWithFoldersFirst)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* name : {"file10.txt", "file9.txt", "b.txt", "A.txt", "alpha.txt"})
        touch(root + "/" + name);
    mkdir(root + "/zeta");
    mkdir(root + "/Beta");

    EXPECT_EQ(names(loadFresh(root)),
              (QStringList{"Beta", "zeta", "A.txt", "alpha.txt", "b.txt", "file9.txt", "file10.txt"}));
}

TEST(FileTree, IdsAreTheListedFolderWithTheNameAppended)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    touch(root + "/sub/a.txt");

    const QList<FileNode> tree = loadFresh(root + "/./");
    ASSERT_EQ(tree.size(), 1);
    EXPECT_EQ(tree[0].id, root + "/./sub");
    ASSERT_EQ(tree[0].children->size(), 1);
    EXPECT_EQ(tree[0].children->at(0).id, root + "/./sub/a.txt");
    EXPECT_EQ(tree[0].children->at(0).name, "a.txt");
}

TEST(FileTree, BudgetIsSpentInNameOrderAcrossLevels)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    mkdir(root + "/a");
    for (int i = 1; i <= 5000; ++i)
        touch(root + QStringLiteral("/a/f%1.txt").arg(i));
    touch(root + "/b.txt");

    int budget = 4000;
    const QList<FileNode> tree = FileNode::load(root, 0, budget);
    EXPECT_EQ(budget, 0);
    ASSERT_EQ(names(tree), QStringList{"a"});
    ASSERT_EQ(tree[0].children->size(), 3999);
    EXPECT_EQ(tree[0].children->first().name, "f1.txt");
    EXPECT_EQ(tree[0].children->last().name, "f3999.txt");

    // A file sorting before a folder is paid for first, though shown below.
    QTemporaryDir second;
    touch(second.path() + "/0.txt");
    mkdir(second.path() + "/big");
    for (int i = 1; i <= 5; ++i)
        touch(second.path() + QStringLiteral("/big/%1").arg(i));
    mkdir(second.path() + "/later");
    int small = 4;
    const QList<FileNode> cut = FileNode::load(second.path(), 0, small);
    EXPECT_EQ(names(cut), (QStringList{"big", "0.txt"}));
    EXPECT_EQ(names(*cut[0].children), (QStringList{"1", "2"}));

    int none = 0;
    EXPECT_TRUE(FileNode::load(root, 0, none).isEmpty());
}

TEST(FileTree, DepthLimitLeavesTheTwelfthLevelEmpty)
{
    QTemporaryDir dir;
    QString path = dir.path();
    for (int level = 1; level <= 13; ++level)
        path += QStringLiteral("/d%1").arg(level);
    touch(path + "/deep.txt");

    QList<FileNode> level = loadFresh(dir.path());
    for (int i = 1; i <= 12; ++i) {
        ASSERT_EQ(level.size(), 1) << "level " << i;
        EXPECT_EQ(level[0].name, QStringLiteral("d%1").arg(i));
        ASSERT_TRUE(level[0].isDir);
        ASSERT_TRUE(level[0].children.has_value());
        const QList<FileNode> next = *level[0].children;
        level = next;
    }
    EXPECT_TRUE(level.isEmpty());
    int budget = 10;
    EXPECT_TRUE(FileNode::load(dir.path(), 12, budget).isEmpty());
    EXPECT_EQ(budget, 10);
}

TEST(FileTree, LinksAreFilesAndAreNotEntered)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    touch(root + "/src/a.py");
    ASSERT_EQ(::symlink("..", QFile::encodeName(root + "/src/up").constData()), 0);
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(root + "/dangling").constData()), 0);

    const QList<FileNode> tree = loadFresh(root);
    ASSERT_EQ(names(tree), (QStringList{"src", "dangling"}));
    EXPECT_FALSE(tree[1].isDir);
    ASSERT_EQ(names(*tree[0].children), (QStringList{"a.py", "up"}));
    const FileNode& up = tree[0].children->at(1);
    EXPECT_FALSE(up.isDir);
    EXPECT_FALSE(up.children.has_value());
}

TEST(FileTree, UnlistableFoldersAreEmpty)
{
    QTemporaryDir dir;
    int budget = 5;
    EXPECT_TRUE(FileNode::load(dir.path() + "/missing", 0, budget).isEmpty());
    EXPECT_TRUE(FileNode::load(touch(dir.path() + "/plain.txt"), 0, budget).isEmpty());
    EXPECT_EQ(budget, 5);

    // A folder its reader may not list. An administrator reads every folder,
    // so then the listing runs in a child under an unprivileged account, in
    // a folder that account can reach.
    QTemporaryDir reachable(QStringLiteral("/tmp/qv-tree-XXXXXX"));
    ASSERT_TRUE(reachable.isValid());
    const QString root = reachable.path();
    touch(root + "/locked/secret.txt");
    touch(root + "/open/visible.txt");
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto others = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(root, all | others));
    ASSERT_TRUE(QFile::setPermissions(root + "/open", all | others));
    ASSERT_TRUE(QFile::setPermissions(root + "/open/visible.txt", QFile::ReadOwner | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(root + "/locked", QFile::WriteOwner));

    auto check = [&] {
        const QList<FileNode> tree = loadFresh(root);
        return names(tree) == QStringList{"locked", "open"} && tree[0].children && tree[0].children->isEmpty()
               && tree[1].children && names(*tree[1].children) == QStringList{"visible.txt"};
    };
    bool ok = false;
    if (::geteuid() != 0) {
        ok = check();
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(2);
            ::_exit(check() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "no unprivileged account to test with";
        ok = WEXITSTATUS(status) == 0;
    }
    QFile::setPermissions(root + "/locked", all);
    EXPECT_TRUE(ok);
}

TEST(FileTree, Icons)
{
    const QList<std::pair<QString, QString>> cases{
        {"Logo.PNG", "photo"},
        {"README", "doc"},
        {"Makefile", "doc"},
        {"logo.svg", "photo"},
        {"index.html", "globe"},
        {"config.toml", "curlybraces"},
        {"notes.md", "doc.text"},
        {"build.sh", "chevron.left.forwardslash.chevron.right"},
        {"main.CPP", "chevron.left.forwardslash.chevron.right"},
        {"App.swift", "swift"},
        {"archive.tar.gz", "doc"},
        {"trailing.", "doc"},
        {".gitignore", "doc"},
    };
    for (const auto& [name, icon] : cases)
        EXPECT_EQ((FileNode{"/p/" + name, name, false, std::nullopt}).icon(), icon) << name.toStdString();
    EXPECT_EQ((FileNode{"/p/x.py", "x.py", true, QList<FileNode>{}}).icon(), "folder");
}

TEST(FileTree, EqualityAndHashCoverChildren)
{
    const FileNode leaf{"/p/a/x", "x", false, std::nullopt};
    const FileNode a{"/p/a", "a", true, QList<FileNode>{leaf}};
    FileNode b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.children->first().name = "y";
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
    const FileNode empty{"/p/a", "a", true, QList<FileNode>{}};
    const FileNode none{"/p/a", "a", true, std::nullopt};
    EXPECT_NE(empty, none);
}

TEST(FileTree, ChangeMarks)
{
    const QString root = "/p/proj";
    const QMap<QString, QString> changed{{"src/a.py", "M"}, {"old.txt", "D"}, {"web/new.js", "A"}};
    const FileNode src{root + "/src", "src", true, QList<FileNode>{}};
    const FileNode srcA{root + "/src/a.py", "a.py", false, std::nullopt};
    const FileNode srcB{root + "/src/b.py", "b.py", false, std::nullopt};
    const FileNode web{root + "/web", "web", true, QList<FileNode>{}};
    const FileNode sr{root + "/sr", "sr", true, QList<FileNode>{}};
    const FileNode added{root + "/web/new.js", "new.js", false, std::nullopt};

    EXPECT_EQ(TreeMarks::mark(src, root, changed), QString(QChar(0x2022)));
    EXPECT_EQ(TreeMarks::mark(web, root, changed), TreeMarks::bullet());
    EXPECT_EQ(TreeMarks::mark(sr, root, changed), std::nullopt);
    EXPECT_EQ(TreeMarks::mark(srcA, root, changed), QString("M"));
    EXPECT_EQ(TreeMarks::mark(srcB, root, changed), std::nullopt);
    EXPECT_EQ(TreeMarks::mark(added, root, changed), QString("A"));
    EXPECT_EQ(TreeMarks::mark(srcA, root, {}), std::nullopt);
    EXPECT_EQ(TreeMarks::mark(src, root, {}), std::nullopt);

    EXPECT_EQ(TreeMarks::colour("A"), TreeMarks::Colour::Green);
    EXPECT_EQ(TreeMarks::colour("D"), TreeMarks::Colour::Red);
    EXPECT_EQ(TreeMarks::colour("M"), TreeMarks::Colour::Orange);
    EXPECT_EQ(TreeMarks::colour(TreeMarks::bullet()), TreeMarks::Colour::Orange);
    EXPECT_EQ(TreeMarks::help("A"), QString::fromUtf8("Archivo nuevo desde la última versión"));
    EXPECT_EQ(TreeMarks::help("D"), "Borrado");
    EXPECT_EQ(TreeMarks::help(TreeMarks::bullet()), QString::fromUtf8("Modificado desde la última versión"));
}

TEST(FileTree, RelativeAndInside)
{
    const QString root = "/p/proj";
    EXPECT_EQ(FileOps::relative(root + "/src/a.py", root), "src/a.py");
    EXPECT_EQ(FileOps::relative(root, root), root);
    EXPECT_EQ(FileOps::relative("/elsewhere/x", root), "/elsewhere/x");
    EXPECT_EQ(FileOps::relative("/p/proj2/x", root), "/p/proj2/x");
    EXPECT_EQ(FileOps::relative(root + "/./a", root), "./a");

    EXPECT_TRUE(FileOps::isInside(root, root));
    EXPECT_TRUE(FileOps::isInside(root + "/src/a.py", root));
    EXPECT_FALSE(FileOps::isInside("/p/proj2", root));
    EXPECT_FALSE(FileOps::isInside("/p", root));
}
