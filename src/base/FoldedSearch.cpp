// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FoldedSearch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "base/Pools.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_FOLDED_AVX2 1
#endif

namespace {

// What QString::toLower makes of each code unit, worked out once.
struct Table
{
    char16_t lower[0x10000];
    // Units of the first plane whose lower-case form is not one unit.
    std::vector<char16_t> longer;
    // (lower-case unit, unit that lower-cases to it) for every unit that
    // changes, by lower-case unit.
    std::vector<std::pair<char16_t, char16_t>> forms;
    // Per high surrogate: 0 not looked at yet, 1 no character it starts
    // changes when lower-cased, 2 some does.
    mutable std::atomic<quint8> high[0x400];
};

const Table& table()
{
    static const Table* const t = [] {
        auto* table = new Table{};
        for (char32_t c = 0; c < 0x80; ++c)
            table->lower[c] = char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
        // The rest of the first plane lower-cased 128 units at a time (a
        // surrogate stays as it is). Every unit becomes at least one, so a
        // block whose lower-cased form is as long as itself has each unit
        // become exactly one, in place; a block that grows is taken again
        // one unit at a time.
        constexpr char32_t blockSize = 128;
        for (char32_t base = 0x80; base < 0x10000; base += blockSize) {
            QString block(blockSize, Qt::Uninitialized);
            char16_t* units = reinterpret_cast<char16_t*>(block.data());
            qsizetype count = 0;
            for (char32_t c = base; c < base + blockSize; ++c) {
                table->lower[c] = char16_t(c);
                if (!QChar::isSurrogate(c))
                    units[count++] = char16_t(c);
            }
            if (count == 0)
                continue;
            block.truncate(count);
            const QString lowered = block.toLower();
            if (lowered.size() == count) {
                const char16_t* l = reinterpret_cast<const char16_t*>(lowered.utf16());
                for (qsizetype k = 0; k < count; ++k)
                    table->lower[block.at(k).unicode()] = l[k];
                continue;
            }
            for (qsizetype k = 0; k < count; ++k) {
                const QString one = QString(block.at(k)).toLower();
                if (one.size() == 1)
                    table->lower[block.at(k).unicode()] = one.front().unicode();
                else
                    table->longer.push_back(block.at(k).unicode());
            }
        }
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (table->lower[c] != char16_t(c))
                table->forms.push_back({table->lower[c], char16_t(c)});
        }
        std::sort(table->forms.begin(), table->forms.end());
        return table;
    }();
    return *t;
}

// Whether some character that high surrogate `h` starts changes when
// lower-cased (worked out for the 1,024 of them on first sight).
bool casedHigh(char16_t h, const Table& t)
{
    std::atomic<quint8>& state = t.high[h - 0xD800];
    quint8 known = state.load(std::memory_order_relaxed);
    if (known == 0) {
        QString pairs;
        pairs.reserve(0x800);
        for (char16_t low = 0xDC00; low < 0xE000; ++low) {
            pairs += QChar(h);
            pairs += QChar(low);
        }
        known = pairs.toLower() == pairs ? 1 : 2;
        state.store(known, std::memory_order_relaxed);
    }
    return known == 2;
}

// Whether `c` makes its text one to be lower-cased whole.
inline bool special(char16_t c, const Table& t)
{
    if (c >= 0xD800 && c < 0xDC00)
        return casedHigh(c, t);
    if (c < 0x80)
        return false;
    return std::find(t.longer.begin(), t.longer.end(), c) != t.longer.end();
}

bool anySpecial(const char16_t* s, qsizetype from, qsizetype to, const Table& t)
{
    for (qsizetype i = from; i < to; ++i) {
        if (s[i] >= 0x80 && special(s[i], t))
            return true;
    }
    return false;
}

inline bool matchesAt(const char16_t* s, const char16_t* w, qsizetype m, const Table& t)
{
    for (qsizetype k = 0; k < m; ++k) {
        if (t.lower[s[k]] != w[k])
            return false;
    }
    return true;
}

// The search of a text that does not lower-case unit by unit.
qsizetype lowerWhole(QStringView text, const FoldedSearch::Word& word)
{
    return text.toString().toLower().contains(word.text()) ? 0 : -1;
}

#ifdef __SSE2__
inline __m128i load(const char16_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The units a character is tested against, eight lanes at a time.
struct Lanes
{
    __m128i unit[3];
    __m128i nonAscii; // 0xFF80 where anything not ASCII counts, else 0

    explicit Lanes(const FoldedSearch::Word::Forms& f)
    {
        for (int k = 0; k < 3; ++k)
            unit[k] = _mm_set1_epi16(short(f.unit[std::min(k, f.count - 1)]));
        nonAscii = _mm_set1_epi16(short(f.anyNonAscii || f.count > 3 ? 0xFF80 : 0));
    }

    __m128i test(__m128i v) const
    {
        const __m128i any =
            _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), _mm_setzero_si128()), _mm_set1_epi16(-1));
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, unit[0]), _mm_cmpeq_epi16(v, unit[1])),
                            _mm_or_si128(_mm_cmpeq_epi16(v, unit[2]), any));
    }
};

// Lanes that may hold a unit that makes the text one to lower-case whole:
// any high surrogate, and the units of `longer` (else anything not ASCII).
struct SpecialLanes
{
    __m128i unit[2];
    __m128i nonAscii;

    explicit SpecialLanes(const Table& t)
    {
        const bool few = !t.longer.empty() && t.longer.size() <= 2;
        for (int k = 0; k < 2; ++k)
            unit[k] = _mm_set1_epi16(short(few ? t.longer[std::min<size_t>(size_t(k), t.longer.size() - 1)] : 0));
        nonAscii = _mm_set1_epi16(short(few || t.longer.empty() ? 0 : 0xFF80));
    }

    bool any(__m128i a, __m128i b) const
    {
        const __m128i surrogateBits = _mm_set1_epi16(short(0xFC00));
        const __m128i highs = _mm_set1_epi16(short(0xD800));
        const auto one = [&](__m128i v) {
            const __m128i high = _mm_cmpeq_epi16(_mm_and_si128(v, surrogateBits), highs);
            const __m128i listed = _mm_or_si128(_mm_cmpeq_epi16(v, unit[0]), _mm_cmpeq_epi16(v, unit[1]));
            const __m128i other =
                _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), _mm_setzero_si128()), _mm_set1_epi16(-1));
            return _mm_or_si128(_mm_or_si128(high, listed), other);
        };
        return _mm_movemask_epi8(_mm_or_si128(one(a), one(b))) != 0;
    }
};

// The special units' lanes, made once with the table.
const SpecialLanes& specialLanes(const Table& t)
{
    static const SpecialLanes lanes(t);
    return lanes;
}

#ifdef QV_FOLDED_AVX2
bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The first block of thirty-two units from `i` on that is not all ASCII
// (or that does not fit before `to`), on processors that have AVX2.
__attribute__((target("avx2"))) qsizetype skipAscii(const char16_t* s, qsizetype i, qsizetype to)
{
    const __m256i nonAscii = _mm256_set1_epi16(short(0xFF80));
    for (; i + 32 <= to; i += 32) {
        const __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16)));
        if (!_mm256_testz_si256(v, nonAscii))
            break;
    }
    return i;
}
#endif

// Whether [from, to) holds a unit that makes the text one to lower-case
// whole.
bool holdsSpecial(const char16_t* s, qsizetype from, qsizetype to, const Table& t, const SpecialLanes& sl)
{
    qsizetype i = from;
#ifdef QV_FOLDED_AVX2
    const bool wide = hasAvx2();
#endif
    for (;;) {
#ifdef QV_FOLDED_AVX2
        // Plain ASCII holds none: passed over many units at a time.
        if (wide)
            i = skipAscii(s, i, to);
#endif
        if (i + 16 > to)
            break;
        if (sl.any(load(s + i), load(s + i + 8)) && anySpecial(s, i, i + 16, t))
            return true;
        i += 16;
    }
    return anySpecial(s, i, to, t);
}
#endif

// Where a unit lower-cases to an ASCII letter exactly when it is that
// letter with the 0x20 bit set: the bit to set before comparing.
inline short asciiLowerBit(char16_t c)
{
    return short(c >= u'a' && c <= u'z' ? 0x20 : 0);
}

#ifdef QV_FOLDED_AVX2
#define QV_LOAD256(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))

// The word's first and last characters as the plain-ASCII blocks test them.
struct AsciiLanes
{
    __m256i firstUnit, firstBit, lastUnit, lastBit;
};

// The positions [i, i + 32) where the word's first and last characters
// stand, one bit each; false where a unit they read is not ASCII.
__attribute__((target("avx2"), always_inline)) inline bool asciiHits(const char16_t* s, qsizetype i, qsizetype m,
                                                                     const AsciiLanes& l, unsigned& mask)
{
    const __m256i nonAscii = _mm256_set1_epi16(short(0xFF80));
    const __m256i a0 = QV_LOAD256(s + i), a1 = QV_LOAD256(s + i + 16);
    const __m256i b0 = QV_LOAD256(s + i + m - 1), b1 = QV_LOAD256(s + i + m + 15);
    const __m256i high = _mm256_and_si256(_mm256_or_si256(_mm256_or_si256(a0, a1), _mm256_or_si256(b0, b1)), nonAscii);
    if (!_mm256_testz_si256(high, high))
        return false;
    const __m256i hit0 = _mm256_and_si256(_mm256_cmpeq_epi16(_mm256_or_si256(a0, l.firstBit), l.firstUnit),
                                          _mm256_cmpeq_epi16(_mm256_or_si256(b0, l.lastBit), l.lastUnit));
    const __m256i hit1 = _mm256_and_si256(_mm256_cmpeq_epi16(_mm256_or_si256(a1, l.firstBit), l.firstUnit),
                                          _mm256_cmpeq_epi16(_mm256_or_si256(b1, l.lastBit), l.lastUnit));
    // Packing works within each half: the quarters are put back in
    // position order.
    const __m256i hits = _mm256_permute4x64_epi64(_mm256_packs_epi16(hit0, hit1), 0xD8);
    mask = unsigned(_mm256_movemask_epi8(hits));
    return true;
}

// The plain-ASCII case of indexIn thirty-two positions at a time, on
// processors that have AVX2: from `i` on, while the positions and the units
// their last characters fall on are all ASCII. Returns where the word
// matches (the block from `i` is the last one looked at) or -1, with `i` at
// the first block that is not all ASCII, or at `end` when every position
// before it was looked at (the last few in a block that ends at `end` and
// overlaps the one before), or where no block fits before `end`.
__attribute__((target("avx2"))) qsizetype asciiRun(const char16_t* s, qsizetype& i, qsizetype end, const char16_t* w,
                                                   qsizetype m, const Table& t)
{
    const AsciiLanes lanes{_mm256_set1_epi16(short(w[0])), _mm256_set1_epi16(asciiLowerBit(w[0])),
                           _mm256_set1_epi16(short(w[m - 1])), _mm256_set1_epi16(asciiLowerBit(w[m - 1]))};
    unsigned mask = 0;
    const auto firstMatch = [&](qsizetype block) {
        while (mask) {
            const qsizetype at = block + qsizetype(__builtin_ctz(mask));
            if (matchesAt(s + at, w, m, t))
                return at;
            mask &= mask - 1;
        }
        return qsizetype(-1);
    };
    for (; i + 32 <= end; i += 32) {
        // Eight blocks ahead is asked for from memory now: a text read from
        // memory would otherwise wait for each block in turn. Past the
        // text's end this is the memory after it, most often the next text
        // searched (a hint only: it never faults).
        __builtin_prefetch(s + i + 256);
        if (!asciiHits(s, i, m, lanes, mask))
            return -1;
        if (const qsizetype at = firstMatch(i); at >= 0)
            return at;
    }
    // The last positions: a block ending at `end`, its positions before `i`
    // (looked at already, or before where the search starts) left out.
    const qsizetype block = end - 32;
    if (i == end || block < 0 || !asciiHits(s, block, m, lanes, mask))
        return -1;
    mask &= ~0u << (i - block);
    if (const qsizetype at = firstMatch(block); at >= 0) {
        i = block;
        return at;
    }
    i = end;
    return -1;
}
#undef QV_LOAD256
#endif

// indexIn from `from` on (0 <= from <= the text's size, a word of at least
// one unit).
qsizetype search(QStringView text, const FoldedSearch::Word& word, qsizetype from, const Table& t)
{
    const qsizetype n = text.size(), m = word.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* w = reinterpret_cast<const char16_t*>(word.text().utf16());
#ifdef __SSE2__
    const SpecialLanes& sl = specialLanes(t);
    const auto restHoldsSpecial = [&](qsizetype at) { return holdsSpecial(s, at, n, t, sl); };
#else
    const auto restHoldsSpecial = [&](qsizetype at) { return anySpecial(s, at, n, t); };
#endif
    // The last position a match can start at; where the text is shorter
    // than the word, only a text that lower-cases longer can hold it.
    const qsizetype last = n - m;
    qsizetype i = from;
#ifdef __SSE2__
    const Lanes first(word.first()), end(word.last());
    // Where sixteen positions and the units their last characters fall on
    // are all ASCII, a unit lower-cases to an ASCII letter exactly when it
    // is that letter with the 0x20 bit set, and to nothing else that is
    // not itself: one test per character instead of one per form.
    const __m128i firstUnit = _mm_set1_epi16(short(w[0])), firstBit = _mm_set1_epi16(asciiLowerBit(w[0]));
    const __m128i lastUnit = _mm_set1_epi16(short(w[m - 1])), lastBit = _mm_set1_epi16(asciiLowerBit(w[m - 1]));
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
#ifdef QV_FOLDED_AVX2
    const bool wide = hasAvx2();
#endif
    for (; i + 16 <= last + 1; i += 16) {
#ifdef QV_FOLDED_AVX2
        // Runs of plain ASCII go twice as fast; a block that is not one
        // is taken below, sixteen positions at a time.
        if (wide) {
            const qsizetype at = asciiRun(s, i, last + 1, w, m, t);
            if (at >= 0)
                return restHoldsSpecial(i + 32) ? lowerWhole(text, word) : at;
            if (i + 16 > last + 1)
                break;
        }
#endif
        const __m128i a0 = load(s + i), a1 = load(s + i + 8);
        const __m128i b0 = load(s + i + m - 1), b1 = load(s + i + m + 7);
        __m128i hit0, hit1;
        const __m128i high = _mm_and_si128(_mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(b0, b1)), nonAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
            hit0 = _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(a0, firstBit), firstUnit),
                                 _mm_cmpeq_epi16(_mm_or_si128(b0, lastBit), lastUnit));
            hit1 = _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(a1, firstBit), firstUnit),
                                 _mm_cmpeq_epi16(_mm_or_si128(b1, lastBit), lastUnit));
        } else {
            if (sl.any(a0, a1) && anySpecial(s, i, i + 16, t))
                return lowerWhole(text, word);
            hit0 = _mm_and_si128(first.test(a0), end.test(b0));
            hit1 = _mm_and_si128(first.test(a1), end.test(b1));
        }
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(hit0, hit1)));
        while (mask) {
            const qsizetype at = i + qsizetype(__builtin_ctz(mask));
            if (matchesAt(s + at, w, m, t))
                return restHoldsSpecial(i + 16) ? lowerWhole(text, word) : at;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; ++i) {
        if (s[i] >= 0x80 && special(s[i], t))
            return lowerWhole(text, word);
        if (matchesAt(s + i, w, m, t))
            return restHoldsSpecial(i + 1) ? lowerWhole(text, word) : i;
    }
    return restHoldsSpecial(i) ? lowerWhole(text, word) : -1;
}

} // namespace

namespace FoldedSearch {

Word::Word(const QString& lowered) : m_text(lowered)
{
    if (lowered.isEmpty())
        return;
    const Table& t = table();
    const auto formsOf = [&t](char16_t c) {
        Forms f;
        const auto add = [&f](char16_t u) {
            if (f.count < maxForms)
                f.unit[f.count++] = u;
            else
                f.anyNonAscii = true;
        };
        if (t.lower[c] == c)
            add(c);
        const auto range = std::equal_range(t.forms.begin(), t.forms.end(), std::pair<char16_t, char16_t>{c, 0},
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = range.first; it != range.second; ++it)
            add(it->second);
        if (f.count == 0) // nothing lower-cases to it: never matched unit for unit
            add(c);
        return f;
    };
    m_first = formsOf(lowered.front().unicode());
    m_last = formsOf(lowered.back().unicode());
}

bool lowersUnitByUnit(QStringView text)
{
    const Table& t = table();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
#ifdef __SSE2__
    return !holdsSpecial(s, 0, text.size(), t, specialLanes(t));
#else
    return !anySpecial(s, 0, text.size(), t);
#endif
}

const char16_t* lowerTable()
{
    return table().lower;
}

void prepare()
{
    static std::once_flag started;
    std::call_once(started, [] {
        Pools::start(Pools::ahead(), [] {
            const Table& t = table();
#ifdef __SSE2__
            (void)specialLanes(t);
#endif
#ifdef QV_FOLDED_AVX2
            (void)hasAvx2();
#endif
            (void)t;
        });
    });
}

qsizetype indexIn(QStringView text, const Word& word, qsizetype from)
{
    const Table& t = table();
    const qsizetype n = text.size(), m = word.size();
    from = std::clamp<qsizetype>(from, 0, n);
    if (m == 0)
        return from;
#ifdef QV_FOLDED_AVX2
    // Most texts are plain ASCII and searched to their end thirty-two
    // positions at a time, with nothing else made for them; the rest of
    // a text that is not is taken below from where that stopped.
    if (hasAvx2() && from + 16 <= n - m + 1) {
        const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
        qsizetype i = from;
        const qsizetype at = asciiRun(s, i, n - m + 1, reinterpret_cast<const char16_t*>(word.text().utf16()), m, t);
        if (at >= 0)
            return holdsSpecial(s, i + 32, n, t, specialLanes(t)) ? lowerWhole(text, word) : at;
        // Every position looked at: only the units after the last one
        // are left to tell whether the text lower-cases unit by unit.
        if (i == n - m + 1 && std::all_of(s + i, s + n, [](char16_t c) { return c < 0x80; }))
            return -1;
        from = i;
    }
#endif
    return search(text, word, from, t);
}

} // namespace FoldedSearch
