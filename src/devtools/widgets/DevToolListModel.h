// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QAbstractListModel>
#include <QList>

#include "devtools/DevTool.h"

// The sidebar of the developer-tools window for one search text: per
// visible section a header row (not selectable) and then its tools' rows.
class DevToolListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        HeaderRole = Qt::UserRole + 1, // bool: a section header
        ToolIdRole,                    // the tool's id (tool rows)
        SymbolRole,                    // the tool's symbol name (tool rows)
    };

    explicit DevToolListModel(QObject* parent = nullptr);

    void setQuery(const QString& query);
    QString query() const { return m_query; }
    const QList<DevToolSection>& sections() const { return m_sections; }

    // The row of a tool; none when the query hides it.
    std::optional<int> rowOf(DevTool tool) const;
    std::optional<DevTool> toolAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Entry
    {
        QString group;
        std::optional<DevTool> tool; // none: the section's header
    };

    QString m_query;
    QList<DevToolSection> m_sections;
    QList<Entry> m_entries;
};
