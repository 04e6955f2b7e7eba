// SPDX-License-Identifier: GPL-3.0-or-later
// The project tree's model over real listings of a folder in the sandbox:
// a new listing of the same folder is taken row by row, the open folders
// and the selection of the view stay.
#include <functional>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Sandbox.h"
#include "codepane/widgets/FileTreeModel.h"
#include "codepane/widgets/FileTreeView.h"
#include "workspace/ProjectFiles.h"

using namespace Qt::StringLiterals;

namespace {

// The rows as nested text: "name" for a file, "name[...]" for a folder.
QString shape(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex row = model.index(r, 0, parent);
        QString text = row.data(Qt::DisplayRole).toString();
        // The brackets depend on the role and not on the row count, so an empty folder reads
        // "docs[]" and cannot pass for a file.
        if (row.data(FileTreeModel::IsDirRole).toBool())
            text += u'[' + shape(model, row) + u']';
        rows << text;
    }
    return rows.join(u' ');
}

// Writes a listing in the same notation as the model, so the two strings can be compared directly,
// order included. A node counts as a folder here when it has a children list, even an empty one.
QString shape(const QList<FileNode>& nodes)
{
    QStringList rows;
    for (const FileNode& node : nodes)
        rows << (node.children ? node.name + u'[' + shape(*node.children) + u']' : node.name);
    return rows.join(u' ');
}

// Counts the rows at every depth below parent. With src holding a.py and docs holding x.md, the
// call on the root gives 2 + 1 + 1 = 4.
int rows(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    int n = model.rowCount(parent);
    for (int r = 0; r < model.rowCount(parent); ++r)
        n += rows(model, model.index(r, 0, parent));
    return n;
}

// Visits a folder before what it holds, depth first.
void every(const QList<FileNode>& nodes, const std::function<void(const FileNode&)>& visit)
{
    for (const FileNode& node : nodes) {
        visit(node);
        if (node.children)
            every(*node.children, visit);
    }
}

// Creates the missing parent folders and replaces an existing file. A folder that could not be
// made shows up as a failed open, hence as false.
bool put(const QString& path, const QByteArray& data = "x")
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

TEST(FileTreeModelTest, ANewListingOfTheFolderIsTakenRowByRow)
{
    QTemporaryDir dir;
    // A subfolder of the temporary directory, so that a second root can sit beside it at the end.
    const QString root = dir.path() + u"/p"_s;
    for (const QString& rel :
         {u"src/a.py"_s, u"src/b.py"_s, u"src/lib/c.py"_s, u"docs/x.md"_s, u"README.md"_s, u"z.txt"_s})
        ASSERT_TRUE(put(root + u'/' + rel));

    FileTreeModel model;
    // Checks every signal against the rows it announces; a slip aborts.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    FileTreeView view(&model);
    view.resize(300, 400);
    view.show();
    model.setTree(root, ProjectFiles::listTree(root), {});
    ASSERT_EQ(shape(model), shape(ProjectFiles::listTree(root)));
    view.expand(model.indexForPath(root + u"/src"_s));
    view.expand(model.indexForPath(root + u"/src/lib"_s));
    view.showSelected(root + u"/src/lib/c.py"_s);
    // The spies start after the first fill, so they count only what the later listings cause.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // The steps build on each other and their order matters: aa.py from the first is removed by
    // the seventh, and the renamed y.md goes with docs. None of them touches src/lib/c.py, because
    // the loop expects it to stay selected throughout.
    const QList<std::pair<const char*, std::function<bool()>>> changes = {
        {"a new file in an open folder", [&] { return put(root + u"/src/aa.py"_s); }},
        {"a file goes", [&] { return QFile::remove(root + u"/src/b.py"_s); }},
        {"a rename", [&] { return QFile::rename(root + u"/docs/x.md"_s, root + u"/docs/y.md"_s); }},
        {"a file turns into a folder",
         [&] { return QFile::remove(root + u"/z.txt"_s) && put(root + u"/z.txt/dentro.txt"_s); }},
        {"a new folder with folders in it", [&] { return put(root + u"/nuevo/hondo/f.txt"_s); }},
        {"a folder goes with all it holds", [&] { return QDir(root + u"/docs"_s).removeRecursively(); }},
        {"several at once, at several depths",
         [&] {
             // The new files in src/lib are named on either side of the selected c.py, so the
             // selection must hold on to the file and not to a row number.
             return put(root + u"/0.txt"_s) && put(root + u"/src/lib/b.py"_s) && put(root + u"/src/lib/d.py"_s)
                    && QFile::remove(root + u"/src/aa.py"_s) && QFile::remove(root + u"/README.md"_s);
         }},
        {"nothing", [] { return true; }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(change());
        // One listing serves both the model and the checks, so they cannot disagree because of a
        // second read of the disk.
        const QList<FileNode> listing = ProjectFiles::listTree(root);
        model.setTree(root, listing, {});
        EXPECT_EQ(shape(model), shape(listing));
        int nodes = 0;
        every(listing, [&](const FileNode& node) {
            ++nodes;
            const QModelIndex row = model.indexForPath(node.id);
            // A fatal failure leaves only this lambda: the walk goes on with the next node.
            ASSERT_TRUE(row.isValid()) << node.id.toStdString();
            EXPECT_EQ(row.data(FileTreeModel::PathRole).toString(), node.id);
            EXPECT_EQ(row.data(FileTreeModel::IsDirRole).toBool(), node.isDir);
        });
        // Each node was found above, so an equal total rules out rows left over from the previous
        // listing.
        EXPECT_EQ(rows(model), nodes);
        // The open folders stay open, the chosen file chosen.
        EXPECT_TRUE(view.isExpanded(model.indexForPath(root + u"/src"_s)));
        EXPECT_TRUE(view.isExpanded(model.indexForPath(root + u"/src/lib"_s)));
        EXPECT_EQ(view.selectionModel()->selectedIndexes(),
                  QModelIndexList{model.indexForPath(root + u"/src/lib/c.py"_s)});
    }
    EXPECT_EQ(resets.count(), 0);
    // One signal covers a single parent. Four steps add rows under one parent each and the seventh
    // adds them under both the root and src/lib, which makes 4 + 2 = 6.
    EXPECT_GE(inserted.count(), 6);
    // The removals of b.py, x.md, docs, aa.py and README.md make 5, even if the row of z.txt were
    // kept when it becomes a folder.
    EXPECT_GE(removed.count(), 5);

    // Another folder is another tree.
    const QString other = dir.path() + u"/q"_s;
    ASSERT_TRUE(put(other + u"/otro.txt"_s));
    model.setTree(other, ProjectFiles::listTree(other), {});
    // A different root replaces the whole tree with a single reset, the first one the spy has
    // seen.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(shape(model), u"otro.txt"_s);
}
