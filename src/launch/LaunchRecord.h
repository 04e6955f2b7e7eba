// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "catalogue/SessionInfo.h"

// The stored record of one launch whose conversation no scan has listed yet:
// what was launched, where, with which tool, when, and how its conversation
// is to be recognised. One element of lanzadas.json.
struct LaunchRecord
{
    QString id = newId(); // "pending:" + upper-case UUID
    QString name;
    QString cwd; // exactly as the creator computed it
    Source source = Source::claude;
    QDateTime started = QDateTime::currentDateTimeUtc();
    std::optional<QString> claudeSessionId; // handed to claude with --session-id
    std::optional<QString> forkOf;          // the duplicated session's id
    std::optional<QString> model;
    std::optional<QStringList> excluded; // sessions never taken for this launch

    friend bool operator==(const LaunchRecord&, const LaunchRecord&) = default;

    // "pending:" followed by a fresh UUID in upper-case 8-4-4-4-12 form.
    static QString newId();
};

size_t qHash(const LaunchRecord& record, size_t seed = 0) noexcept;

// lanzadas.json: one compact array, keys of each object in the order id,
// name, cwd, source, started, then the optional ones when present; every
// "/" written as "\/"; started as the shortest plain decimal of its seconds
// since 2001-01-01 UTC.
namespace LaunchRecords {

QByteArray encode(const QList<LaunchRecord>& records);

// Strict: one object that lacks a required key, has it with the wrong type
// or names an unknown source makes the whole text unreadable. Optional keys
// may be missing or null; unknown keys are ignored.
std::optional<QList<LaunchRecord>> decode(const QByteArray& json);

} // namespace LaunchRecords
