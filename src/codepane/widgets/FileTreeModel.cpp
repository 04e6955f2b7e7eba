// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/FileTreeModel.h"

#include <algorithm>
#include <utility>

#include <QThreadPool>

#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "workspace/TreeMarks.h"
#include "base/Text.h"

namespace {

// The same row of one folder: the entries of a folder share its path, so
// the name tells them apart; an entry that turned from file to folder (or
// back) is another row.
bool sameRow(const FileNode& a, const FileNode& b)
{
    // Having a list of children counts too, even an empty one, so a row that gains or loses its
    // list is replaced and not updated in place.
    return a.name == b.name && a.isDir == b.isDir && a.children.has_value() == b.children.has_value();
}

} // namespace

FileTreeModel::FileTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

FileTreeModel::~FileTreeModel() = default;

const FileTreeModel::Item* FileTreeModel::itemOf(const QModelIndex& index)
{
    // Valid only for an index made by this model, whose pointer is the Item. Items are held by
    // unique_ptr, so their addresses stay put when the vectors around them shift.
    return static_cast<const Item*>(index.internalPointer());
}

QModelIndex FileTreeModel::indexOf(Item* item) const
{
    // m_top is the unseen root and stands for the invalid index, as Qt expects for the parent of
    // top-level rows.
    if (item == nullptr || item == &m_top)
        return {};
    return createIndex(item->row, 0, item);
}

// Builds the item and everything below it, and enters each in m_byPath. The map holds bare
// pointers, so forget() must run, or the map be cleared, before an item is destroyed.
std::unique_ptr<FileTreeModel::Item> FileTreeModel::make(const FileNode& node, Item* parent, int row)
{
    auto item = std::make_unique<Item>();
    item->node.id = node.id;
    item->node.name = node.name;
    item->node.isDir = node.isDir;
    if (node.children) {
        // Left empty on purpose: it only records for sameRow() that there is a list, while the
        // rows themselves are in item->children.
        item->node.children.emplace();
        item->children.reserve(size_t(node.children->size()));
        for (qsizetype i = 0; i < node.children->size(); ++i)
            item->children.push_back(make(node.children->at(i), item.get(), int(i)));
    }
    item->parent = parent;
    item->row = row;
    m_byPath.insert(item->node.id, item.get());
    return item;
}

void FileTreeModel::forget(const Item& item)
{
    const auto it = m_byPath.constFind(item.node.id);
    // make() overwrites the entry of a path met twice, so the entry goes only if it still points
    // to this item.
    if (it != m_byPath.cend() && *it == &item)
        m_byPath.erase(it);
    for (const auto& child : item.children)
        forget(*child);
}

// Brings the rows of `folder` to `nodes`: the rows that went are removed
// in runs, then the new ones inserted in runs between the rows that stay;
// folders that stay are brought up to date the same way.
void FileTreeModel::update(Item& folder, const QList<FileNode>& nodes)
{
    std::vector<std::unique_ptr<Item>>& rows = folder.children;
    // Equal rows in equal order need no signals at this level; the folders below are still
    // compared at the end.
    const bool same =
        qsizetype(rows.size()) == nodes.size()
        && std::equal(rows.cbegin(), rows.cend(), nodes.cbegin(),
                      [](const std::unique_ptr<Item>& row, const FileNode& node) { return sameRow(row->node, node); });
    if (!same) {
        const QModelIndex parent = indexOf(&folder);
        // Where each kept row stands in the new list.
        QHash<QString, qsizetype> wanted;
        wanted.reserve(nodes.size());
        for (qsizetype i = 0; i < nodes.size(); ++i)
            wanted.insert(nodes.at(i).name, i);
        std::vector<bool> keep(rows.size());
        // Position in the new list of the last row kept; kept rows must have rising positions.
        // From a, b, c to c, a, b: a (1) and b (2) stay, c (0) is not above 2, so it is removed
        // and inserted again at the front.
        qsizetype last = -1;
        for (size_t r = 0; r < rows.size(); ++r) {
            const auto it = wanted.constFind(rows[r]->node.name);
            // A row that moved before one kept earlier goes and comes
            // back, so what stays keeps its order.
            keep[r] = it != wanted.cend() && *it > last && sameRow(rows[r]->node, nodes.at(*it));
            if (keep[r])
                last = *it;
        }
        // Runs from the end backwards, so a removal does not shift the rows still to be looked at.
        for (int end = int(rows.size()); end > 0;) {
            if (keep[size_t(end - 1)]) {
                --end;
                continue;
            }
            int first = end - 1;
            while (first > 0 && !keep[size_t(first - 1)])
                --first;
            beginRemoveRows(parent, first, end - 1);
            // Must come before the erase, which frees the items that forget() reads.
            for (int r = first; r < end; ++r)
                forget(*rows[size_t(r)]);
            rows.erase(rows.begin() + first, rows.begin() + end);
            // Row numbers have to be right before endRemoveRows(), as views may then ask for
            // indexes, and indexOf() builds them from item->row.
            for (size_t r = size_t(first); r < rows.size(); ++r)
                rows[r]->row = int(r);
            endRemoveRows();
            end = first;
        }
        // The kept rows now stand in the new order: insert around them.
        qsizetype i = 0;
        size_t r = 0;
        while (i < nodes.size()) {
            // The name is enough here: rows that failed sameRow() are already gone.
            if (r < rows.size() && rows[r]->node.name == nodes.at(i).name) {
                ++i;
                ++r;
                continue;
            }
            // Finds the run of new nodes before the next kept row. With rows a, d and nodes a, b,
            // c, d, the run is b, c: `i` is 1, `end` becomes 3 and rows 1 to 2 are announced.
            qsizetype end = i;
            while (end < nodes.size() && !(r < rows.size() && rows[r]->node.name == nodes.at(end).name))
                ++end;
            const int first = int(r);
            beginInsertRows(parent, first, first + int(end - i) - 1);
            // Made aside with their final row numbers, then moved in at once, so the rows behind
            // them shift a single time.
            std::vector<std::unique_ptr<Item>> made;
            made.reserve(size_t(end - i));
            for (qsizetype k = i; k < end; ++k)
                made.push_back(make(nodes.at(k), &folder, first + int(k - i)));
            rows.insert(rows.begin() + first, std::make_move_iterator(made.begin()),
                        std::make_move_iterator(made.end()));
            for (size_t k = size_t(first) + made.size(); k < rows.size(); ++k)
                rows[k]->row = int(k);
            endInsertRows();
            r += made.size();
            i = end;
        }
    }
    // Rows and nodes now match one to one, so one index serves both. Rows just inserted compare
    // equal and emit nothing.
    for (size_t r = 0; r < rows.size(); ++r)
        if (nodes.at(qsizetype(r)).children)
            update(*rows[r], *nodes.at(qsizetype(r)).children);
}

// dataChanged covers only rows under one parent, so each folder with rows sends its own signal,
// and the walk goes down the whole tree.
void FileTreeModel::touchMarks(Item& folder)
{
    if (folder.children.empty())
        return;
    const QModelIndex parent = indexOf(&folder);
    // Just the roles that data() derives from the mark; name and icon do not depend on it.
    Q_EMIT dataChanged(index(0, 0, parent), index(int(folder.children.size()) - 1, 0, parent),
                       {Qt::ForegroundRole, Qt::ToolTipRole, Qt::AccessibleTextRole, MarkRole});
    for (const auto& child : folder.children)
        touchMarks(*child);
}

// Another root resets the model, which makes views drop their open folders and selection. With the
// same root only the differing rows are removed and inserted, so the state of the others survives.
void FileTreeModel::setTree(const QString& root, const QList<FileNode>& tree, const QMap<QString, QString>& changed)
{
    if (root != m_root) {
        beginResetModel();
        m_root = root;
        m_tree = tree;
        m_changed = changed;
        // Cleared together with the rows, whose items its pointers refer to; make() fills it
        // again.
        m_byPath.clear();
        m_top.children.clear();
        m_top.children.reserve(size_t(tree.size()));
        for (qsizetype i = 0; i < tree.size(); ++i)
            m_top.children.push_back(make(tree.at(i), &m_top, int(i)));
        endResetModel();
        return;
    }
    // The same shared list is the same tree: no walk over it.
    if (tree.constData() != m_tree.constData()) {
        // The old list is kept alive here so that its last reference can be dropped on the pool's
        // thread.
        QList<FileNode> old = std::exchange(m_tree, tree);
        update(m_top, m_tree);
        // The rows keep what they show; the tree they came from, thousands
        // of small blocks, is freed away from the window.
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = {}; });
    }
    // Comes after the row update, so touchMarks() walks the rows of the new tree.
    if (changed != m_changed) {
        m_changed = changed;
        touchMarks(m_top);
    }
}

// Matches the path exactly as the node's id spells it; an unknown path gives an invalid index.
QModelIndex FileTreeModel::indexForPath(const QString& path) const
{
    const auto it = m_byPath.constFind(path);
    if (it == m_byPath.cend())
        return {};
    return indexOf(*it);
}

int FileTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_top.children.size());
    // Only column 0 has children, by Qt's convention for trees.
    if (parent.column() != 0)
        return 0;
    return int(itemOf(parent)->children.size());
}

int FileTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QModelIndex FileTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const Item* folder = parent.isValid() ? itemOf(parent) : &m_top;
    if (size_t(row) >= folder->children.size())
        return {};
    return createIndex(row, 0, folder->children[size_t(row)].get());
}

QModelIndex FileTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOf(itemOf(child)->parent);
}

QVariant FileTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const FileNode& node = itemOf(index)->node;
    // Answers the roles that need no mark and turns away unknown ones, so the lookup below runs
    // only for the four roles that use it.
    switch (role) {
    case Qt::DisplayRole:
        return Text::displayLine(node.name);
    case Qt::DecorationRole:
        return Symbols::icon(node.icon());
    case PathRole:
        return node.id;
    case IsDirRole:
        return node.isDir;
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
    case Qt::ForegroundRole:
    case MarkRole:
        break;
    default:
        return {};
    }
    const std::optional<QString> mark = TreeMarks::mark(node, m_root, m_changed);
    switch (role) {
    case Qt::AccessibleTextRole:
        // The help text follows the name after a comma, so a screen reader speaks the state that
        // sighted users see as a colour.
        return mark ? QString(node.name + QStringLiteral(", ") + TreeMarks::help(*mark)) : node.name;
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
    default: // MarkRole
        return mark ? QVariant(*mark) : QVariant();
    }
}

Qt::ItemFlags FileTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Folders open and close; only files are chosen.
    if (itemOf(index)->node.isDir)
        return Qt::ItemIsEnabled;
    // ItemNeverHasChildren lets a view skip asking files for child rows.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
