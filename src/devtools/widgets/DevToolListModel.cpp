// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/DevToolListModel.h"

DevToolListModel::DevToolListModel(QObject* parent) : QAbstractListModel(parent)
{
    setQuery(QString());
}

void DevToolListModel::setQuery(const QString& query)
{
    QList<DevToolSection> sections = DevToolCatalogue::sections(query);
    m_query = query;
    if (sections == m_sections && !m_entries.isEmpty())
        return;
    // Sixteen tools at most: the whole list is rebuilt.
    beginResetModel();
    m_sections = std::move(sections);
    m_entries.clear();
    for (const DevToolSection& section : std::as_const(m_sections)) {
        m_entries.append({section.group, std::nullopt});
        for (DevTool tool : section.tools)
            m_entries.append({section.group, tool});
    }
    endResetModel();
}

std::optional<int> DevToolListModel::rowOf(DevTool tool) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).tool == tool)
            return i;
    }
    return std::nullopt;
}

std::optional<DevTool> DevToolListModel::toolAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return std::nullopt;
    return m_entries.at(index.row()).tool;
}

int DevToolListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DevToolListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.tool ? DevToolCatalogue::title(*entry.tool) : entry.group;
    case HeaderRole:
        return !entry.tool.has_value();
    case ToolIdRole:
        return entry.tool ? DevToolCatalogue::id(*entry.tool) : QString();
    case SymbolRole:
        return entry.tool ? DevToolCatalogue::symbol(*entry.tool) : QString();
    default:
        return {};
    }
}

Qt::ItemFlags DevToolListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return Qt::NoItemFlags;
    // Headers take neither selection nor the keyboard cursor.
    return m_entries.at(index.row()).tool ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
