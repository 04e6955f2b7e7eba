// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "store/Status.h"

// The user's organisation data of one session, which the AI tools know
// nothing of. A default-constructed Org is the empty one every session
// without an entry has.
struct Org
{
    QString name; // empty: the session's displayTitle is shown
    Status status = Status::pendiente;
    QStringList tags; // in the order the user added them
    QString notes;
    QString nextStep;
    bool pinned = false;
    bool statusSet = false; // status was chosen (by the user or by resuming)

    friend bool operator==(const Org&, const Org&) = default;
};

size_t qHash(const Org& org, size_t seed = 0) noexcept;

// Exactly the seven keys; decoding needs every one with its type and a known
// status text.
QJsonObject toJson(const Org& org);
std::optional<Org> orgFromJson(const QJsonValue& value);

using OrgMap = QHash<QString, Org>; // session id -> organisation data
