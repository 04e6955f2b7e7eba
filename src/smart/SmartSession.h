// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "smart/SmartRecords.h"

// One stored smart-mode conversation, bound to a project folder; kept as
// inteligente/<id>.json in the support folder.
struct SmartSession
{
    QString id = newId(); // upper-case UUID; also the file name
    QString name;
    QString cwd;
    SmartMode mode = SmartMode::ahorro;
    Engine complex;
    Engine simple;
    QStringList claudeSessionIds;
    std::optional<QString> codexThreadId;
    QList<SmartTurn> turns;
    QDateTime created = QDateTime::currentDateTimeUtc();
    bool autonomous = false;
    std::optional<bool> autoVersion;
    std::optional<RunningTotals> claudeTotals;
    std::optional<RunningTotals> codexTotals;

    friend bool operator==(const SmartSession&, const SmartSession&) = default;

    // The sidebar selection of this session: "smart:" + id.
    QString listId() const;

    static QString newId();
    // Whether `id` may name a session file: the identifier rule of the
    // shell commands (1 to 128 ASCII letters, digits, ".", "_" or "-",
    // beginning with a letter or digit). Anything else could lead a save
    // out of the folder.
    static bool isValidId(const QString& id);
};

QJsonObject toJson(const SmartSession& session);
std::optional<SmartSession> smartSessionFromJson(const QJsonObject& obj);
// Compact JSON text of the session file; decoding also checks the id.
QByteArray encodeSmartSession(const SmartSession& session);
std::optional<SmartSession> decodeSmartSession(const QByteArray& json);
