// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Status.h"

#include "base/L10n.h"

// Maps the session statuses to the fixed text they are stored as and back, and separately to a
// translated label for display. Reading goes through the writing function, so the two directions
// cannot drift apart.
QString statusRawValue(Status status)
{
    switch (status) {
    case Status::pendiente:
        return QStringLiteral("pendiente");
    case Status::enCurso:
        return QStringLiteral("enCurso");
    case Status::bloqueada:
        return QStringLiteral("bloqueada");
    case Status::terminada:
        return QStringLiteral("terminada");
    case Status::archivada:
        return QStringLiteral("archivada");
    }
    return {};
}

std::optional<Status> statusFromRawValue(const QString& raw)
{
    // The match is exact, capitals included; unknown text gives no status, not a default.
    for (Status s : allStatuses()) {
        if (statusRawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

QList<Status> allStatuses()
{
    // A status left out here could still be written but no longer read back.
    return {Status::pendiente, Status::enCurso, Status::bloqueada, Status::terminada, Status::archivada};
}

QString statusLabel(Status status)
{
    switch (status) {
    case Status::pendiente:
        return tr_("Pendiente");
    case Status::enCurso:
        return tr_("En curso");
    case Status::bloqueada:
        return tr_("Bloqueada");
    case Status::terminada:
        return tr_("Terminada");
    case Status::archivada:
        return tr_("Archivada");
    }
    return {};
}
