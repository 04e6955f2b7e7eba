// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultItemList.h"

#include <algorithm>

#include <QCollator>
#include <QFont>
#include <QGuiApplication>

#include "ui/widgets/Symbols.h"

// Works in two stages so that typing in the search stays cheap. setItems caches each element's
// search text and sorts indexes, not elements, into one list per kind. setQuery only stores the
// text. Both end in rebuild, which walks the sorted lists and fills m_rows with headers and
// indexes into m_items. The methods that take or return a row go through m_rows, so row numbers
// hold only until the next rebuild.
VaultItemList::VaultItemList(QObject* parent) : QAbstractListModel(parent) {}

void VaultItemList::setItems(const QList<VaultItem>& items)
{
    m_items = items;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    QList<QCollatorSortKey> keys;
    keys.reserve(m_items.size());
    m_texts.clear();
    m_texts.reserve(m_items.size());
    for (const VaultItem& item : m_items)
        m_texts.append(item.searchText());
    // keys[i] belongs to m_items[i], so the sort below can compare by index without collating the
    // titles again.
    for (const VaultItem& item : m_items)
        keys.append(collator.sortKey(item.title.toCaseFolded())); // equal whatever the case: kept in stored order
    const QList<VaultItem::Kind> kinds = VaultItem::allKinds();
    m_sorted = QList<QList<int>>(kinds.size());
    // allKinds must hold the kind of every element, since indexOf gives -1 for an absent one,
    // which is no slot of m_sorted.
    for (int i = 0; i < m_items.size(); ++i)
        m_sorted[kinds.indexOf(m_items[i].kind)].append(i);
    // Titles "b", "A", "a" of one kind start as 0, 1, 2 and end as 1, 2, 0: the two equal keys
    // keep their order.
    for (QList<int>& order : m_sorted)
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    rebuild();
}

void VaultItemList::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    rebuild();
}

void VaultItemList::rebuild()
{
    beginResetModel();
    m_rows.clear();
    const QList<VaultItem::Kind> kinds = VaultItem::allKinds();
    const QStringList pieces = VaultItem::searchPieces(m_query);
    // m_sorted is empty until the first setItems, so a query set before that gives no rows.
    for (int k = 0; k < kinds.size() && k < m_sorted.size(); ++k) {
        bool headed = false;
        for (int i : m_sorted[k]) {
            if (!pieces.isEmpty() && !VaultItem::matchesPieces(m_texts[i], pieces))
                continue;
            // The header waits for the first match, which keeps a section without matches out of
            // the list.
            if (!headed) {
                m_rows.append(Row{true, kinds[k], -1});
                headed = true;
            }
            m_rows.append(Row{false, kinds[k], i});
        }
    }
    endResetModel();
}

int VaultItemList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VaultItemList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    // Headers must be answered before m_items is read, because their item is -1.
    if (row.header) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return VaultItem::label(row.kind);
        case Qt::FontRole: {
            QFont font = QGuiApplication::font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 0.85);
            return font;
        }
        case HeaderRole:
            return true;
        default:
            return {};
        }
    }
    const VaultItem& item = m_items[row.item];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.title;
    case Qt::DecorationRole:
        return Symbols::icon(VaultItem::symbol(item.kind));
    case IdRole:
        return item.id;
    case HeaderRole:
        return false;
    default:
        return {};
    }
}

Qt::ItemFlags VaultItemList::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return isHeader(index.row()) ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

bool VaultItemList::isHeader(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows[row].header;
}

int VaultItemList::rowOf(const QUuid& id) const
{
    // Searches the rows, so an element filtered out by the query also gives -1.
    for (int r = 0; r < m_rows.size(); ++r)
        if (!m_rows[r].header && m_items[m_rows[r].item].id == id)
            return r;
    return -1;
}

QUuid VaultItemList::idAt(int row) const
{
    // Headers and rows out of range give a null id.
    if (row < 0 || row >= m_rows.size() || m_rows[row].header)
        return {};
    return m_items[m_rows[row].item].id;
}

QStringList VaultItemList::shown() const
{
    QStringList out;
    for (const Row& row : m_rows)
        out.append(row.header ? VaultItem::label(row.kind) : m_items[row.item].title);
    return out;
}
