// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "workspace/DiffEngine.h"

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

// Unchanged lines kept around each change while only the changes are shown.
inline constexpr int changesContext = 3;

// The comparison shown, made by the workspace's diff engine: unchanged runs
// farther than changesContext lines from a change are folded with
// `onlyChanges`, every line is a row without.
DiffEngine::Result compare(const QString& left, const QString& right, bool ignoreCase, bool ignoreSpace,
                           bool onlyChanges);

// The summary of a comparison; texts the engine refused as too large get
// its message rather than a claim that they are identical.
DiffSummary summary(const DiffEngine::Result& result, const QString& left, const QString& right);

} // namespace TextComparison
