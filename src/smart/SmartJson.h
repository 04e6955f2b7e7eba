// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QStringList>

// Strict readers of required members for the smart-session file: each
// returns false when the key is missing, null or of another type.
namespace SmartJson {

bool required(const QJsonObject& obj, QLatin1String key, QJsonValue& out);
bool present(const QJsonObject& obj, QLatin1String key); // neither missing nor null
bool text(const QJsonObject& obj, QLatin1String key, QString& out);
bool boolean(const QJsonObject& obj, QLatin1String key, bool& out);
bool number(const QJsonObject& obj, QLatin1String key, double& out);
bool integer(const QJsonObject& obj, QLatin1String key, qint64& out);
bool texts(const QJsonObject& obj, QLatin1String key, QStringList& out);
bool date(const QJsonObject& obj, QLatin1String key, QDateTime& out);

} // namespace SmartJson
