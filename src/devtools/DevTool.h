// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

// The sixteen utilities of the developer-tools window, in sidebar order. The
// id of a tool is its case name; the window keeps nothing else about a tool.
enum class DevTool {
    json,
    jwt,
    base64,
    url,
    html,
    hash,
    uuid,
    password,
    lorem,
    timestamp,
    numberBase,
    color,
    textCase,
    regex,
    diff,
    stats,
};

// One sidebar section: a group title and its visible tools in catalogue order.
struct DevToolSection
{
    QString group;
    QList<DevTool> tools;

    friend bool operator==(const DevToolSection&, const DevToolSection&) = default;
};

// The catalogue: ids, titles, groups and symbols of the tools, and the
// sidebar's search.
namespace DevToolCatalogue {

// Every tool in declaration order.
const QList<DevTool>& allCases();

// The case name ("json", "numberBase", ...).
QString id(DevTool tool);
// The tool with that id; none for any other text.
std::optional<DevTool> fromId(const QString& id);

// Sidebar section title (localised).
QString group(DevTool tool);
// Display name (localised, except "Base64", "UUID" and "Lorem ipsum").
QString title(DevTool tool);
// Name of the symbol image shown beside the title.
QString symbol(DevTool tool);

// The distinct group titles in order of first appearance.
QStringList groups();

// Whether the tool shows for the search text: an empty query shows every
// tool; otherwise the title or the id must contain the query, ignoring case.
// The query is used as typed (not trimmed).
bool isVisible(DevTool tool, const QString& query);

// The sidebar for the search text: one section per group that has at least
// one visible tool, in the order of groups().
QList<DevToolSection> sections(const QString& query);

} // namespace DevToolCatalogue
