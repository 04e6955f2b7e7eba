// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Typed member reads shared by the two line records. Each gives nothing when
// the member is missing or of another type; the optional reads give an unset
// value for a missing or null member and nothing only for a wrong type.
namespace AgentJson {

// The line as one JSON object, or nothing (not JSON, not an object).
std::optional<QJsonObject> object(QByteArrayView line);

std::optional<QString> string(const QJsonObject& o, const QString& key);
std::optional<std::optional<QString>> optionalString(const QJsonObject& o, const QString& key);
std::optional<QStringList> strings(const QJsonObject& o, const QString& key);

} // namespace AgentJson
