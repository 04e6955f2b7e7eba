// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Filter.h"

#include <QHashFunctions>

// Equality and hash both use the case plus only the value it carries, so the two switches must
// stay in step or equal filters could hash apart.
bool operator==(const Filter& a, const Filter& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Filter::Kind::status:
        return a.status == b.status;
    case Filter::Kind::project:
    case Filter::Kind::tag:
        return a.text == b.text;
    case Filter::Kind::family:
        return a.family == b.family;
    // A new case that carries a value would land here and ignore it.
    default:
        return true;
    }
}

size_t qHash(const Filter& f, size_t seed) noexcept
{
    switch (f.kind) {
    case Filter::Kind::status:
        return qHashMulti(seed, int(f.kind), int(f.status));
    case Filter::Kind::project:
    case Filter::Kind::tag:
        // Project "x" and tag "x" share this branch; the case mixed in tells them apart.
        return qHashMulti(seed, int(f.kind), f.text);
    case Filter::Kind::family:
        return qHashMulti(seed, int(f.kind), int(f.family));
    default:
        return qHashMulti(seed, int(f.kind));
    }
}
