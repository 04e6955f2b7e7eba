// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/DiffEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <QHash>
#include <QStringView>
#include <QTextBoundaryFinder>

#include "base/L10n.h"
#include "workspace/EditScript.h"

// Builds the lists of DiffRow that a comparison shows, from two texts or from git's unified diff
// output. compare() turns both texts into lines, the lines into matching keys and the keys into
// integer symbols, asks EditScript::shortest which symbols to remove and insert, and walks that
// script to make the rows. parseUnified() instead reads the rows and their line numbers out of the
// diff text. Both finish in markInlineChanges(), which pairs deleted with added lines and lets
// charMarks() repeat the symbol and script steps on characters. Results are returned by value; the
// buffers reused between calls are per thread.
size_t qHash(DiffRow::Kind kind, size_t seed)
{
    return ::qHash(static_cast<int>(kind), seed);
}

namespace {

// Number of lines of a text as compare() splits it, counted without splitting:
// every "\r\n" holds exactly one "\n".
qsizetype lineCount(const QString& text)
{
    // An empty text has 0 lines, while "a\n" has 2, the second one empty. This has to agree with
    // splitLines(), because compare() applies its size limit to this count.
    return text.isEmpty() ? 0 : text.count(u'\n') + 1;
}

// Splits at "\n" after turning "\r\n" into "\n", so texts that differ just in these line endings
// compare equal. A lone "\r" is no line end and stays in its line. An empty text gives no lines
// rather than one empty line, so comparing it with "a" yields one added row and no deleted one.
QStringList splitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Without a "\r\n" the text is split directly, which saves the modified copy made below.
    if (!text.contains(u'\r') || !text.contains(QStringLiteral("\r\n")))
        return text.split(u'\n');
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return normal.split(u'\n');
}

// The matching key of a line: spaces and tabs collapsed when asked, then
// lower-cased when asked.
QString lineKey(const QString& line, bool ignoreCase, bool ignoreSpace)
{
    QString key;
    if (ignoreSpace) {
        key.reserve(line.size());
        qsizetype i = 0;
        const qsizetype n = line.size();
        while (i < n) {
            while (i < n && (line[i] == u' ' || line[i] == u'\t'))
                ++i;
            if (i == n)
                break;
            // The separator is written just before a further word, so leading and trailing blanks
            // leave no trace: "  a \t b " becomes "a b", and a line of blanks gets the same key as
            // an empty line.
            if (!key.isEmpty())
                key += u' ';
            const qsizetype start = i;
            while (i < n && line[i] != u' ' && line[i] != u'\t')
                ++i;
            key += QStringView(line).sliced(start, i - start);
        }
    } else {
        key = line;
    }
    return ignoreCase ? key.toLower() : key;
}

// Numbers lines by their text: equal keys get equal symbols. An open
// addressing table over views of the keys (which outlive it), with a cheap
// word-at-a-time hash; Qt's seeded string hash costs more than the rest of
// a comparison of two 20,000-line texts.
class LineTable
{
public:
    // The size is a power of two so that a mask can replace the modulo, and at least twice
    // `expected` so that the table stays at most half full: 100 expected keys give 256 slots. The
    // table never grows, so `expected` must cover all keys that will be passed in.
    explicit LineTable(qsizetype expected)
    {
        std::size_t size = 64;
        while (size < std::size_t(expected) * 2)
            size *= 2;
        m_slots.assign(size, -1);
        m_keys.reserve(std::size_t(expected));
        m_hashes.reserve(std::size_t(expected));
    }

    // Looks the key up by linear probing and, when it is new, gives it the next number, counting
    // from 0 in order of first appearance. The probe loop has no other end than a match or a free
    // slot (-1), so it relies on the spare slots the constructor provides.
    std::int32_t symbol(QStringView key)
    {
        const std::uint64_t h = hash(key);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = std::size_t(h) & mask;; at = (at + 1) & mask) {
            const std::int32_t s = m_slots[at];
            if (s < 0) {
                m_slots[at] = std::int32_t(m_keys.size());
                m_keys.push_back(key);
                m_hashes.push_back(h);
                return m_slots[at];
            }
            // The stored hash is compared first to skip most text comparisons; the text decides,
            // so two keys with colliding hashes still get different symbols.
            if (m_hashes[std::size_t(s)] == h && m_keys[std::size_t(s)] == key)
                return s;
        }
    }

private:
    static std::uint64_t hash(QStringView key)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
        std::size_t left = std::size_t(key.size()) * sizeof(QChar);
        // The length goes into the start value because the last partial word is padded with zeros
        // below; otherwise a key and the same key followed by a null character could hash alike.
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ left;
        while (left >= 8) {
            std::uint64_t w;
            // memcpy reads the word without requiring the characters to be aligned to 8 bytes.
            std::memcpy(&w, bytes, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
            bytes += 8;
            left -= 8;
        }
        std::uint64_t w = 0;
        std::memcpy(&w, bytes, left);
        h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 29;
        return h;
    }

    std::vector<std::int32_t> m_slots;
    std::vector<QStringView> m_keys;
    std::vector<std::uint64_t> m_hashes;
};

// Both sides of a comparison must go through the same table, since symbols from two tables could
// not be compared with each other. The table keeps views into `keys`, so the list has to stay
// alive and unchanged while the table is in use.
std::vector<std::int32_t> lineSymbols(const QStringList& keys, LineTable& table)
{
    std::vector<std::int32_t> symbols;
    symbols.reserve(std::size_t(keys.size()));
    for (const QString& key : keys)
        symbols.push_back(table.symbol(key));
    return symbols;
}

QStringList lineKeys(const QStringList& lines, bool ignoreCase, bool ignoreSpace)
{
    // With nothing to ignore, the lines are their own keys; the returned list shares its data with
    // `lines` instead of copying each string.
    if (!ignoreCase && !ignoreSpace)
        return lines;
    QStringList keys;
    keys.reserve(lines.size());
    for (const QString& line : lines)
        keys.append(lineKey(line, ignoreCase, ignoreSpace));
    return keys;
}

// One symbol per grapheme cluster: a cluster of one code unit is that unit,
// longer clusters get numbers from 65536 on. Stops (and returns false) once
// the line has more than `limit` clusters.
bool clusterSymbols(const QString& line, qsizetype limit, QHash<QString, std::int32_t>& table,
                    std::vector<std::int32_t>& out)
{
    out.clear();
    const QChar* d = line.constData();
    const qsizetype n = line.size();
    // Below U+0300 (where combining marks begin) every code unit is a
    // cluster of its own, except CR followed by LF: the common case needs
    // no boundary finder.
    bool plain = true;
    for (qsizetype i = 0; i < n && plain; ++i)
        plain = d[i].unicode() < 0x300 && !(d[i] == u'\r' && i + 1 < n && d[i + 1] == u'\n');
    if (plain) {
        if (n > limit)
            return false;
        out.reserve(std::size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            out.push_back(d[i].unicode());
        return true;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = finder.toNextBoundary();
        // When the finder reports no further boundary, the rest of the line becomes one cluster,
        // so each round moves forward and the loop ends.
        if (end < 0 || end <= start)
            end = n;
        // Checked before a cluster is added, so a line of exactly `limit` clusters still passes.
        if (qsizetype(out.size()) >= limit)
            return false;
        if (end - start == 1) {
            out.push_back(d[start].unicode());
        } else {
            const QString cluster = line.sliced(start, end - start);
            auto it = table.constFind(cluster);
            // Numbers from 65536 on cannot collide with a single code unit, which is at most
            // 65535. The table is shared by the two lines of a pair, so the same cluster gets the
            // same number in both.
            if (it == table.constEnd())
                it = table.insert(cluster, std::int32_t(65536 + table.size()));
            out.push_back(it.value());
        }
        start = end;
    }
    return true;
}

// Joins neighbouring set flags into half-open ranges: flags 0,1,1,0,1 give {1,3} and {4,5}. For
// charMarks() the positions count grapheme clusters, not QString code units, so they differ from
// string indexes once a longer cluster comes before them.
DiffEngine::Marks rangesOf(const std::vector<bool>& flags)
{
    DiffEngine::Marks ranges;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (!flags[i])
            continue;
        const int p = int(i);
        if (!ranges.isEmpty() && ranges.last().upper == p)
            ranges.last().upper = p + 1;
        else
            ranges.append({p, p + 1});
    }
    return ranges;
}

// Reads "-3,2" or "+0" as git writes a hunk range: the start after the sign
// character, before any comma; 1 when it does not read as a decimal integer.
int hunkStart(QStringView piece)
{
    // For "-3,2" the sign and the part from the comma on are cut away, leaving "3". The min()
    // keeps an empty piece from being sliced past its end.
    QStringView number = piece.sliced(std::min<qsizetype>(1, piece.size()));
    const qsizetype comma = number.indexOf(u',');
    if (comma >= 0)
        number = number.first(comma);
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    if (!ok)
        return 1;
    // toInt() also accepts blanks around the digits; git never writes them,
    // and a piece made of them is not a number.
    for (const QChar c : number)
        if (!(c.isDigit() && c.unicode() < 0x80) && c != u'-' && c != u'+')
            return 1;
    return value;
}

// The callers pass the current size of their list as `id`, so ids equal row positions.
DiffRow makeRow(qsizetype id, DiffRow::Kind kind, std::optional<int> oldLine, std::optional<int> newLine, QString text)
{
    DiffRow row;
    row.id = int(id);
    row.kind = kind;
    row.oldLine = oldLine;
    row.newLine = newLine;
    row.text = std::move(text);
    return row;
}

} // namespace

DiffEngine::Result DiffEngine::compare(const QString& oldText, const QString& newText, bool ignoreCase,
                                       bool ignoreSpace, std::optional<int> context)
{
    Result result;
    // Tested before any splitting or matching, so an oversized text costs just a count of its
    // newlines. The caller then gets a single info row, and the counts keep their initial values.
    if (lineCount(oldText) > maxLines || lineCount(newText) > maxLines) {
        result.rows.append(makeRow(
            0, DiffRow::Kind::info, std::nullopt, std::nullopt,
            tr_("Los textos son demasiado grandes para compararlos aquí (máximo %1 líneas cada uno).").arg(maxLines)));
        return result;
    }

    const QStringList oldLines = splitLines(oldText);
    const QStringList newLines = splitLines(newText);
    const QStringList oldKeys = lineKeys(oldLines, ignoreCase, ignoreSpace);
    const QStringList newKeys = lineKeys(newLines, ignoreCase, ignoreSpace);
    // Sized for the case that every line of both texts is different, which the fixed-size table
    // needs.
    LineTable table(oldKeys.size() + newKeys.size());
    const std::vector<std::int32_t> a = lineSymbols(oldKeys, table);
    const std::vector<std::int32_t> b = lineSymbols(newKeys, table);
    const EditScript::Script script = EditScript::shortest(a, b);

    const qsizetype n = oldLines.size();
    const qsizetype m = newLines.size();
    QList<DiffRow>& rows = result.rows;
    rows.reserve(n + m);
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        // All removals at this position are written before any insertion. An insertion moves only
        // `j`, so a changed block always reads as deleted rows followed by added rows, the order
        // markInlineChanges() pairs by.
        while (i < n && script.removed[std::size_t(i)]) {
            rows.append(makeRow(rows.size(), DiffRow::Kind::del, int(i + 1), std::nullopt, oldLines[i]));
            ++result.removed;
            ++i;
        }
        if (i >= n && j >= m)
            break;
        if (j < m && script.inserted[std::size_t(j)]) {
            rows.append(makeRow(rows.size(), DiffRow::Kind::add, std::nullopt, int(j + 1), newLines[j]));
            ++result.added;
            ++j;
            continue;
        }
        // The text comes from the new side. When case or spacing is ignored the two lines may
        // differ: old "Foo" matched with new "foo" is shown as "foo".
        rows.append(makeRow(rows.size(), DiffRow::Kind::same, i < n ? std::optional<int>(int(i + 1)) : std::nullopt,
                            j < m ? std::optional<int>(int(j + 1)) : std::nullopt, j < m ? newLines[j] : oldLines[i]));
        ++result.unchanged;
        ++i;
        ++j;
    }

    markInlineChanges(rows);
    // Folding changes just the rows; the added, removed and unchanged counts still describe the
    // whole texts.
    if (context)
        rows = fold(rows, *context);
    return result;
}

// Replaces each run of `same` rows far from a change with one hunk row that gives its length. With
// 10 rows, a change at position 5 and a context of 2, positions 3 to 7 stay, between a row for 3
// equal lines and one for 2. Rows without any change fold into a single hunk row, and a negative
// context counts as 0.
QList<DiffRow> DiffEngine::fold(const QList<DiffRow>& rows, int context)
{
    const qsizetype n = rows.size();
    const qint64 reach = std::max(0, context);
    // A `same` row is kept when some other row lies within `reach` positions
    // before or after it.
    std::vector<bool> kept(std::size_t(n), false);
    // Stands for "no change seen yet". Half of the minimum is still far beyond any reach, but
    // leaves room for the subtraction below without overflow.
    qint64 lastChange = std::numeric_limits<qint64>::min() / 2;
    for (qsizetype p = 0; p < n; ++p) {
        if (rows[p].kind != DiffRow::Kind::same)
            lastChange = p;
        kept[std::size_t(p)] = p - lastChange <= reach;
    }
    qint64 nextChange = std::numeric_limits<qint64>::max() / 2;
    for (qsizetype p = n - 1; p >= 0; --p) {
        if (rows[p].kind != DiffRow::Kind::same)
            nextChange = p;
        if (nextChange - p <= reach)
            kept[std::size_t(p)] = true;
    }

    QList<DiffRow> out;
    qsizetype skipped = 0;
    const auto flush = [&] {
        if (skipped < 1)
            return;
        out.append(makeRow(out.size(), DiffRow::Kind::hunk, std::nullopt, std::nullopt,
                           tr_("%1 líneas iguales").arg(skipped)));
        skipped = 0;
    };
    for (qsizetype p = 0; p < n; ++p) {
        if (rows[p].kind == DiffRow::Kind::same && !kept[std::size_t(p)]) {
            ++skipped;
            continue;
        }
        flush();
        DiffRow row = rows[p];
        // Ids are given anew because folding shifts the positions.
        row.id = int(out.size());
        out.append(std::move(row));
    }
    flush();
    return out;
}

// Finds each run of deleted rows and the run of added rows directly after it, and compares them
// pairwise in order: first with first, second with second. With 3 deleted and 2 added rows the
// third deleted row gets no marks. Any other row between the two runs prevents pairing.
void DiffEngine::markInlineChanges(QList<DiffRow>& rows)
{
    const qsizetype n = rows.size();
    qsizetype i = 0;
    while (i < n) {
        if (rows[i].kind != DiffRow::Kind::del) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && rows[j].kind == DiffRow::Kind::del)
            ++j;
        qsizetype k = j;
        while (k < n && rows[k].kind == DiffRow::Kind::add)
            ++k;
        const qsizetype pairs = std::min(j - i, k - j);
        for (qsizetype p = 0; p < pairs; ++p) {
            DiffRow& removed = rows[i + p];
            DiffRow& added = rows[j + p];
            if (const auto marks = charMarks(removed.text, added.text)) {
                removed.marks = marks->first;
                added.marks = marks->second;
            }
        }
        i = std::max(k, i + 1);
    }
}

// Returns the changed character ranges of the old and the new line, or nothing when a line is
// empty, is too long or differs too much for marks to help. For "abcde" and "abxyz" 3 of 5
// characters change, which is exactly 0.6 and still allowed, so both get the range {2,5}.
std::optional<std::pair<DiffEngine::Marks, DiffEngine::Marks>> DiffEngine::charMarks(const QString& oldLine,
                                                                                     const QString& newLine)
{
    if (oldLine.isEmpty() || newLine.isEmpty())
        return std::nullopt;
    QHash<QString, std::int32_t> table;
    // Kept per thread so that the many line pairs of one comparison reuse the memory;
    // clusterSymbols() clears each vector before filling it.
    thread_local std::vector<std::int32_t> a, b;
    if (!clusterSymbols(oldLine, maxMarkedCharacters, table, a)
        || !clusterSymbols(newLine, maxMarkedCharacters, table, b))
        return std::nullopt;
    // Marks need a common subsequence of at least 0.4 of the longer line;
    // the characters both lines share bound it from above, and lines that
    // fail that bound need no search.
    const std::size_t longer = std::max(a.size(), b.size());
    {
        std::int32_t counts[0x300] = {};
        std::size_t shared = 0;
        for (const std::int32_t s : a)
            if (s < 0x300)
                ++counts[s];
        for (const std::int32_t s : b) {
            if (s >= 0x300)
                ++shared; // not counted per symbol: assume it is shared
            else if (counts[s] > 0) {
                --counts[s];
                ++shared;
            }
        }
        // Symbols from 0x300 on were counted without looking at the other line, so the sum can
        // exceed what the shorter line holds. With 1 character against 10 such symbols it drops
        // from 10 to 1, and the pair is rejected here without a search.
        shared = std::min(shared, std::min(a.size(), b.size()));
        if (double(longer - shared) / double(longer) > 0.6)
            return std::nullopt;
    }
    const EditScript::Script script = EditScript::shortest(a, b);
    // The shared count above ignores order, so the real script has to be tested again: "ab" and
    // "ba" share two characters, but only one can stay in place.
    const auto removed = std::count(script.removed.begin(), script.removed.end(), true);
    const auto inserted = std::count(script.inserted.begin(), script.inserted.end(), true);
    const double changed = double(std::max(removed, inserted));
    const double longest = double(std::max(a.size(), b.size()));
    if (changed / longest > 0.6)
        return std::nullopt;
    return std::pair{rangesOf(script.removed), rangesOf(script.inserted)};
}

QList<DiffRow> DiffEngine::parseUnified(const QString& text)
{
    static const QStringView dropped[] = {u"+++",     u"---",      u"index ",   u"new file",         u"deleted file",
                                          u"rename ", u"old mode", u"new mode", u"similarity index", u"\\"};
    QList<DiffRow> rows;
    int oldCounter = 0;
    int newCounter = 0;
    bool inFile = false;
    const QStringView all(text);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = all.indexOf(u'\n', start);
        const QStringView line = all.sliced(start, (end < 0 ? all.size() : end) - start);

        if (line.startsWith(u"diff --git")) {
            // Takes the path on the new side: "diff --git a/x.txt b/x.txt" gives "x.txt". Without
            // " b/" the whole line is shown.
            const qsizetype b = line.lastIndexOf(u" b/");
            rows.append(makeRow(rows.size(), DiffRow::Kind::file, std::nullopt, std::nullopt,
                                (b < 0 ? line : line.sliced(b + 3)).toString()));
            // Stays set to the end of the text. Before the first file section, nonempty lines that
            // are not hunk headers become info rows, such as the commit header git prints above a
            // diff.
            inFile = true;
        } else if (line.startsWith(u"@@")) {
            const QList<QStringView> pieces = line.split(u' ', Qt::SkipEmptyParts);
            // "@@ -3,2 +3,3 @@" splits into "@@", "-3,2", "+3,3" and "@@", so both counters start
            // at 3. A header with fewer pieces leaves them running on from where they were.
            if (pieces.size() > 2) {
                oldCounter = hunkStart(pieces[1]);
                newCounter = hunkStart(pieces[2]);
            }
            rows.append(makeRow(rows.size(), DiffRow::Kind::hunk, std::nullopt, std::nullopt, line.toString()));
        } else if (!inFile) {
            if (!line.isEmpty())
                rows.append(makeRow(rows.size(), DiffRow::Kind::info, std::nullopt, std::nullopt, line.toString()));
        } else if (std::any_of(std::begin(dropped), std::end(dropped),
                               [&](QStringView prefix) { return line.startsWith(prefix); })) {
            // git's own header lines of a file section
        } else if (line.startsWith(u'+')) {
            rows.append(makeRow(rows.size(), DiffRow::Kind::add, std::nullopt, newCounter, line.sliced(1).toString()));
            // A row advances only the counters of the sides it exists on. After a start at 3 and
            // 3, the lines " a", "-b", "+c", "+d" become old 3 with new 3, old 4, new 4 and new 5.
            ++newCounter;
        } else if (line.startsWith(u'-')) {
            rows.append(makeRow(rows.size(), DiffRow::Kind::del, oldCounter, std::nullopt, line.sliced(1).toString()));
            ++oldCounter;
        } else if (line.startsWith(u' ')) {
            rows.append(makeRow(rows.size(), DiffRow::Kind::same, oldCounter, newCounter, line.sliced(1).toString()));
            ++oldCounter;
            ++newCounter;
        }

        // Tested after the line was handled, so a last line without a newline is read too. A final
        // newline leaves an empty line, which adds no row.
        if (end < 0)
            break;
        start = end + 1;
    }
    markInlineChanges(rows);
    return rows;
}
