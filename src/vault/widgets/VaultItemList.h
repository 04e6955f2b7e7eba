// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QCollatorSortKey>
#include <QList>
#include <QUuid>

#include "vault/VaultItem.h"

// The rows of the vault's element list: one section per kind in the kinds'
// order, shown only when an element of that kind passes the search, its
// header the kind's label; inside, the elements that match, by title in a
// locale-aware case-insensitive order that keeps the stored order of equal
// titles. The order is worked out when the elements change, so a keystroke
// in the search only filters.
class VaultItemList final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, HeaderRole };

    explicit VaultItemList(QObject* parent = nullptr);

    void setItems(const QList<VaultItem>& items);
    void setQuery(const QString& query);
    const QString& query() const { return m_query; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isHeader(int row) const;
    // The row of an element, -1 when it is not listed.
    int rowOf(const QUuid& id) const;
    QUuid idAt(int row) const;
    // The element titles as listed, each section's header first.
    QStringList shown() const;

private:
    struct Row
    {
        bool header = false;
        VaultItem::Kind kind = VaultItem::Kind::login;
        int item = -1; // index into m_items
    };
    void rebuild();

    QList<VaultItem> m_items;
    QStringList m_texts; // each element's search text
    // Per kind, the indexes of its elements in listing order.
    QList<QList<int>> m_sorted;
    QList<Row> m_rows;
    QString m_query;
};
