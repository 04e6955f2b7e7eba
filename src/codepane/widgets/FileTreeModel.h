// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include "workspace/FileNode.h"

// The project tree as an item model over the workspace's `tree`: one row
// per FileNode, folders holding their children. Rows carry the name
// (plain text), the node's symbol, the change mark of TreeMarks with its
// colour and help, and the path (PathRole). Folders take no selection.
// A new tree of the same root is taken in place: rows that went are
// removed and rows that came are inserted, folder by folder, so views keep
// their open folders, selection and scroll position; only a new root
// replaces the rows whole.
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
    ~FileTreeModel() override;

    // Takes the tree in place (or whole when the root changed), and
    // repaints the marks when the changed files did.
    void setTree(const QString& root, const QList<FileNode>& tree, const QMap<QString, QString>& changed);

    QModelIndex indexForPath(const QString& path) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // One row: its node without the children (a folder keeps an empty
    // list), its place and its own rows.
    struct Item
    {
        FileNode node;
        Item* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Item>> children;
    };

    static const Item* itemOf(const QModelIndex& index);
    QModelIndex indexOf(Item* item) const;
    std::unique_ptr<Item> make(const FileNode& node, Item* parent, int row);
    void forget(const Item& item);
    void update(Item& folder, const QList<FileNode>& nodes);
    void touchMarks(Item& folder);

    QString m_root;
    QList<FileNode> m_tree;
    QMap<QString, QString> m_changed;
    Item m_top;
    QHash<QString, Item*> m_byPath;
};
