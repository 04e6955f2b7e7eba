// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/EditScript.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Furthest-reaching values on diagonals k = x - y. An entry holds -1 when no
// path of the current length reaches its diagonal inside the grid.
constexpr std::int32_t unreachable = -1;

// Up to this many elements in all, the search runs without first taking out
// the elements found on one side only: it costs little either way.
constexpr std::size_t smallSearch = 512;

class Search
{
public:
    // Elements a[i] and b[j] are the elements aPos[i] and bPos[j] of the
    // caller's sequences (aPos, bPos null: base + i and base + j).
    Search(const std::int32_t* a, const std::int32_t* aPos, std::size_t n, const std::int32_t* b,
           const std::int32_t* bPos, std::size_t m, std::size_t base, std::vector<bool>& removed,
           std::vector<bool>& inserted)
        : m_a(a), m_b(b), m_aPos(aPos), m_bPos(bPos), m_base(base), m_removed(removed), m_inserted(inserted)
    {
        // The diagonal arrays are kept per thread: most searches are small
        // (the characters of two lines) and many run one after the other.
        thread_local std::vector<std::int32_t> forward, backward;
        const std::size_t size = n + m + 3;
        if (forward.size() < size) {
            forward.resize(size);
            backward.resize(size);
        }
        m_forward = forward.data();
        m_backward = backward.data();
    }

    // Marks the edits between a[aLo, aHi) and b[bLo, bHi).
    void solve(std::int32_t aLo, std::int32_t aHi, std::int32_t bLo, std::int32_t bHi)
    {
        for (;;) {
            while (aLo < aHi && bLo < bHi && m_a[aLo] == m_b[bLo]) {
                ++aLo;
                ++bLo;
            }
            while (aLo < aHi && bLo < bHi && m_a[aHi - 1] == m_b[bHi - 1]) {
                --aHi;
                --bHi;
            }
            if (aLo == aHi) {
                for (std::int32_t j = bLo; j < bHi; ++j)
                    m_inserted[m_bPos ? std::size_t(m_bPos[j]) : m_base + std::size_t(j)] = true;
                return;
            }
            if (bLo == bHi) {
                for (std::int32_t i = aLo; i < aHi; ++i)
                    m_removed[m_aPos ? std::size_t(m_aPos[i]) : m_base + std::size_t(i)] = true;
                return;
            }
            const Snake s = middleSnake(aLo, aHi, bLo, bHi);
            // The smaller half recurses, the larger one loops, so the depth
            // of the call stack stays logarithmic.
            const std::int64_t left = std::int64_t(s.x0 - aLo) + (s.y0 - bLo);
            const std::int64_t right = std::int64_t(aHi - s.x1) + (bHi - s.y1);
            if (left <= right) {
                solve(aLo, s.x0, bLo, s.y0);
                aLo = s.x1;
                bLo = s.y1;
            } else {
                solve(s.x1, aHi, s.y1, bHi);
                aHi = s.x0;
                bHi = s.y0;
            }
        }
    }

private:
    struct Snake
    {
        std::int32_t x0, y0, x1, y1; // a run of equal elements from (x0, y0) to (x1, y1)
    };

    // The middle snake of a shortest path through the sub-grid; both sides
    // are non-empty and differ at their first and at their last element.
    Snake middleSnake(std::int32_t aLo, std::int32_t aHi, std::int32_t bLo, std::int32_t bHi)
    {
        const std::int32_t n = aHi - aLo;
        const std::int32_t m = bHi - bLo;
        const std::int32_t delta = n - m;
        const bool odd = (delta & 1) != 0;
        // Index of diagonal k (from -m to n) in the arrays, with one free slot on either side.
        const std::int32_t off = m + 1;
        std::int32_t* vf = m_forward;
        std::int32_t* vb = m_backward;
        std::fill(vf, vf + n + m + 3, unreachable);
        std::fill(vb, vb + n + m + 3, unreachable);
        const std::int32_t* a = m_a + aLo;
        const std::int32_t* b = m_b + bLo;

        // Sub-grid coordinates from here on; vf holds x values, vb holds x values of
        // the backward paths that start at (n, m).
        vf[off + 0] = 0;
        vb[off + delta] = n;
        std::int32_t fLo = 0, fHi = 0; // diagonal ranges already computed
        std::int32_t bkLo = delta, bkHi = delta;
        for (std::int32_t d = 1;; ++d) {
            // Forward paths with d edits.
            const std::int32_t kfLo = std::max(-d, -m);
            const std::int32_t kfHi = std::min(d, n);
            for (std::int32_t k = kfLo + ((kfLo + d) & 1); k <= kfHi; k += 2) {
                std::int32_t x = unreachable;
                const std::int32_t fromDown = (k + 1 <= fHi) ? vf[off + k + 1] : unreachable; // moving down from k+1
                if (fromDown != unreachable && fromDown - (k + 1) < m)
                    x = fromDown;
                const std::int32_t fromRight = (k - 1 >= fLo) ? vf[off + k - 1] : unreachable; // moving right from k-1
                if (fromRight != unreachable && fromRight < n)
                    x = std::max(x, fromRight + 1);
                if (x == unreachable) {
                    vf[off + k] = unreachable;
                    continue;
                }
                const std::int32_t x0 = x;
                std::int32_t y = x - k;
                while (x < n && y < m && a[x] == b[y]) {
                    ++x;
                    ++y;
                }
                vf[off + k] = x;
                if (odd && k >= bkLo && k <= bkHi && vb[off + k] != unreachable && x >= vb[off + k])
                    return {aLo + x0, bLo + x0 - k, aLo + x, bLo + y};
            }
            fLo = kfLo;
            fHi = kfHi;

            // Backward paths with d edits.
            const std::int32_t kbLo = std::max(delta - d, -m);
            const std::int32_t kbHi = std::min(delta + d, n);
            for (std::int32_t k = kbLo + ((kbLo - delta + d) & 1); k <= kbHi; k += 2) {
                std::int32_t x = unreachable;
                const std::int32_t fromLeft = (k + 1 <= bkHi) ? vb[off + k + 1] : unreachable; // moving left from k+1
                if (fromLeft != unreachable && fromLeft > 0)
                    x = fromLeft - 1;
                const std::int32_t fromUp = (k - 1 >= bkLo) ? vb[off + k - 1] : unreachable; // moving up from k-1
                if (fromUp != unreachable && fromUp - (k - 1) > 0)
                    x = (x == unreachable) ? fromUp : std::min(x, fromUp);
                if (x == unreachable) {
                    vb[off + k] = unreachable;
                    continue;
                }
                const std::int32_t x1 = x;
                std::int32_t y = x - k;
                while (x > 0 && y > 0 && a[x - 1] == b[y - 1]) {
                    --x;
                    --y;
                }
                vb[off + k] = x;
                if (!odd && k >= fLo && k <= fHi && vf[off + k] != unreachable && vf[off + k] >= x)
                    return {aLo + x, bLo + y, aLo + x1, bLo + x1 - k};
            }
            bkLo = kbLo;
            bkHi = kbHi;
        }
    }

    const std::int32_t* m_a;
    const std::int32_t* m_b;
    const std::int32_t* m_aPos;
    const std::int32_t* m_bPos;
    std::size_t m_base;
    std::vector<bool>& m_removed;
    std::vector<bool>& m_inserted;
    std::int32_t* m_forward = nullptr;
    std::int32_t* m_backward = nullptr;
};

} // namespace

EditScript::Script EditScript::shortest(const std::vector<std::int32_t>& oldSymbols,
                                        const std::vector<std::int32_t>& newSymbols)
{
    Script script;
    script.removed.assign(oldSymbols.size(), false);
    script.inserted.assign(newSymbols.size(), false);

    // The common start and end need no search (most compared lines differ
    // in a few places only).
    std::size_t lo = 0;
    std::size_t oldHi = oldSymbols.size();
    std::size_t newHi = newSymbols.size();
    while (lo < oldHi && lo < newHi && oldSymbols[lo] == newSymbols[lo])
        ++lo;
    while (oldHi > lo && newHi > lo && oldSymbols[oldHi - 1] == newSymbols[newHi - 1]) {
        --oldHi;
        --newHi;
    }
    if (lo == oldHi || lo == newHi) {
        std::fill(script.removed.begin() + std::ptrdiff_t(lo), script.removed.begin() + std::ptrdiff_t(oldHi), true);
        std::fill(script.inserted.begin() + std::ptrdiff_t(lo), script.inserted.begin() + std::ptrdiff_t(newHi), true);
        return script;
    }

    // Short middles (the characters of two lines) are searched as they are.
    const std::size_t span = (oldHi - lo) + (newHi - lo);
    if (span <= smallSearch) {
        Search search(oldSymbols.data() + lo, nullptr, oldHi - lo, newSymbols.data() + lo, nullptr, newHi - lo, lo,
                      script.removed, script.inserted);
        search.solve(0, std::int32_t(oldHi - lo), 0, std::int32_t(newHi - lo));
        return script;
    }

    // Which symbols occur on both sides. Symbols are dense in practice; a
    // sparse set is renumbered first so the table stays small.
    std::int32_t top = 0;
    for (std::size_t i = lo; i < oldHi; ++i)
        top = std::max(top, oldSymbols[i]);
    for (std::size_t j = lo; j < newHi; ++j)
        top = std::max(top, newSymbols[j]);
    std::vector<std::int32_t> oldDense, newDense;
    const std::vector<std::int32_t>* oldUsed = &oldSymbols;
    const std::vector<std::int32_t>* newUsed = &newSymbols;
    if (std::size_t(top) > 4 * span + 4096) {
        std::unordered_map<std::int32_t, std::int32_t> numbers;
        numbers.reserve(span);
        const auto dense = [&](std::int32_t s) {
            return numbers.try_emplace(s, std::int32_t(numbers.size())).first->second;
        };
        oldDense.assign(oldSymbols.size(), 0);
        newDense.assign(newSymbols.size(), 0);
        for (std::size_t i = lo; i < oldHi; ++i)
            oldDense[i] = dense(oldSymbols[i]);
        for (std::size_t j = lo; j < newHi; ++j)
            newDense[j] = dense(newSymbols[j]);
        top = std::int32_t(numbers.size());
        oldUsed = &oldDense;
        newUsed = &newDense;
    }
    const std::vector<std::int32_t>& oldS = *oldUsed;
    const std::vector<std::int32_t>& newS = *newUsed;
    std::vector<std::uint8_t> seen(std::size_t(top) + 1, 0);
    for (std::size_t i = lo; i < oldHi; ++i)
        seen[oldS[i]] |= 1;
    for (std::size_t j = lo; j < newHi; ++j)
        seen[newS[j]] |= 2;

    // The sequences of shared symbols, with their positions in the originals.
    std::vector<std::int32_t> a, b, aPos, bPos;
    a.reserve(oldHi - lo);
    aPos.reserve(oldHi - lo);
    for (std::size_t i = lo; i < oldHi; ++i) {
        if (seen[oldS[i]] == 3) {
            a.push_back(oldS[i]);
            aPos.push_back(std::int32_t(i));
        } else {
            script.removed[i] = true;
        }
    }
    b.reserve(newHi - lo);
    bPos.reserve(newHi - lo);
    for (std::size_t j = lo; j < newHi; ++j) {
        if (seen[newS[j]] == 3) {
            b.push_back(newS[j]);
            bPos.push_back(std::int32_t(j));
        } else {
            script.inserted[j] = true;
        }
    }
    if (a.empty() || b.empty()) {
        for (const std::int32_t i : aPos)
            script.removed[std::size_t(i)] = true;
        for (const std::int32_t j : bPos)
            script.inserted[std::size_t(j)] = true;
        return script;
    }

    Search search(a.data(), aPos.data(), a.size(), b.data(), bPos.data(), b.size(), 0, script.removed, script.inserted);
    search.solve(0, std::int32_t(a.size()), 0, std::int32_t(b.size()));
    return script;
}
