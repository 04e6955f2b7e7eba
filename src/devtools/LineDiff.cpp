// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/LineDiff.h"

#include <algorithm>
#include <vector>

#include <QHash>

#include "base/L10n.h"

namespace {

QString keyOf(const QString& line, bool ignoreCase, bool ignoreSpace)
{
    QString key = line;
    if (ignoreSpace) {
        QStringList pieces;
        QString piece;
        for (QChar c : line) {
            if (c.isSpace()) {
                if (!piece.isEmpty())
                    pieces.append(piece);
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (!piece.isEmpty())
            pieces.append(piece);
        key = pieces.join(u' ');
    }
    if (ignoreCase)
        key = key.toLower();
    return key;
}

// The shortest edit between two sequences of line numbers (interned keys),
// marking the lines of each side that are not part of the common subsequence.
// Both ends are trimmed of common lines before every split, so a box that
// gives up keeps its common beginning and end.
class Myers
{
public:
    Myers(const std::vector<int>& a, const std::vector<int>& b, std::vector<char>& delA, std::vector<char>& addB)
        : m_a(a), m_b(b), m_delA(delA), m_addB(addB)
    {
    }

    void run() { compare(0, int(m_a.size()), 0, int(m_b.size())); }

    // Texts whose lines are common but in a very different order make the
    // exact search cost up to lines x differences. Past this many steps the
    // boxes still open are aligned on the lines that occur once in each side
    // instead: the rows stay correct (they rebuild both texts), only no
    // longer certainly minimal, and the comparison stays fast enough to run
    // on every edit.
    static constexpr qint64 kStepBudget = 8'000'000;

private:
    const std::vector<int>& m_a;
    const std::vector<int>& m_b;
    std::vector<char>& m_delA;
    std::vector<char>& m_addB;
    mutable qint64 m_steps = 0;

    void compare(int x0, int x1, int y0, int y1)
    {
        while (x0 < x1 && y0 < y1 && m_a[x0] == m_b[y0]) {
            ++x0;
            ++y0;
        }
        while (x1 > x0 && y1 > y0 && m_a[x1 - 1] == m_b[y1 - 1]) {
            --x1;
            --y1;
        }
        if (x0 == x1) {
            std::fill(m_addB.begin() + y0, m_addB.begin() + y1, 1);
            return;
        }
        if (y0 == y1) {
            std::fill(m_delA.begin() + x0, m_delA.begin() + x1, 1);
            return;
        }
        int sx = 0;
        int sy = 0;
        if (m_steps > kStepBudget) {
            approximate(x0, x1, y0, y1);
            return;
        }
        const bool found = split(x0, x1, y0, y1, sx, sy);
        if (!found && m_steps > kStepBudget) {
            approximate(x0, x1, y0, y1);
            return;
        }
        if (!found || (sx == 0 && sy == 0) || (sx == x1 - x0 && sy == y1 - y0)) {
            std::fill(m_delA.begin() + x0, m_delA.begin() + x1, 1);
            std::fill(m_addB.begin() + y0, m_addB.begin() + y1, 1);
            return;
        }
        compare(x0, x0 + sx, y0, y0 + sy);
        compare(x0 + sx, x1, y0 + sy, y1);
    }

    struct Box
    {
        int x0, x1, y0, y1;
    };

    // Aligns a box on the lines that occur exactly once in each of its two
    // sides, keeping the longest run of them that is in the same order on
    // both sides, and goes on the same way between those anchors. Only the
    // marks are written, so the boxes may be handled in any order.
    void approximate(int bx0, int bx1, int by0, int by1)
    {
        std::vector<Box> work{{bx0, bx1, by0, by1}};
        while (!work.empty()) {
            Box b = work.back();
            work.pop_back();
            while (b.x0 < b.x1 && b.y0 < b.y1 && m_a[size_t(b.x0)] == m_b[size_t(b.y0)]) {
                ++b.x0;
                ++b.y0;
            }
            while (b.x1 > b.x0 && b.y1 > b.y0 && m_a[size_t(b.x1 - 1)] == m_b[size_t(b.y1 - 1)]) {
                --b.x1;
                --b.y1;
            }
            if (b.x0 == b.x1 || b.y0 == b.y1) {
                std::fill(m_delA.begin() + b.x0, m_delA.begin() + b.x1, 1);
                std::fill(m_addB.begin() + b.y0, m_addB.begin() + b.y1, 1);
                continue;
            }
            // key -> (count in a, position in a, count in b, position in b)
            struct Seen { int ca = 0, pa = 0, cb = 0, pb = 0; };
            QHash<int, Seen> seen;
            for (int i = b.x0; i < b.x1; ++i) {
                Seen& s = seen[m_a[size_t(i)]];
                ++s.ca;
                s.pa = i;
            }
            for (int j = b.y0; j < b.y1; ++j) {
                auto it = seen.find(m_b[size_t(j)]);
                if (it == seen.end())
                    continue;
                ++it->cb;
                it->pb = j;
            }
            std::vector<std::pair<int, int>> unique; // (position in a, position in b)
            for (int i = b.x0; i < b.x1; ++i) {
                const Seen& s = seen[m_a[size_t(i)]];
                if (s.ca == 1 && s.cb == 1)
                    unique.emplace_back(i, s.pb);
            }
            if (unique.empty()) {
                std::fill(m_delA.begin() + b.x0, m_delA.begin() + b.x1, 1);
                std::fill(m_addB.begin() + b.y0, m_addB.begin() + b.y1, 1);
                continue;
            }
            // Longest increasing run of b positions (patience sorting).
            std::vector<int> tails;       // index into unique of the smallest tail per length
            std::vector<int> previous(unique.size(), -1);
            for (int k = 0; k < int(unique.size()); ++k) {
                const int pb = unique[size_t(k)].second;
                auto pos = std::lower_bound(tails.begin(), tails.end(), pb,
                                            [&](int idx, int v) { return unique[size_t(idx)].second < v; });
                if (pos != tails.begin())
                    previous[size_t(k)] = *(pos - 1);
                if (pos == tails.end())
                    tails.push_back(k);
                else
                    *pos = k;
            }
            std::vector<std::pair<int, int>> anchors;
            for (int k = tails.back(); k >= 0; k = previous[size_t(k)])
                anchors.push_back(unique[size_t(k)]);
            std::reverse(anchors.begin(), anchors.end());
            int px = b.x0;
            int py = b.y0;
            for (const auto& [ax, ay] : anchors) {
                work.push_back({px, ax, py, ay});
                px = ax + 1;
                py = ay + 1;
            }
            work.push_back({px, b.x1, py, b.y1});
        }
    }

    // The middle snake: walks forward from the start and backward from the end
    // until the two paths overlap; (sx, sy) is where they meet, relative to
    // (x0, y0). Always strictly inside the box, so the recursion shrinks.
    bool split(int x0, int x1, int y0, int y1, int& sx, int& sy) const
    {
        const int n = x1 - x0;
        const int m = y1 - y0;
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD;
        const int length = 2 * maxD + 2;
        std::vector<int> v1(size_t(length), -1);
        std::vector<int> v2(size_t(length), -1);
        v1[size_t(offset + 1)] = 0;
        v2[size_t(offset + 1)] = 0;
        const int delta = n - m;
        const bool front = (delta % 2) != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (int d = 0; d < maxD; ++d) {
            m_steps += 2 * d + 2;
            if (m_steps > kStepBudget)
                return false;
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const int k1o = offset + k1;
                int x = (k1 == -d || (k1 != d && v1[size_t(k1o - 1)] < v1[size_t(k1o + 1)])) ? v1[size_t(k1o + 1)]
                                                                                           : v1[size_t(k1o - 1)] + 1;
                int y = x - k1;
                while (x < n && y < m && m_a[size_t(x0 + x)] == m_b[size_t(y0 + y)]) {
                    ++x;
                    ++y;
                }
                v1[size_t(k1o)] = x;
                if (x > n) {
                    k1end += 2;
                } else if (y > m) {
                    k1start += 2;
                } else if (front) {
                    const int k2o = offset + delta - k1;
                    if (k2o >= 0 && k2o < length && v2[size_t(k2o)] != -1) {
                        const int x2 = n - v2[size_t(k2o)];
                        if (x >= x2) {
                            sx = x;
                            sy = y;
                            return true;
                        }
                    }
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const int k2o = offset + k2;
                int x = (k2 == -d || (k2 != d && v2[size_t(k2o - 1)] < v2[size_t(k2o + 1)])) ? v2[size_t(k2o + 1)]
                                                                                           : v2[size_t(k2o - 1)] + 1;
                int y = x - k2;
                while (x < n && y < m && m_a[size_t(x0 + n - x - 1)] == m_b[size_t(y0 + m - y - 1)]) {
                    ++x;
                    ++y;
                }
                v2[size_t(k2o)] = x;
                if (x > n) {
                    k2end += 2;
                } else if (y > m) {
                    k2start += 2;
                } else if (!front) {
                    const int k1o = offset + delta - k2;
                    if (k1o >= 0 && k1o < length && v1[size_t(k1o)] != -1) {
                        const int fx = v1[size_t(k1o)];
                        const int fy = offset + fx - k1o;
                        if (fx >= n - x) {
                            sx = fx;
                            sy = fy;
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }
};

// Marks what differs between a removed and an added line: the part between
// their common beginning and common end, never cutting a surrogate pair.
void markPair(LineDiffRow& del, LineDiffRow& add)
{
    const QString& a = del.text;
    const QString& b = add.text;
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype prefix = 0;
    while (prefix < limit && a.at(prefix) == b.at(prefix))
        ++prefix;
    if (prefix > 0 && prefix < limit && a.at(prefix - 1).isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    while (suffix < limit - prefix && a.at(a.size() - 1 - suffix) == b.at(b.size() - 1 - suffix))
        ++suffix;
    if (suffix > 0 && suffix < limit - prefix && a.at(a.size() - suffix).isLowSurrogate())
        --suffix;
    if (a.size() - prefix - suffix > 0)
        del.marks = {TextRange{prefix, a.size() - prefix - suffix}};
    if (b.size() - prefix - suffix > 0)
        add.marks = {TextRange{prefix, b.size() - prefix - suffix}};
}

void markInlineChanges(QList<LineDiffRow>& rows)
{
    qsizetype i = 0;
    while (i < rows.size()) {
        if (rows.at(i).kind != LineDiffRow::Kind::del) {
            ++i;
            continue;
        }
        const qsizetype delStart = i;
        while (i < rows.size() && rows.at(i).kind == LineDiffRow::Kind::del)
            ++i;
        const qsizetype addStart = i;
        while (i < rows.size() && rows.at(i).kind == LineDiffRow::Kind::add)
            ++i;
        const qsizetype pairs = std::min(addStart - delStart, i - addStart);
        for (qsizetype k = 0; k < pairs; ++k)
            markPair(rows[delStart + k], rows[addStart + k]);
    }
}

QList<LineDiffRow> fold(const QList<LineDiffRow>& rows, int context)
{
    const qsizetype n = rows.size();
    std::vector<char> keep(size_t(n), 0);
    qsizetype i = 0;
    while (i < n) {
        if (rows.at(i).kind != LineDiffRow::Kind::same) {
            keep[size_t(i)] = 1;
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && rows.at(i).kind == LineDiffRow::Kind::same)
            ++i;
        if (start > 0) { // follows a change
            for (qsizetype k = start; k < std::min(i, start + context); ++k)
                keep[size_t(k)] = 1;
        }
        if (i < n) { // precedes a change
            for (qsizetype k = std::max(start, i - context); k < i; ++k)
                keep[size_t(k)] = 1;
        }
    }

    QList<LineDiffRow> out;
    int oldBefore = 0; // old lines before the current row
    int newBefore = 0;
    i = 0;
    while (i < n) {
        if (!keep[size_t(i)]) {
            if (rows.at(i).oldLine)
                ++oldBefore;
            if (rows.at(i).newLine)
                ++newBefore;
            ++i;
            continue;
        }
        const qsizetype start = i;
        int oldCount = 0;
        int newCount = 0;
        while (i < n && keep[size_t(i)]) {
            if (rows.at(i).oldLine)
                ++oldCount;
            if (rows.at(i).newLine)
                ++newCount;
            ++i;
        }
        LineDiffRow hunk;
        hunk.kind = LineDiffRow::Kind::hunk;
        hunk.text = QStringLiteral("@@ -%1,%2 +%3,%4 @@")
                        .arg(oldCount ? oldBefore + 1 : oldBefore)
                        .arg(oldCount)
                        .arg(newCount ? newBefore + 1 : newBefore)
                        .arg(newCount);
        out.append(hunk);
        for (qsizetype k = start; k < i; ++k)
            out.append(rows.at(k));
        oldBefore += oldCount;
        newBefore += newCount;
    }
    return out;
}

} // namespace

QStringList LineDiff::lines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(u'\n');
}

QString LineDiff::tooLargeText()
{
    return tr_("Los textos son demasiado grandes para compararlos aquí (máximo 20000 líneas cada uno).");
}

LineDiffResult LineDiff::compare(const QString& oldText, const QString& newText, bool ignoreCase, bool ignoreSpace,
                                 std::optional<int> context)
{
    LineDiffResult result;
    const QStringList a = lines(oldText);
    const QStringList b = lines(newText);
    if (a.size() > kMaxLines || b.size() > kMaxLines) {
        LineDiffRow info;
        info.kind = LineDiffRow::Kind::info;
        info.text = tooLargeText();
        result.rows.append(info);
        return result;
    }

    // Intern the keys: equal keys, equal numbers.
    QHash<QString, int> ids;
    auto intern = [&](const QStringList& lines, std::vector<int>& out) {
        out.reserve(size_t(lines.size()));
        for (const QString& line : lines) {
            const QString key = keyOf(line, ignoreCase, ignoreSpace);
            auto it = ids.constFind(key);
            if (it == ids.constEnd())
                it = ids.insert(key, int(ids.size()));
            out.push_back(*it);
        }
    };
    std::vector<int> ka;
    std::vector<int> kb;
    intern(a, ka);
    intern(b, kb);

    // Lines whose key the other text lacks can never be common: mark them at
    // once and run the difference on the rest.
    std::vector<char> inA(size_t(ids.size()), 0);
    std::vector<char> inB(size_t(ids.size()), 0);
    for (int k : ka)
        inA[size_t(k)] = 1;
    for (int k : kb)
        inB[size_t(k)] = 1;
    std::vector<char> delA(ka.size(), 0);
    std::vector<char> addB(kb.size(), 0);
    std::vector<int> subA, subB, mapA, mapB;
    for (size_t i = 0; i < ka.size(); ++i) {
        if (inB[size_t(ka[i])]) {
            subA.push_back(ka[i]);
            mapA.push_back(int(i));
        } else {
            delA[i] = 1;
        }
    }
    for (size_t j = 0; j < kb.size(); ++j) {
        if (inA[size_t(kb[j])]) {
            subB.push_back(kb[j]);
            mapB.push_back(int(j));
        } else {
            addB[j] = 1;
        }
    }
    std::vector<char> subDel(subA.size(), 0);
    std::vector<char> subAdd(subB.size(), 0);
    Myers(subA, subB, subDel, subAdd).run();
    for (size_t i = 0; i < subDel.size(); ++i) {
        if (subDel[i])
            delA[size_t(mapA[i])] = 1;
    }
    for (size_t j = 0; j < subAdd.size(); ++j) {
        if (subAdd[j])
            addB[size_t(mapB[j])] = 1;
    }

    QList<LineDiffRow> rows;
    rows.reserve(a.size() + b.size());
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() || j < b.size()) {
        LineDiffRow row;
        if (i < a.size() && delA[size_t(i)]) {
            row.kind = LineDiffRow::Kind::del;
            row.oldLine = int(i + 1);
            row.text = a.at(i);
            ++i;
            ++result.removed;
        } else if (j < b.size() && addB[size_t(j)]) {
            row.kind = LineDiffRow::Kind::add;
            row.newLine = int(j + 1);
            row.text = b.at(j);
            ++j;
            ++result.added;
        } else if (i < a.size() && j < b.size()) {
            row.kind = LineDiffRow::Kind::same;
            row.oldLine = int(i + 1);
            row.newLine = int(j + 1);
            row.text = a.at(i);
            ++i;
            ++j;
            ++result.unchanged;
        } else {
            break; // cannot happen: both sides have the same unmarked lines
        }
        rows.append(row);
    }
    markInlineChanges(rows);
    if (context)
        rows = fold(rows, std::max(0, *context));
    for (qsizetype k = 0; k < rows.size(); ++k)
        rows[k].id = int(k);
    result.rows = rows;
    return result;
}
