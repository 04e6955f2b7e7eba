// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ByteSearch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Inline: most candidates differ within their first bytes.
bool matchesAt(const char* at, std::string_view needle)
{
    for (size_t i = 0; i < needle.size(); ++i)
        if (at[i] != needle[i])
            return false;
    return true;
}

#ifdef __SSE2__
inline __m128i load(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The two bytes of a needle looked for first: its first and last letters
// other than quotes, backslashes and spaces (structure that JSON text is
// full of), else its first and last bytes.
struct Probe
{
    std::string_view needle;
    size_t a = 0;
    size_t b = 0;
    __m128i byteA;
    __m128i byteB;

    explicit Probe(std::string_view n) : needle(n), b(n.size() - 1)
    {
        const auto plain = [](char c) { return c != '"' && c != '\\' && c != ' '; };
        size_t i = 0;
        size_t j = n.size() - 1;
        while (i < n.size() && !plain(n[i]))
            ++i;
        while (j > i && !plain(n[j]))
            --j;
        if (i < j) {
            a = i;
            b = j;
        }
        byteA = _mm_set1_epi8(n[a]);
        byteB = _mm_set1_epi8(n[b]);
    }

    // The start positions in [at, at + 16) where both probe bytes match,
    // as bits.
    unsigned candidates(const char* at) const
    {
        return unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(load(at + a), byteA), _mm_cmpeq_epi8(load(at + b), byteB))));
    }
};

// The first candidate of `mask` (start positions from `at`) that is a
// match, or nullptr. Out of line: the scanning loops keep their registers.
[[gnu::noinline]] const char* firstMatch(const char* at, unsigned mask, std::string_view needle)
{
    while (mask) {
        const char* p = at + __builtin_ctz(mask);
        if (matchesAt(p, needle))
            return p;
        mask &= mask - 1;
    }
    return nullptr;
}
#endif

} // namespace

const char* ByteSearch::find(const char* hay, size_t size, std::string_view needle)
{
    const size_t m = needle.size();
    if (m == 0)
        return hay;
    if (m > size)
        return nullptr;
    if (m == 1)
        return static_cast<const char*>(std::memchr(hay, needle[0], size));
    size_t i = 0;
#ifdef __SSE2__
    const Probe probe(needle);
    // Blocks of sixteen start positions whose whole needles lie in the text.
    for (; i + m - 1 + 16 <= size; i += 16) {
        if (const unsigned mask = probe.candidates(hay + i))
            if (const char* hit = firstMatch(hay + i, mask, needle))
                return hit;
    }
#endif
    for (; i + m <= size; ++i)
        if (matchesAt(hay + i, needle))
            return hay + i;
    return nullptr;
}

namespace {

template <size_t N>
bool anyOf(const char* hay, size_t size, const std::array<std::string_view, N>& needles)
{
    size_t longest = 0;
    for (std::string_view n : needles)
        longest = std::max(longest, n.size());
    size_t i = 0;
#ifdef __SSE2__
    const auto probes = [&]<size_t... K>(std::index_sequence<K...>)
    {
        return std::array<Probe, N>{Probe(needles[K])...};
    }
    (std::make_index_sequence<N>());
    for (; i + longest - 1 + 16 <= size; i += 16) {
        unsigned any = 0;
        for (const Probe& p : probes)
            any |= p.candidates(hay + i);
        if (!any)
            continue;
        for (const Probe& p : probes)
            if (const unsigned mask = p.candidates(hay + i))
                if (firstMatch(hay + i, mask, p.needle))
                    return true;
    }
#endif
    for (; i < size; ++i)
        for (std::string_view n : needles)
            if (n.size() <= size - i && matchesAt(hay + i, n))
                return true;
    return false;
}

} // namespace

bool ByteSearch::containsAny(const char* hay, size_t size, std::initializer_list<std::string_view> needles)
{
    const auto pick = [&]<size_t N>() {
        std::array<std::string_view, N> fixed;
        std::copy_n(needles.begin(), N, fixed.begin());
        return anyOf<N>(hay, size, fixed);
    };
    switch (needles.size()) {
    case 1:
        return pick.template operator()<1>();
    case 2:
        return pick.template operator()<2>();
    case 3:
        return pick.template operator()<3>();
    case 4:
        return pick.template operator()<4>();
    case 5:
        return pick.template operator()<5>();
    case 6:
        return pick.template operator()<6>();
    default:
        return false;
    }
}
