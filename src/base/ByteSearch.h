// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

// Substring search over raw bytes, for scans that look for a few fixed
// tokens in long texts (log lines of hundreds of KB, search texts). Both
// test sixteen positions at a time for each needle's first and last bytes
// and compare the rest only where both match, so a text is gone through
// at close to memory speed.
namespace ByteSearch {

// The first occurrence of `needle` in [hay, hay + size), or nullptr. An
// empty needle is found at `hay`.
const char* find(const char* hay, size_t size, std::string_view needle);

inline bool contains(const char* hay, size_t size, std::string_view needle)
{
    return find(hay, size, needle) != nullptr;
}

// Whether any of `needles` (one to six, none empty) occurs in the text:
// one pass over it.
bool containsAny(const char* hay, size_t size, std::initializer_list<std::string_view> needles);

} // namespace ByteSearch
