// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Filter.h"

#include <QHashFunctions>

bool operator==(const Filter& a, const Filter& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Filter::Kind::status: return a.status == b.status;
    case Filter::Kind::project:
    case Filter::Kind::tag: return a.text == b.text;
    case Filter::Kind::family: return a.family == b.family;
    default: return true;
    }
}

size_t qHash(const Filter& f, size_t seed) noexcept
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, int(f.kind));
    switch (f.kind) {
    case Filter::Kind::status: return hash(seed, int(f.status));
    case Filter::Kind::project:
    case Filter::Kind::tag: return hash(seed, f.text);
    case Filter::Kind::family: return hash(seed, int(f.family));
    default: return seed;
    }
}
