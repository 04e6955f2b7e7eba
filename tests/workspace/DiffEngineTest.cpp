// SPDX-License-Identifier: GPL-3.0-or-later
#include <ostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>

#include "GitFixture.h"
#include "workspace/DiffEngine.h"
#include "workspace/EditScript.h"

using Kind = DiffRow::Kind;
using Range = DiffRow::Range;

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// DiffRow and outside the anonymous one below. Without it a failed comparison would print raw
// bytes. A missing line number prints as -1.
void PrintTo(const DiffRow& r, std::ostream* os)
{
    *os << "{id " << r.id << ", kind " << int(r.kind) << ", old " << (r.oldLine ? *r.oldLine : -1) << ", new "
        << (r.newLine ? *r.newLine : -1) << ", \"" << r.text.toStdString() << "\", marks";
    for (const DiffRow::Range& m : r.marks)
        *os << " [" << m.lower << "," << m.upper << ")";
    *os << "}";
}

// Needed besides the row printer because some tests compare lists of marks directly. The brackets
// show that the upper end is excluded.
void PrintTo(const DiffRow::Range& m, std::ostream* os)
{
    *os << "[" << m.lower << "," << m.upper << ")";
}

namespace {

// Adds up the lengths of half-open ranges: {3, 4} counts 1 and {5, 7} counts 2. Used where the
// number of marked characters is fixed but their positions are not.
int markedCount(const QList<DiffRow::Range>& marks)
{
    int n = 0;
    for (const DiffRow::Range& m : marks)
        n += m.upper - m.lower;
    return n;
}

// Builds an expected row for whole-row comparison. Marks default to none, so an expected row
// without them also asserts that nothing was marked.
DiffRow row(int id, Kind kind, std::optional<int> oldLine, std::optional<int> newLine, const QString& text,
            QList<Range> marks = {})
{
    DiffRow r;
    r.id = id;
    r.kind = kind;
    r.oldLine = oldLine;
    r.newLine = newLine;
    r.text = text;
    r.marks = std::move(marks);
    return r;
}

QList<Kind> kinds(const QList<DiffRow>& rows)
{
    QList<Kind> out;
    for (const DiffRow& r : rows)
        out.append(r.kind);
    return out;
}

// An id has to equal the row's position in the list. Folding removes rows, so it must number the
// remaining ones again to pass this.
void expectIdsInOrder(const QList<DiffRow>& rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].id, i);
}

// Reference answer from the textbook table: d[i][j] is the longest common subsequence of the first
// i elements of a and the first j of b. For 1 2 3 and 2 3 4 it is 2, so a shortest script has 3 +
// 3 - 2 * 2 = 2 edits. Time and memory grow with the product of the lengths, which suits the short
// inputs used here.
int lcsLength(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b)
{
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            d[i][j] = a[i - 1] == b[j - 1] ? d[i - 1][j - 1] + 1 : std::max(d[i - 1][j], d[i][j - 1]);
    return d[a.size()][b.size()];
}

// Lines count from 1, so the default replaced = 0 matches none. Joining puts no line feed at the
// end, so the text has exactly count lines and no extra empty one.
QString numbered(int count, int replaced = 0)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(i == replaced ? QStringLiteral("cambiada") : QStringLiteral("línea %1").arg(i));
    return lines.join(u'\n');
}

} // namespace

// The script is a shortest one and consistent, on many random pairs with
// small alphabets (many equal elements, the hard case for the search) and
// lopsided lengths.
TEST(EditScript, IsAlwaysAShortestConsistentScript)
{
    // A fixed seed gives the same sequence on each run, so the round number in a failure message
    // is enough to reproduce it.
    std::mt19937 random(20261218);
    for (int round = 0; round < 4000; ++round) {
        // Lengths run from 0 to 11 in the first half and from 0 to 89 in the second. Zero is
        // included on purpose: one or both sides can be empty.
        const int n = int(random() % (round < 2000 ? 12 : 90));
        const int m = int(random() % (round < 2000 ? 12 : 90));
        // Each third round draws from at most 3 symbols and the others from at most 20. With a
        // single symbol all elements are equal and many scripts are equally short.
        const int alphabet = 1 + int(random() % (round % 3 == 0 ? 3 : 20));
        std::vector<std::int32_t> a(static_cast<std::size_t>(n)), b(static_cast<std::size_t>(m));
        for (auto& s : a)
            s = std::int32_t(random() % alphabet);
        for (auto& s : b)
            s = std::int32_t(random() % alphabet);
        const EditScript::Script script = EditScript::shortest(a, b);
        // The script holds one flag per element on each side, so the sizes must match before the
        // loops below index into it.
        ASSERT_EQ(script.removed.size(), a.size());
        ASSERT_EQ(script.inserted.size(), b.size());
        std::vector<std::int32_t> keptA, keptB;
        int edits = 0;
        // Splits each side into edited and kept elements. What is kept from a must equal what is
        // kept from b, in order; otherwise the flags do not describe a way from one to the other.
        for (int i = 0; i < n; ++i)
            if (script.removed[i])
                ++edits;
            else
                keptA.push_back(a[i]);
        for (int j = 0; j < m; ++j)
            if (script.inserted[j])
                ++edits;
            else
                keptB.push_back(b[j]);
        ASSERT_EQ(keptA, keptB) << "round " << round;
        // Each common element saves one removal and one insertion, hence the factor 2. This
        // compares lengths and not scripts, because several different scripts can be equally
        // short.
        ASSERT_EQ(edits, n + m - 2 * lcsLength(a, b)) << "round " << round;
    }
}

TEST(DiffEngine, EqualTextsGiveOnlyUnchangedRows)
{
    // The flags are ignoreCase and ignoreSpace. A missing context turns folding off, so unchanged
    // lines come back as rows of their own.
    const DiffEngine::Result r =
        DiffEngine::compare(QStringLiteral("a\nb"), QStringLiteral("a\nb"), false, false, std::nullopt);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.removed, 0);
    EXPECT_EQ(r.unchanged, 2);
    EXPECT_EQ(r.rows, (QList<DiffRow>{row(0, Kind::same, 1, 1, QStringLiteral("a")),
                                      row(1, Kind::same, 2, 2, QStringLiteral("b"))}));
}

// One row of the table below: two texts in UTF-8, the two switches and the expected counts. A
// replaced line counts once as added and once as removed.
struct SwitchCase
{
    const char* oldText;
    const char* newText;
    bool ignoreCase;
    bool ignoreSpace;
    int added;
    int removed;
    int unchanged;
};

class DiffSwitches : public testing::TestWithParam<SwitchCase>
{
};

// Checks counts and ids only; the contents of the rows are covered by the tests that follow.
TEST_P(DiffSwitches, CountTheChangedLines)
{
    const SwitchCase& c = GetParam();
    const DiffEngine::Result r = DiffEngine::compare(QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText),
                                                     c.ignoreCase, c.ignoreSpace, std::nullopt);
    EXPECT_EQ(r.added, c.added);
    EXPECT_EQ(r.removed, c.removed);
    EXPECT_EQ(r.unchanged, c.unchanged);
    expectIdsInOrder(r.rows);
}

// Ignoring space shortens a run of blanks to one and drops blanks at the ends, but does not remove
// the run: "ab" and "a b" still differ. An empty text has no lines at all, so going from "" to
// "a\nb" gives 2 added and none removed. In "a\rb" the old side is a single line, so it is removed
// once while two lines are added.
INSTANTIATE_TEST_SUITE_P(
    Table, DiffSwitches,
    testing::Values(
        SwitchCase{"Hola", "hola", true, false, 0, 0, 1}, SwitchCase{"Hola", "hola", false, false, 1, 1, 0},
        SwitchCase{"ÁRBOL\nStraße", "árbol\nstraße", true, false, 0, 0, 2},
        SwitchCase{"a   b", "a b", false, true, 0, 0, 1}, SwitchCase{"\t a \t b  ", "a b", false, true, 0, 0, 1},
        SwitchCase{"a   b", "a b", false, false, 1, 1, 0}, SwitchCase{"ab", "a b", false, true, 1, 1, 0},
        // only spaces and tabs collapse; other white space still counts
        SwitchCase{"a\u00a0b", "a b", false, true, 1, 1, 0}, SwitchCase{"A  B", "a b", true, true, 0, 0, 1},
        SwitchCase{"", "a\nb", false, false, 2, 0, 0}, SwitchCase{"a", "", false, false, 0, 1, 0},
        SwitchCase{"", "", false, false, 0, 0, 0},
        // "\r\n" is one line break, a lone "\r" stays in its line
        SwitchCase{"a\r\nb", "a\nb", false, false, 0, 0, 2}, SwitchCase{"a\rb", "a\nb", false, false, 2, 1, 0},
        // a final line feed makes a last, empty line
        SwitchCase{"a\nb\n", "a\nb", false, false, 0, 1, 2}, SwitchCase{"a\nb", "a\nb\n", false, false, 1, 0, 2}));

TEST(DiffEngine, UnchangedLineShowsTheNewTextsVersion)
{
    // With case ignored both lines match although their spelling differs, and a row has room for
    // one text. The new side wins.
    const DiffEngine::Result r =
        DiffEngine::compare(QStringLiteral("Uno\ndos"), QStringLiteral("uno\nDOS"), true, false, std::nullopt);
    EXPECT_EQ(r.rows, (QList<DiffRow>{row(0, Kind::same, 1, 1, QStringLiteral("uno")),
                                      row(1, Kind::same, 2, 2, QStringLiteral("DOS"))}));
}

TEST(DiffEngine, EmptyOldTextGivesOnlyAddedRows)
{
    // The empty old text contributes no lines. If it counted as one empty line, a removed row
    // would come first.
    const DiffEngine::Result r = DiffEngine::compare(QString(), QStringLiteral("a\nb"), false, false, std::nullopt);
    EXPECT_EQ(r.rows, (QList<DiffRow>{row(0, Kind::add, std::nullopt, 1, QStringLiteral("a")),
                                      row(1, Kind::add, std::nullopt, 2, QStringLiteral("b"))}));
}

TEST(DiffEngine, ABlockShowsItsRemovedLinesBeforeItsAddedLines)
{
    const DiffEngine::Result r = DiffEngine::compare(QStringLiteral("x\nuno\ndos\ntres\ny"),
                                                     QStringLiteral("x\nalfa\nbeta\ny"), false, false, std::nullopt);
    EXPECT_EQ(kinds(r.rows),
              (QList<Kind>{Kind::same, Kind::del, Kind::del, Kind::del, Kind::add, Kind::add, Kind::same}));
    EXPECT_EQ(r.rows[1].oldLine, 2);
    EXPECT_EQ(r.rows[4].newLine, 2);
    EXPECT_EQ(r.rows[5].newLine, 3);
    EXPECT_EQ(r.rows[6].oldLine, 5);
    EXPECT_EQ(r.rows[6].newLine, 4);
    expectIdsInOrder(r.rows);
}

TEST(DiffEngine, FoldsUnchangedRunsAroundOneChange)
{
    const DiffEngine::Result r = DiffEngine::compare(numbered(300), numbered(300, 150), false, false, 3);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(r.unchanged, 299);
    QList<DiffRow> expected = {row(0, Kind::hunk, std::nullopt, std::nullopt, QStringLiteral("146 líneas iguales"))};
    // The list's current size serves as the next id, since ids follow positions in the folded
    // list.
    for (int line = 147; line <= 149; ++line)
        expected.append(row(int(expected.size()), Kind::same, line, line, QStringLiteral("línea %1").arg(line)));
    expected.append(row(4, Kind::del, 150, std::nullopt, QStringLiteral("línea 150")));
    expected.append(row(5, Kind::add, std::nullopt, 150, QStringLiteral("cambiada")));
    for (int line = 151; line <= 153; ++line)
        expected.append(row(int(expected.size()), Kind::same, line, line, QStringLiteral("línea %1").arg(line)));
    expected.append(row(9, Kind::hunk, std::nullopt, std::nullopt, QStringLiteral("147 líneas iguales")));
    EXPECT_EQ(r.rows, expected);
}

TEST(DiffEngine, FoldKeepsWhatLiesNearChanges)
{
    // a change on the first line: nothing folded before it
    const DiffEngine::Result first = DiffEngine::compare(numbered(20), numbered(20, 1), false, false, 3);
    EXPECT_EQ(kinds(first.rows), (QList<Kind>{Kind::del, Kind::add, Kind::same, Kind::same, Kind::same, Kind::hunk}));
    // 20 lines less the changed one and three of context leave 16.
    EXPECT_EQ(first.rows.last().text, QStringLiteral("16 líneas iguales"));

    // changes 2 × context + 1 positions apart in the row list: all between stays
    QList<DiffRow> rows;
    // Changes at 2 and 9 have six rows between them, and a context of 3 on each side covers all
    // six.
    for (int i = 0; i < 12; ++i)
        rows.append(row(i, (i == 2 || i == 9) ? Kind::add : Kind::same, i + 1, i + 1, QStringLiteral("l")));
    const QList<DiffRow> near = DiffEngine::fold(rows, 3);
    EXPECT_EQ(near.size(), 12);
    // With changes at 2 and 10 the rows 3 to 5 and 7 to 9 are covered and only row 6 is left. Its
    // header takes its place, so the list still has 12 entries.
    rows[9].kind = Kind::same;
    rows[10].kind = Kind::add; // now 8 apart: one row between is folded
    const QList<DiffRow> far = DiffEngine::fold(rows, 3);
    EXPECT_EQ(kinds(far), (QList<Kind>{Kind::same, Kind::same, Kind::add, Kind::same, Kind::same, Kind::same,
                                       Kind::hunk, Kind::same, Kind::same, Kind::same, Kind::add, Kind::same}));
    // A gap of a single row is folded too, with the same plural wording.
    EXPECT_EQ(far[6].text, QStringLiteral("1 líneas iguales"));
    EXPECT_EQ(far[7].oldLine, 8); // kept rows keep their line numbers
    expectIdsInOrder(far);

    // context 0 keeps only the changes; headers count as changes
    QList<DiffRow> headed = {row(0, Kind::same, 1, 1, QStringLiteral("a")),
                             row(1, Kind::file, std::nullopt, std::nullopt, QStringLiteral("f")),
                             row(2, Kind::same, 2, 2, QStringLiteral("b")),
                             row(3, Kind::same, 3, 3, QStringLiteral("c"))};
    // With no context the rows b and c lie next to each other and share one header, while a gets
    // its own on the other side of the file row. With a context of 1 both neighbours of the file
    // row stay and only c folds.
    EXPECT_EQ(kinds(DiffEngine::fold(headed, 0)), (QList<Kind>{Kind::hunk, Kind::file, Kind::hunk}));
    EXPECT_EQ(kinds(DiffEngine::fold(headed, 1)), (QList<Kind>{Kind::same, Kind::file, Kind::same, Kind::hunk}));
    EXPECT_TRUE(DiffEngine::fold({}, 3).isEmpty());
    // a context as large as an int folds nothing and does not overflow
    EXPECT_EQ(DiffEngine::fold(headed, std::numeric_limits<int>::max()).size(), 4);
}

TEST(DiffEngine, OneLetterChangeIsMarkedOnBothRows)
{
    const DiffEngine::Result r = DiffEngine::compare(QStringLiteral("uno\ncasa\ntres"),
                                                     QStringLiteral("uno\ncaso\ntres"), false, false, std::nullopt);
    EXPECT_EQ(r.unchanged, 2);
    ASSERT_EQ(kinds(r.rows), (QList<Kind>{Kind::same, Kind::del, Kind::add, Kind::same}));
    // The words differ in their last letter, index 3, which gives the half-open range 3 to 4 on
    // each side.
    EXPECT_EQ(r.rows[1].marks, (QList<Range>{{3, 4}}));
    EXPECT_EQ(r.rows[2].marks, (QList<Range>{{3, 4}}));
    EXPECT_TRUE(r.rows[0].marks.isEmpty());
}

TEST(DiffEngine, RefusesTextsAboveTheLineLimit)
{
    const QString limit = QStringLiteral("x\n").repeated(DiffEngine::maxLines - 1) + u'x'; // 20,000 lines
    const QString over = QStringLiteral("x\n").repeated(DiffEngine::maxLines);             // 20,001 pieces
    const DiffEngine::Result accepted = DiffEngine::compare(limit, QStringLiteral("x"), false, false, 3);
    // One "x" of the long text matches the single line of the other, and the rest are removed. A
    // text of exactly the maximum size is therefore still compared.
    EXPECT_EQ(accepted.removed, DiffEngine::maxLines - 1);

    // Tries the oversized text on each side in turn, since the limit holds for each text by itself
    // and not for their sum.
    for (const auto& [a, b] : {std::pair{over, QStringLiteral("x")}, std::pair{QStringLiteral("x"), over}}) {
        const DiffEngine::Result r = DiffEngine::compare(a, b, false, false, std::nullopt);
        EXPECT_EQ(r.rows,
                  (QList<DiffRow>{row(
                      0, Kind::info, std::nullopt, std::nullopt,
                      QStringLiteral(
                          "Los textos son demasiado grandes para compararlos aquí (máximo 20000 líneas cada uno)."))}));
        // A refusal reports no changes in its counts, so a caller has to look at the info row to
        // tell it from a comparison of equal texts.
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(r.removed, 0);
        EXPECT_EQ(r.unchanged, 0);
    }
}

// Random edits of a text: the rows rebuild both texts exactly, the counts
// match the rows and the number of changes is the smallest possible.
TEST(DiffEngine, RowsRebuildBothTextsWithAShortestScript)
{
    std::mt19937 random(7);
    // A handful of words makes repeated lines frequent, which gives the search many equal matches
    // to choose from. The empty string puts blank lines into the texts, also at the start and the
    // end.
    const QStringList words = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("}"), QString(),
                               QStringLiteral("ñ")};
    for (int round = 0; round < 300; ++round) {
        QStringList oldLines, newLines;
        for (int i = int(random() % 40); i > 0; --i)
            oldLines.append(words[random() % words.size()]);
        newLines = oldLines;
        for (int e = int(random() % 6); e > 0; --e) {
            // An empty list must not reach the modulo, which would divide by zero. The same check
            // below turns a removal into an insertion when there is nothing left to remove.
            const qsizetype at = newLines.isEmpty() ? 0 : qsizetype(random() % newLines.size());
            if (random() % 2 && !newLines.isEmpty())
                newLines.removeAt(at);
            else
                newLines.insert(at, words[random() % words.size()]);
        }
        const QString oldText = oldLines.join(u'\n');
        const QString newText = newLines.join(u'\n');
        const DiffEngine::Result r = DiffEngine::compare(oldText, newText, false, false, std::nullopt);
        QStringList rebuiltOld, rebuiltNew;
        for (const DiffRow& x : r.rows) {
            // Unchanged and removed rows make up the old text, unchanged and added rows the new
            // one. This works because both ignore switches are off, so an unchanged row's text is
            // the same on both sides.
            if (x.kind != Kind::add)
                rebuiltOld.append(x.text);
            if (x.kind != Kind::del)
                rebuiltNew.append(x.text);
        }
        ASSERT_EQ(rebuiltOld.join(u'\n'), oldText);
        ASSERT_EQ(rebuiltNew.join(u'\n'), newText);
        // Splits the joined text again instead of using oldLines: a list holding one empty word
        // joins to "", which the engine counts as no lines. Qt's split would return one empty
        // piece for it, hence the explicit check.
        const QStringList splitOld = oldText.isEmpty() ? QStringList() : oldText.split(u'\n');
        const QStringList splitNew = newText.isEmpty() ? QStringList() : newText.split(u'\n');
        std::vector<std::int32_t> a, b;
        // A word's position in the list stands for the line, so equal lines become equal numbers
        // for lcsLength().
        for (const QString& l : splitOld)
            a.push_back(std::int32_t(words.indexOf(l)));
        for (const QString& l : splitNew)
            b.push_back(std::int32_t(words.indexOf(l)));
        ASSERT_EQ(r.added + r.removed, int(a.size() + b.size()) - 2 * lcsLength(a, b));
        // Each old line ends up either unchanged or removed, so the two counts must add up to the
        // old length.
        ASSERT_EQ(r.unchanged + r.removed, int(a.size()));
    }
}

// marked says whether charMarks() returns a value at all. That differs from returning empty lists:
// a line that only gained characters is marked but has nothing to mark on its old side.
struct MarkCase
{
    const char* oldLine;
    const char* newLine;
    bool marked;
    QList<Range> oldMarks;
    QList<Range> newMarks;
};

class CharMarks : public testing::TestWithParam<MarkCase>
{
};

TEST_P(CharMarks, MarkTheChangedCharacters)
{
    const MarkCase& c = GetParam();
    const auto marks = DiffEngine::charMarks(QString::fromUtf8(c.oldLine), QString::fromUtf8(c.newLine));
    // Stops here on a mismatch, so the ranges are compared just when both the case and the result
    // have them.
    ASSERT_EQ(marks.has_value(), c.marked);
    if (marks) {
        EXPECT_EQ(marks->first, c.oldMarks);
        EXPECT_EQ(marks->second, c.newMarks);
    }
}

// Marks are refused when too much differs or one side is empty. In "let xyz = 1" the added y and
// z, at 5 and 6, become one range, while the old line has none. In the flag example the flag
// counts as 1, the space as 1 and the s as 1, so the changed letter is at 3; counting UTF-16 units
// would put it at 6.
INSTANTIATE_TEST_SUITE_P(Table, CharMarks,
                         testing::Values(MarkCase{"casa", "caso", true, {{3, 4}}, {{3, 4}}},
                                         // wholly different lines of the same length: too different
                                         MarkCase{"abcd", "wxyz", false, {}, {}}, MarkCase{"", "a", false, {}, {}},
                                         MarkCase{"a", "", false, {}, {}},
                                         // adjacent positions join into one range
                                         MarkCase{"let x = 1", "let xyz = 1", true, {}, {{5, 7}}},
                                         // counted in user-perceived characters: an emoji flag and a decomposed
                                         // accent are one character each
                                         MarkCase{"🇪🇸 sí", "🇪🇸 si", true, {{3, 4}}, {{3, 4}}},
                                         MarkCase{"e\xcc\x81xito total", "exito total", true, {{0, 1}}, {{0, 1}}},
                                         MarkCase{"a\tb\r", "a\tc\r", true, {{2, 3}}, {{2, 3}}}));

TEST(DiffEngine, ExactlySixTenthsChangedStillMarks)
{
    // 3 of 5 characters change; which 3 depends on the script picked among
    // equally short ones
    const auto marks = DiffEngine::charMarks(QStringLiteral("viejo"), QStringLiteral("nuevo"));
    // Two characters in order are common to both words, either e and o or v and o. That leaves 3
    // of 5 changed, exactly 0.6, so the limit includes its own value.
    ASSERT_TRUE(marks);
    EXPECT_EQ(markedCount(marks->first), 3);
    EXPECT_EQ(markedCount(marks->second), 3);
    // 4 of 6 is more than 0.6
    EXPECT_FALSE(DiffEngine::charMarks(QStringLiteral("abcdef"), QStringLiteral("abwxyz")));
    // Three of six is 0.5, below the limit. Beside the refused case it shows that the share
    // decides, not the number of changed characters.
    EXPECT_TRUE(DiffEngine::charMarks(QStringLiteral("abcdef"), QStringLiteral("abcxyz")));
}

TEST(DiffEngine, LongLinesGetNoMarks)
{
    // The two lines have equal length and differ in their last character alone, so the share of
    // changes cannot be the reason for a refusal. The pair with one more character fails on length
    // only.
    const QString atLimit = QString(DiffEngine::maxMarkedCharacters, u'a');
    EXPECT_TRUE(DiffEngine::charMarks(atLimit, atLimit.chopped(1) + u'b'));
    const QString over = atLimit + u'a';
    EXPECT_FALSE(DiffEngine::charMarks(over, over.chopped(1) + u'b'));
    EXPECT_FALSE(DiffEngine::charMarks(QStringLiteral("ab"), over));
    // the limit counts characters, not code units
    const QString accents = QStringLiteral("é").repeated(DiffEngine::maxMarkedCharacters);
    EXPECT_TRUE(DiffEngine::charMarks(accents, accents.chopped(1) + u'e'));
}

TEST(DiffEngine, PairsRemovedAndAddedRowsInOrder)
{
    // Three removed rows are followed by two added ones. Pairs form by position in the runs:
    // "perro" with "perros" and "gato" with "gatos", which leaves "pato" alone. Similarity is not
    // searched for, so the added "casa" at the end gets no partner although "caso" precedes it.
    QList<DiffRow> rows = {row(0, Kind::add, std::nullopt, 1, QStringLiteral("casa")),
                           row(1, Kind::del, 1, std::nullopt, QStringLiteral("perro")),
                           row(2, Kind::del, 2, std::nullopt, QStringLiteral("gato")),
                           row(3, Kind::del, 3, std::nullopt, QStringLiteral("pato")),
                           row(4, Kind::add, std::nullopt, 2, QStringLiteral("perros")),
                           row(5, Kind::add, std::nullopt, 3, QStringLiteral("gatos")),
                           row(6, Kind::same, 4, 4, QStringLiteral("caso")),
                           row(7, Kind::add, std::nullopt, 5, QStringLiteral("casa"))};
    DiffEngine::markInlineChanges(rows);
    EXPECT_TRUE(rows[0].marks.isEmpty()); // an added run before any removed run
    // The pair was matched, but the old word lost nothing. The added s is marked on the new row
    // alone, at 5.
    EXPECT_EQ(rows[1].marks, QList<Range>());
    EXPECT_EQ(rows[4].marks, (QList<Range>{{5, 6}}));
    EXPECT_EQ(rows[5].marks, (QList<Range>{{4, 5}}));
    EXPECT_TRUE(rows[3].marks.isEmpty()); // the third removed row has no partner
    // The unchanged row in between ends the block, so this added row is not paired with removed
    // rows from before it.
    EXPECT_TRUE(rows[7].marks.isEmpty());
}

TEST(DiffEngine, ParsesAVersionText)
{
    // Covers the two parts of a version text: free lines before the first file header, then the
    // patch. The line " diff" begins with a space and must not be taken for a header.
    const QString text =
        QStringLiteral("Iteración 1\n\n diff\ndiff --git a/x.txt b/x.txt\nindex 1..2 100644\n--- a/x.txt\n"
                       "+++ b/x.txt\n@@ -3,2 +3,2 @@\n igual\n-viejo\n+nuevo\n");
    QList<DiffRow> rows = DiffEngine::parseUnified(text);
    // The blank line and git's index, --- and +++ lines produce no rows.
    ASSERT_EQ(rows.size(), 7);
    // The parser also runs the character marking. "viejo" and "nuevo" differ in 3 of 5 characters.
    EXPECT_EQ(markedCount(rows[5].marks), 3);
    EXPECT_EQ(markedCount(rows[6].marks), 3);
    EXPECT_EQ(rows, (QList<DiffRow>{row(0, Kind::info, std::nullopt, std::nullopt, QStringLiteral("Iteración 1")),
                                    row(1, Kind::info, std::nullopt, std::nullopt, QStringLiteral(" diff")),
                                    row(2, Kind::file, std::nullopt, std::nullopt, QStringLiteral("x.txt")),
                                    row(3, Kind::hunk, std::nullopt, std::nullopt, QStringLiteral("@@ -3,2 +3,2 @@")),
                                    row(4, Kind::same, 3, 3, QStringLiteral("igual")),
                                    row(5, Kind::del, 4, std::nullopt, QStringLiteral("viejo"), rows[5].marks),
                                    row(6, Kind::add, std::nullopt, 4, QStringLiteral("nuevo"), rows[6].marks)}));
}

TEST(DiffEngine, ParsesHunkHeadersAndDropsGitsHeaderLines)
{
    // Mixes well-formed headers with damaged ones to pin down how the parser carries on: a bad
    // header still gives a row, and the lines after it are still read.
    const QString text = QStringLiteral(
        "+antes\n"
        "diff --git a/nuevo b/nuevo\nnew file mode 100644\nsimilarity index 90%\nrename from a\nold mode 1\n"
        "@@ -0,0 +1,2 @@\n+uno\n+dos\n"
        "@@ roto\n+tres\n"
        "@@ -x +y @@\n same\n--- dentro\n\\ No newline at end of file\nBinary files a and b differ\n\n"
        "diff --git sin-separador\n@@ -+7 +-2,1 @@\n-siete\n+menos\n");
    const QList<DiffRow> rows = DiffEngine::parseUnified(text);
    // Thirteen rows come from a longer text. The mode, similarity and rename lines, the
    // missing-newline note, the binary notice and the blank line leave no trace, and the ids stay
    // gapless.
    ASSERT_EQ(kinds(rows), (QList<Kind>{Kind::info, Kind::file, Kind::hunk, Kind::add, Kind::add, Kind::hunk, Kind::add,
                                        Kind::hunk, Kind::same, Kind::file, Kind::hunk, Kind::del, Kind::add}));
    EXPECT_EQ(rows[0].text, QStringLiteral("+antes")); // before any file header
    EXPECT_EQ(rows[1].text, QStringLiteral("nuevo"));
    // The header's new range starts at 1, so the two added lines get 1 and 2. The old range of 0,0
    // belongs to a file that did not exist before.
    EXPECT_EQ(rows[3].newLine, 1);
    EXPECT_EQ(rows[4].newLine, 2);
    EXPECT_EQ(rows[6].newLine, 3); // "@@ roto" keeps the counters
    EXPECT_EQ(rows[8].oldLine, 1); // ranges that do not read give 1
    EXPECT_EQ(rows[8].newLine, 1);
    // Without a " b/" part there is no path to cut out, so the title is the whole header line.
    EXPECT_EQ(rows[9].text, QStringLiteral("diff --git sin-separador"));
    EXPECT_EQ(rows[11].oldLine, 7); // a sign is accepted
    EXPECT_EQ(rows[12].newLine, -2);
    expectIdsInOrder(rows);
    EXPECT_TRUE(DiffEngine::parseUnified(QString()).isEmpty());
}

// The output of the real git: every changed line of both files comes back
// with the numbers git gives it, and the rows agree with compare().
TEST(DiffEngine, ParsesRealGitOutput)
{
    const QString dir = GitFixture::repoWith(
        QStringLiteral("repo"),
        {{QStringLiteral("a.txt"), QByteArray("uno\ndos\ntres\ncuatro\ncinco\nseis\nsiete\nocho\nnueve\ndiez\n")},
         {QStringLiteral("borrar.txt"), QByteArray("fin\n")}});
    QFile edit(dir + QStringLiteral("/a.txt"));
    // Opening for writing alone truncates the file, so the new content replaces the old entirely.
    ASSERT_TRUE(edit.open(QIODevice::WriteOnly));
    edit.write("uno\nDOS\ntres\ncuatro\ncinco\nseis\nsiete\nocho\nnueve\ndiez\nonce\n");
    // Flushes the buffered text to disk before git reads the file.
    edit.close();
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/borrar.txt")));
    // With -A the deletion of borrar.txt is staged along with the edit.
    GitFixture::git(dir, {QStringLiteral("add"), QStringLiteral("-A")});
    GitFixture::git(
        dir, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Iteración 2")});
    // The format prints the subject and then the commit date, and --stat adds its summary before
    // the patch. All of that comes ahead of the first file header, so it has to be read as info
    // rows.
    const QString out =
        GitFixture::gitOut(dir, {QStringLiteral("show"), QStringLiteral("--stat"), QStringLiteral("--patch"),
                                 QStringLiteral("--format=%s%n%ci"), QStringLiteral("HEAD")});
    const QList<DiffRow> rows = DiffEngine::parseUnified(out);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0], row(0, Kind::info, std::nullopt, std::nullopt, QStringLiteral("Iteración 2")));
    QStringList files;
    QList<DiffRow> changes;
    for (const DiffRow& r : rows) {
        if (r.kind == Kind::file)
            files.append(r.text);
        if (r.kind == Kind::add || r.kind == Kind::del)
            changes.append(r);
    }
    EXPECT_EQ(files, (QStringList{QStringLiteral("a.txt"), QStringLiteral("borrar.txt")}));
    // "dos" replaced by "DOS" gives two rows, the appended "once" one and the deleted "fin" one.
    ASSERT_EQ(changes.size(), 4);
    // The ids are taken from the rows themselves, because they depend on how many lines git prints
    // before the patch. Their order is checked at the end. Expecting no marks is right too: all
    // three letters differ, which is too much to mark.
    EXPECT_EQ(changes[0], row(changes[0].id, Kind::del, 2, std::nullopt, QStringLiteral("dos")));
    EXPECT_EQ(changes[1], row(changes[1].id, Kind::add, std::nullopt, 2, QStringLiteral("DOS")));
    // With git's default context this line lies in a second hunk, after a gap. Its number 11 is
    // right only if the counters start anew from that hunk's header.
    EXPECT_EQ(changes[2], row(changes[2].id, Kind::add, std::nullopt, 11, QStringLiteral("once")));
    EXPECT_EQ(changes[3], row(changes[3].id, Kind::del, 1, std::nullopt, QStringLiteral("fin")));
    expectIdsInOrder(rows);
}
