// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <stop_token>

#include <QList>
#include <QString>

#include "catalogue/CompiledRegex.h"
#include "workspace/SyntaxColouring.h"
#include "workspace/widgets/MinimapView.h"

// One colouring pass of the editor: the colour runs of the syntax rules,
// the find marks and the miniature, computed away from the GUI thread from
// a snapshot of the text. The editor applies a result only while its text
// is still the one the pass was given (the generation), and a newer pass
// stops an older one.
namespace EditorPass {

// From this length on (UTF-16 units) a text is neither coloured nor marked.
inline constexpr qsizetype colourLimit = 400000;
// Find marks: at most this many matches, within this many seconds.
inline constexpr int findLimit = 3000;
inline constexpr double findBudget = 0.6;
// Texts longer than this get the lines in view coloured first, this many.
inline constexpr qsizetype previewFrom = 50000;
inline constexpr int previewLines = 300;
// The lines in view of a text not coloured yet are coloured on the spot when
// they hold at most this many units.
inline constexpr qsizetype previewNowUnits = 24000;

struct Input
{
    quint64 generation = 0;
    QString text;
    QString language;
    std::shared_ptr<const CompiledRegex> find; // none: no marks
    int minimapColumns = 0;
    // The units of the lines in view, coloured first when not empty.
    qsizetype previewStart = 0;
    qsizetype previewEnd = 0;
    // A text past colourLimit shown through a window: the units of that
    // window, coloured and marked on their own.
    qsizetype windowStart = 0;
    qsizetype windowEnd = 0;
};

struct Result
{
    quint64 generation = 0;
    bool stopped = false;               // a newer pass took over: nothing to apply
    QList<SyntaxColouring::Span> spans; // colour runs, in text order
    QList<TextRange> marks;             // non-empty find matches, in text order
    MinimapView::Lines minimap;         // for `minimapColumns`
    int minimapColumns = 0;
};

Result run(const Input& input, std::stop_token stop);

// The colour runs of the lines in view only (a rule that spans more than
// them, a block comment say, may colour them differently than the whole
// text's run will).
Result preview(const Input& input, std::stop_token stop);

} // namespace EditorPass
