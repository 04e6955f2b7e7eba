// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the parts of the terminal screen share (TerminalScreen.cpp,
// TerminalVtermCallbacks.cpp, TerminalScreenRings.cpp); not for use
// outside them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "terminals/TerminalScreen.h"

namespace TerminalScreenParts {

// Characters libvterm (0.1.x) counts as one column that Unicode's current
// tables, the AI tools and the C library count as two: emoji and scripts
// added since Unicode 9.
struct Range
{
    char32_t first;
    char32_t last;
};
inline constexpr Range kWideSinceLibvterm[] = {
    {0x16FE1, 0x16FE3}, {0x16FF0, 0x16FF1}, {0x187ED, 0x187F7}, {0x18AF3, 0x18CD5}, {0x18D00, 0x18D08},
    {0x1AFF0, 0x1AFF3}, {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE}, {0x1B002, 0x1B122}, {0x1B150, 0x1B152},
    {0x1B164, 0x1B167}, {0x1B170, 0x1B2FB}, {0x1F260, 0x1F265}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF},
    {0x1F6F7, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F90F}, {0x1F91F, 0x1F91F},
    {0x1F928, 0x1F92F}, {0x1F931, 0x1F932}, {0x1F93F, 0x1F93F}, {0x1F94C, 0x1F94F}, {0x1F95F, 0x1F97F},
    {0x1F992, 0x1F9BF}, {0x1F9C1, 0x1F9FF}, {0x1FA70, 0x1FA7C}, {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FABD},
    {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8}, {0x1FAF0, 0x1FAF8},
};
// What libvterm gets instead: the same character moved up two planes, into
// plane 3, where every code point is wide to it, unassigned and, like the
// character itself, four bytes long in UTF-8.
inline constexpr char32_t kStandInShift = 0x20000;

inline bool wideSinceLibvterm(char32_t c)
{
    const auto* it = std::upper_bound(std::begin(kWideSinceLibvterm), std::end(kWideSinceLibvterm), c,
                                      [](char32_t v, const Range& r) { return v < r.first; });
    return it != std::begin(kWideSinceLibvterm) && c <= std::prev(it)->last;
}

static_assert(std::is_trivially_copyable_v<TerminalScreen::Cell> && sizeof(TerminalScreen::Cell) == 16,
              "cells are copied and compared as their bytes");

// Sets `count` cells from `to` on to `cell`, by copying a block that
// doubles each time: a filling loop stores each member of each cell.
inline void fillCells(TerminalScreen::Cell* to, size_t count, const TerminalScreen::Cell& cell)
{
    if (count == 0)
        return;
    to[0] = cell;
    for (size_t done = 1; done < count;) {
        const size_t n = std::min(done, count - done);
        std::memcpy(to + done, to, n * sizeof(TerminalScreen::Cell));
        done += n;
    }
}

// The cells of `cells` up to the last one that is not the blank of the
// default background. Compared four cells at a time, as whole words: the
// scroll-back trims every line that leaves the screen.
inline int usedCells(const TerminalScreen::Cell* cells, int count)
{
    static const TerminalScreen::Cell blank{};
    uint64_t b[2];
    std::memcpy(b, &blank, sizeof blank);
    const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
    auto differs = [&](int at) {
        uint64_t w[2];
        std::memcpy(w, bytes + size_t(at) * sizeof blank, sizeof blank);
        return ((w[0] ^ b[0]) | (w[1] ^ b[1])) != 0;
    };
    while (count >= 4 && !(differs(count - 1) || differs(count - 2) || differs(count - 3) || differs(count - 4)))
        count -= 4;
    while (count > 0 && !differs(count - 1))
        --count;
    return count;
}

inline void eraseMark(TerminalScreen::Line& line, int col)
{
    if (line.marks.empty())
        return;
    std::erase_if(line.marks, [col](const auto& m) { return m.first == col; });
}

} // namespace TerminalScreenParts
