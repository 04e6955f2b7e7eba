// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

// The work status of a session, stored as its raw text.
enum class Status { pendiente, enCurso, bloqueada, terminada, archivada };

QString statusRawValue(Status status);
std::optional<Status> statusFromRawValue(const QString& raw);
QList<Status> allStatuses();        // in the order of the enumeration
QString statusLabel(Status status); // through the localisation table
