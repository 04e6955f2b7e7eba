// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/FileTreeModel.h"

#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "workspace/TreeMarks.h"
#include "base/Text.h"

namespace {

bool sameTree(const QList<FileNode>& a, const QList<FileNode>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const FileNode& x = a.at(i);
        const FileNode& y = b.at(i);
        if (x.id != y.id || x.name != y.name || x.isDir != y.isDir || x.children.has_value() != y.children.has_value())
            return false;
        if (x.children && !sameTree(*x.children, *y.children))
            return false;
    }
    return true;
}

} // namespace

FileTreeModel::FileTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FileTreeModel::add(const QList<FileNode>& nodes, int parent, QList<int>& into)
{
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const int at = int(m_rows.size());
        m_rows.append({&nodes.at(i), parent, int(i), {}});
        m_byPath.insert(nodes.at(i).id, at);
        into.append(at);
        if (nodes.at(i).children) {
            QList<int> children;
            add(*nodes.at(i).children, at, children);
            m_rows[at].children = children;
        }
    }
}

void FileTreeModel::setTree(const QString& root, const QList<FileNode>& tree, const QMap<QString, QString>& changed)
{
    // The same shared list is the same tree: no walk over it.
    if (root == m_root && (tree.constData() == m_tree.constData() || sameTree(tree, m_tree))) {
        if (changed != m_changed && !m_rows.isEmpty()) {
            m_changed = changed;
            // Marks only: one repaint of every row, no new rows.
            std::function<void(const QModelIndex&)> touch = [&](const QModelIndex& parent) {
                const int n = rowCount(parent);
                if (n == 0)
                    return;
                Q_EMIT dataChanged(index(0, 0, parent), index(n - 1, 0, parent),
                                   {Qt::ForegroundRole, Qt::ToolTipRole, MarkRole});
                for (int r = 0; r < n; ++r)
                    touch(index(r, 0, parent));
            };
            touch({});
        }
        return;
    }
    beginResetModel();
    m_root = root;
    m_tree = tree;
    m_changed = changed;
    m_rows.clear();
    m_top.clear();
    m_byPath.clear();
    add(m_tree, -1, m_top);
    endResetModel();
}

QModelIndex FileTreeModel::indexForPath(const QString& path) const
{
    const auto it = m_byPath.constFind(path);
    if (it == m_byPath.cend())
        return {};
    return createIndex(m_rows.at(*it).row, 0, quintptr(*it));
}

int FileTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    if (parent.column() != 0)
        return 0;
    return int(m_rows.at(int(parent.internalId())).children.size());
}

int FileTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QModelIndex FileTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<int>& list = parent.isValid() ? m_rows.at(int(parent.internalId())).children : m_top;
    if (row >= list.size())
        return {};
    return createIndex(row, 0, quintptr(list.at(row)));
}

QModelIndex FileTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int parent = m_rows.at(int(child.internalId())).parent;
    if (parent < 0)
        return {};
    return createIndex(m_rows.at(parent).row, 0, quintptr(parent));
}

QVariant FileTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const FileNode& node = *m_rows.at(int(index.internalId())).node;
    const std::optional<QString> mark = TreeMarks::mark(node, m_root, m_changed);
    switch (role) {
    case Qt::DisplayRole:
        return Text::displayLine(node.name);
    case Qt::AccessibleTextRole:
        return mark ? QString(node.name + QStringLiteral(", ") + TreeMarks::help(*mark)) : node.name;
    case Qt::DecorationRole:
        return Symbols::icon(node.icon());
    case Qt::ToolTipRole:
        // Shown as rich text by the tool tip, so escaped.
        return mark ? TreeMarks::help(*mark).toHtmlEscaped() : QVariant();
    case Qt::ForegroundRole: {
        if (!mark)
            return {};
        const QPalette palette;
        switch (TreeMarks::colour(*mark)) {
        case TreeMarks::Colour::Green:
            return SystemColours::green(palette);
        case TreeMarks::Colour::Red:
            return SystemColours::red(palette);
        case TreeMarks::Colour::Orange:
            return SystemColours::orange(palette);
        }
        return {};
    }
    case PathRole:
        return node.id;
    case IsDirRole:
        return node.isDir;
    case MarkRole:
        return mark ? QVariant(*mark) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags FileTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const FileNode& node = *m_rows.at(int(index.internalId())).node;
    // Folders open and close; only files are chosen.
    if (node.isDir)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
