// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QString>

#include "workspace/FileNode.h"

// The project tree as an item model over the workspace's `tree`: one row
// per FileNode, folders holding their children. Rows carry the name
// (plain text), the node's symbol, the change mark of TreeMarks with its
// colour and help, and the path (PathRole). Folders take no selection.
// The tree is always replaced whole; views keep their open folders and
// selection by path across a replacement.
class FileTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileTreeModel)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        IsDirRole,
        MarkRole,
    };

    explicit FileTreeModel(QObject* parent = nullptr);

    // Replaces the rows when the tree or the root changed, and repaints the
    // marks when only the changed files did.
    void setTree(const QString& root, const QList<FileNode>& tree, const QMap<QString, QString>& changed);

    QModelIndex indexForPath(const QString& path) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row
    {
        const FileNode* node = nullptr;
        int parent = -1; // index into m_rows
        int row = 0;     // position among its siblings
        QList<int> children;
    };
    void add(const QList<FileNode>& nodes, int parent, QList<int>& into);

    QString m_root;
    QList<FileNode> m_tree;
    QMap<QString, QString> m_changed;
    QList<Row> m_rows;
    QList<int> m_top;
    QHash<QString, int> m_byPath;
};
