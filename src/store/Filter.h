// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "store/Status.h"
#include "catalogue/SessionInfo.h"

// One sidebar filter: a case and, for status, project, tag and family, its
// value. What each keeps is the session list's business (SessionList).
struct Filter
{
    enum class Kind { all, pinned, status, project, tag, onlyArchive, family };

    Kind kind = Kind::all;
    Status status = Status::pendiente; // for Kind::status
    QString text;                      // the project name or the tag
    Family family = Family::claude;    // for Kind::family

    static Filter all() { return {}; }
    static Filter pinnedOnly() { return {Kind::pinned}; }
    static Filter ofStatus(Status s) { return {Kind::status, s}; }
    static Filter ofProject(const QString& name) { return {Kind::project, Status::pendiente, name}; }
    static Filter ofTag(const QString& tag) { return {Kind::tag, Status::pendiente, tag}; }
    static Filter onlyArchive() { return {Kind::onlyArchive}; }
    static Filter ofFamily(Family f) { return {Kind::family, Status::pendiente, {}, f}; }

    // Equal when case and value are equal; values a case does not carry are
    // ignored.
    friend bool operator==(const Filter& a, const Filter& b);
};

size_t qHash(const Filter& filter, size_t seed = 0) noexcept;
