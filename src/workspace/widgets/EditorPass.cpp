// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/EditorPass.h"

#include "workspace/Syntax.h"
#include "workspace/widgets/DocumentIndex.h"

// Computes the colour runs, find marks and minimap lines of one pass from a snapshot, looking at
// the stop token between stages. run() colours the whole text below colourLimit and just the given
// window from that length on, while preview() colours the lines in view. What is found in a slice
// is moved by the slice's start, so results count from the start of the whole text.
EditorPass::Result EditorPass::run(const Input& input, std::stop_token stop)
{
    Result result;
    result.generation = input.generation;
    if (input.text.size() < colourLimit) {
        result.spans = SyntaxColouring::spans(input.text, Syntax::rules(input.language), stop);
        // The colouring may have been cut short here, so the result is flagged as stopped and the
        // later stages are skipped.
        if (stop.stop_requested()) {
            result.stopped = true;
            return result;
        }
        if (input.find) {
            const SafeMatches found = input.find->safeMatches(input.text, std::nullopt, findLimit, findBudget);
            for (const RegexMatch& match : found.matches) {
                // A pattern such as x* also matches nothing at all, and an empty range has no
                // characters to mark.
                if (match.range().length > 0)
                    result.marks.append(match.range());
            }
        }
    } else if (input.windowEnd > input.windowStart) {
        const QString slice = input.text.mid(input.windowStart, input.windowEnd - input.windowStart);
        result.spans = SyntaxColouring::spans(slice, Syntax::rules(input.language), stop);
        // For a window that starts at 500000, a run at 20 in the slice becomes 500020.
        for (SyntaxColouring::Span& span : result.spans)
            span.start += input.windowStart;
        if (stop.stop_requested()) {
            result.stopped = true;
            return result;
        }
        if (input.find) {
            const SafeMatches found = input.find->safeMatches(slice, std::nullopt, findLimit, findBudget);
            for (const RegexMatch& match : found.matches) {
                TextRange range = match.range();
                range.location += input.windowStart;
                if (range.length > 0)
                    result.marks.append(range);
            }
        }
    }
    if (stop.stop_requested()) {
        result.stopped = true;
        return result;
    }
    // The minimap covers the whole text even when only a window was coloured, so it needs the
    // starts of all the lines.
    DocumentIndex index;
    index.rebuild(input.text);
    result.minimap = MinimapView::build(input.text, index.starts(), result.spans, input.minimapColumns);
    result.minimapColumns = input.minimapColumns;
    result.stopped = stop.stop_requested();
    return result;
}

EditorPass::Result EditorPass::preview(const Input& input, std::stop_token stop)
{
    Result result;
    result.generation = input.generation;
    const QString slice = input.text.mid(input.previewStart, input.previewEnd - input.previewStart);
    result.spans = SyntaxColouring::spans(slice, Syntax::rules(input.language), stop);
    for (SyntaxColouring::Span& span : result.spans)
        span.start += input.previewStart;
    result.stopped = stop.stop_requested();
    return result;
}
