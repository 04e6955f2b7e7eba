// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "devtools/LineDiff.h"

// The summary line above the compared rows.
struct DiffSummary
{
    enum class Kind {
        counts,    // "+<added>", "−<removed>", "<same> iguales"
        identical, // "Los textos son idénticos"
        empty,     // "Escribe o pega dos textos"
        tooLarge,  // the engine refused texts with too many lines
    };

    Kind kind = Kind::empty;
    QString added;   // "+3" (counts only)
    QString removed; // "−2", with the minus sign U+2212 (counts only)
    QString same;    // "2 iguales" (counts only)
    QString message; // the label of the other kinds

    friend bool operator==(const DiffSummary&, const DiffSummary&) = default;
};

// The model of the text-comparison tool.
namespace TextComparison {

// The two start samples (four and five lines of JSON).
QString initialLeft();
QString initialRight();

// True when `left` (or `right` when `left` is empty), trimmed, starts with
// "{" or "["; both boxes then colour as "json".
bool looksLikeJSON(const QString& left, const QString& right);
QString language(const QString& left, const QString& right);

// The comparison shown: context 3 with `onlyChanges`, all lines without.
LineDiffResult compare(const QString& left, const QString& right, bool ignoreCase, bool ignoreSpace,
                       bool onlyChanges);

DiffSummary summary(const LineDiffResult& result, const QString& left, const QString& right);

} // namespace TextComparison
