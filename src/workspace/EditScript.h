// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// A shortest edit script between two sequences of symbols (Myers' difference
// algorithm in its linear-space form: the middle snake splits the problem,
// both halves are solved the same way). Symbols are small integers the
// caller assigns, equal symbols meaning equal elements, so the same engine
// serves lines (by their matching key) and characters (by grapheme cluster).
//
// Before the search, the common start and end are set aside and, for long
// sequences, elements that occur on one side only are taken out: no common
// subsequence can use them, so they are removed or inserted in every
// shortest script, and the search runs on what is left. That keeps two
// unrelated texts, the worst case of the search, at linear cost.
namespace EditScript {

struct Script
{
    std::vector<bool> removed;  // one flag per element of the old sequence
    std::vector<bool> inserted; // one flag per element of the new sequence
};

// The number of removed plus inserted elements is the smallest possible;
// the old elements not removed equal, in order, the new ones not inserted.
Script shortest(const std::vector<std::int32_t>& oldSymbols, const std::vector<std::int32_t>& newSymbols);

} // namespace EditScript
