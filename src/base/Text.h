// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Character limits of the system count user-perceived characters (extended
// grapheme clusters), not bytes or UTF-16 code units.
namespace Text {

// Number of grapheme clusters in `s`.
qsizetype graphemeCount(const QString& s);

// The first `n` grapheme clusters of `s` (all of `s` when it is shorter).
QString graphemePrefix(const QString& s, qsizetype n);

// The last `n` grapheme clusters of `s` (all of `s` when it is shorter).
QString graphemeSuffix(const QString& s, qsizetype n);

// True when `s` has more than `n` grapheme clusters; stops counting early.
bool longerThan(const QString& s, qsizetype n);

} // namespace Text
