// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "devtools/LineDiff.h"
#include "devtools/TextComparison.h"

namespace {

using Kind = LineDiffRow::Kind;

const LineDiffRow* firstOf(const LineDiffResult& r, Kind kind)
{
    for (const LineDiffRow& row : r.rows) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

LineDiffResult plain(const QString& a, const QString& b)
{
    return LineDiff::compare(a, b, false, false, std::nullopt);
}

// Rebuilds both texts from the rows of an unfolded comparison.
void expectRowsRebuildBothTexts(const QStringList& a, const QStringList& b, const LineDiffResult& r)
{
    QStringList oldSide;
    QStringList newSide;
    for (const LineDiffRow& row : r.rows) {
        if (row.kind != Kind::add)
            oldSide.append(row.text);
        if (row.kind == Kind::del)
            continue;
        newSide.append(row.kind == Kind::same ? b.at(*row.newLine - 1) : row.text);
    }
    EXPECT_EQ(oldSide, a);
    EXPECT_EQ(newSide, b);
}

QString numbered(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(QStringLiteral("línea %1").arg(i));
    return lines.join(u'\n');
}

} // namespace

TEST(LineDiff, OneLetterChangeIsOneRemovedAndOneAddedLineWithMarks)
{
    const QString j1 = QStringLiteral("{\n  \"name\": \"contrato-inteligente\"\n}");
    const QString j2 = QStringLiteral("{\n  \"name\": \"contrat-inteligente\"\n}");
    const LineDiffResult r = plain(j1, j2);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(r.unchanged, 2);
    const LineDiffRow* del = firstOf(r, Kind::del);
    const LineDiffRow* add = firstOf(r, Kind::add);
    ASSERT_TRUE(del && add);
    ASSERT_EQ(del->marks.size(), 1);
    EXPECT_EQ(del->marks.at(0), (TextRange{18, 1}));
    EXPECT_TRUE(add->marks.isEmpty());
    EXPECT_EQ(del->oldLine, 2);
    EXPECT_EQ(del->newLine, std::nullopt);
    EXPECT_EQ(add->newLine, 2);
    EXPECT_EQ(add->oldLine, std::nullopt);
    QList<Kind> kinds;
    for (const LineDiffRow& row : r.rows)
        kinds.append(row.kind);
    EXPECT_EQ(kinds, (QList<Kind>{Kind::same, Kind::del, Kind::add, Kind::same}));
    for (int i = 0; i < r.rows.size(); ++i)
        EXPECT_EQ(r.rows.at(i).id, i);
}

TEST(LineDiff, EqualTextsAndTheIgnoreOptions)
{
    const LineDiffResult same = plain(QStringLiteral("a\nb"), QStringLiteral("a\nb"));
    EXPECT_EQ(same.added + same.removed, 0);
    EXPECT_EQ(same.unchanged, 2);

    const LineDiffResult caseless = LineDiff::compare(QStringLiteral("Hola"), QStringLiteral("hola"), true, false, std::nullopt);
    EXPECT_EQ(caseless.added + caseless.removed, 0);
    ASSERT_EQ(caseless.rows.size(), 1);
    EXPECT_EQ(caseless.rows.at(0).text, QStringLiteral("Hola")); // rows keep the lines' own text
    const LineDiffResult cased = plain(QStringLiteral("Hola"), QStringLiteral("hola"));
    EXPECT_GT(cased.added + cased.removed, 0);

    const LineDiffResult spaces = LineDiff::compare(QStringLiteral("a   b"), QStringLiteral("a b"), false, true, std::nullopt);
    EXPECT_EQ(spaces.added + spaces.removed, 0);
    const LineDiffResult spacesOff = plain(QStringLiteral("a   b"), QStringLiteral("a b"));
    EXPECT_GT(spacesOff.added + spacesOff.removed, 0);
    const LineDiffResult both = LineDiff::compare(QStringLiteral("  A\tB "), QStringLiteral("a b"), true, true, std::nullopt);
    EXPECT_EQ(both.added + both.removed, 0);
}

TEST(LineDiff, EmptyTextAgainstText)
{
    const LineDiffResult added = plain(QString(), QStringLiteral("a\nb"));
    EXPECT_EQ(added.added, 2);
    EXPECT_EQ(added.removed, 0);
    const LineDiffResult removed = plain(QStringLiteral("a"), QString());
    EXPECT_EQ(removed.removed, 1);
    EXPECT_EQ(removed.added, 0);
    EXPECT_TRUE(plain(QString(), QString()).rows.isEmpty());
    // A line feed at the end makes one further, empty line; CR LF is a line feed.
    EXPECT_EQ(LineDiff::lines(QStringLiteral("a\r\nb\n")), (QStringList{"a", "b", ""}));
    EXPECT_EQ(plain(QStringLiteral("a\r\nb"), QStringLiteral("a\nb")).unchanged, 2);
}

TEST(LineDiff, FoldsUnchangedRunsAroundAChange)
{
    const QString l = numbered(300);
    QString m = l;
    m.replace(QStringLiteral("línea 150"), QStringLiteral("línea CAMBIADA"));
    const LineDiffResult folded = LineDiff::compare(l, m, false, false, 3);
    EXPECT_LT(folded.rows.size(), 20);
    EXPECT_EQ(folded.added, 1);
    EXPECT_EQ(folded.removed, 1);
    EXPECT_EQ(folded.unchanged, 299); // counted before folding
    ASSERT_FALSE(folded.rows.isEmpty());
    EXPECT_EQ(folded.rows.at(0).kind, Kind::hunk);
    EXPECT_EQ(folded.rows.at(0).text, QStringLiteral("@@ -147,7 +147,7 @@"));
    EXPECT_EQ(folded.rows.size(), 9);
    EXPECT_EQ(folded.rows.at(1).oldLine, 147);
    EXPECT_EQ(folded.rows.last().oldLine, 153);

    const LineDiffResult all = LineDiff::compare(l, m, false, false, std::nullopt);
    EXPECT_EQ(all.rows.size(), 301);
    EXPECT_EQ(firstOf(all, Kind::hunk), nullptr);

    // Two changes close together share one hunk; far apart they get one each.
    QString two = l;
    two.replace(QStringLiteral("línea 10\n"), QStringLiteral("diez\n"));
    two.replace(QStringLiteral("línea 14\n"), QStringLiteral("catorce\n"));
    two.replace(QStringLiteral("línea 200\n"), QStringLiteral("doscientos\n"));
    int hunks = 0;
    for (const LineDiffRow& row : LineDiff::compare(l, two, false, false, 3).rows)
        hunks += row.kind == Kind::hunk;
    EXPECT_EQ(hunks, 2);
    // No change at all: nothing is left to show.
    EXPECT_TRUE(LineDiff::compare(l, l, false, false, 3).rows.isEmpty());
}

TEST(LineDiff, TooManyLinesGiveOnlyTheInfoRow)
{
    const QString big = QString(QStringLiteral("x\n")).repeated(20000); // 20001 lines
    const LineDiffResult r = plain(big, QStringLiteral("x"));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows.at(0).kind, Kind::info);
    EXPECT_EQ(r.rows.at(0).text,
              QStringLiteral("Los textos son demasiado grandes para compararlos aquí (máximo 20000 líneas cada uno)."));
    EXPECT_EQ(r.added + r.removed + r.unchanged, 0);
    EXPECT_EQ(TextComparison::summary(r, big, QStringLiteral("x")).kind, DiffSummary::Kind::tooLarge);
    // Exactly the limit is still compared.
    const QString limit = QString(QStringLiteral("x\n")).repeated(19999) + u'x';
    EXPECT_EQ(plain(limit, limit).unchanged, 20000);
}

TEST(LineDiff, RandomEditsGiveAMinimalScriptThatRebuildsBothTexts)
{
    QRandomGenerator rng(12345);
    for (int round = 0; round < 200; ++round) {
        QStringList a;
        const int n = int(rng.bounded(30));
        for (int i = 0; i < n; ++i)
            a.append(QString(QChar(u'a' + int(rng.bounded(5)))));
        QStringList b = a;
        const int edits = int(rng.bounded(6));
        for (int e = 0; e < edits; ++e) {
            const int op = int(rng.bounded(3));
            if (op == 0 || b.isEmpty())
                b.insert(int(rng.bounded(b.size() + 1)), QString(QChar(u'a' + int(rng.bounded(7)))));
            else if (op == 1)
                b.removeAt(int(rng.bounded(b.size())));
            else
                b[int(rng.bounded(b.size()))] = QString(QChar(u'a' + int(rng.bounded(7))));
        }
        const LineDiffResult r = plain(a.join(u'\n'), b.join(u'\n'));
        SCOPED_TRACE(QStringLiteral("%1 | %2").arg(a.join(u','), b.join(u',')).toStdString());
        if (a.isEmpty() || b.isEmpty()) {
            EXPECT_EQ(r.unchanged, 0);
            continue;
        }
        expectRowsRebuildBothTexts(a, b, r);
        // The unchanged lines are a longest common subsequence.
        std::vector<std::vector<int>> lcs(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1), 0));
        for (qsizetype i = a.size() - 1; i >= 0; --i) {
            for (qsizetype j = b.size() - 1; j >= 0; --j)
                lcs[size_t(i)][size_t(j)] = a.at(i) == b.at(j) ? lcs[size_t(i + 1)][size_t(j + 1)] + 1
                                                               : std::max(lcs[size_t(i + 1)][size_t(j)], lcs[size_t(i)][size_t(j + 1)]);
        }
        EXPECT_EQ(r.unchanged, lcs[0][0]);
        EXPECT_EQ(r.removed, a.size() - lcs[0][0]);
        EXPECT_EQ(r.added, b.size() - lcs[0][0]);
    }
}

TEST(LineDiff, CompletelyDifferentLargeTexts)
{
    QStringList a;
    QStringList b;
    for (int i = 0; i < 20000; ++i) {
        a.append(QStringLiteral("viejo %1").arg(i));
        b.append(QStringLiteral("nuevo %1").arg(i));
    }
    const LineDiffResult r = plain(a.join(u'\n'), b.join(u'\n'));
    EXPECT_EQ(r.removed, 20000);
    EXPECT_EQ(r.added, 20000);
}

TEST(LineDiff, CostlyTextsStillGiveRowsThatRebuildBothTexts)
{
    // Lines common to both sides in a very different order: the exact search
    // would be slow, and the rows must still describe both texts exactly.
    QRandomGenerator rng(99);
    QStringList a;
    QStringList b;
    for (int i = 0; i < 15000; ++i) {
        a.append(i % 7 == 0 ? QStringLiteral("única %1").arg(i) : QString::number(rng.bounded(4)));
        b.append(i % 11 == 0 ? QStringLiteral("única %1").arg(i) : QString::number(rng.bounded(4)));
    }
    const LineDiffResult r = plain(a.join(u'\n'), b.join(u'\n'));
    expectRowsRebuildBothTexts(a, b, r);
    EXPECT_EQ(r.removed + r.unchanged, a.size());
    EXPECT_EQ(r.added + r.unchanged, b.size());
    EXPECT_GT(r.unchanged, 0);
}

TEST(TextComparison, InitialSamplesAndSummaries)
{
    const QString left = TextComparison::initialLeft();
    const QString right = TextComparison::initialRight();
    EXPECT_EQ(left.count(u'\n'), 3);
    EXPECT_EQ(right.count(u'\n'), 4);
    EXPECT_EQ(TextComparison::language(left, right), QStringLiteral("json"));
    const LineDiffResult r = TextComparison::compare(left, right, false, false, true);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.removed, 2);
    EXPECT_EQ(r.unchanged, 2);
    const DiffSummary s = TextComparison::summary(r, left, right);
    EXPECT_EQ(s.kind, DiffSummary::Kind::counts);
    EXPECT_EQ(s.added, QStringLiteral("+3"));
    EXPECT_EQ(s.removed, QStringLiteral("\u22122"));
    EXPECT_EQ(s.same, QStringLiteral("2 iguales"));

    const QString same = QStringLiteral("uno\ndos");
    const DiffSummary identical = TextComparison::summary(TextComparison::compare(same, same, false, false, true), same, same);
    EXPECT_EQ(identical.kind, DiffSummary::Kind::identical);
    EXPECT_EQ(identical.message, QStringLiteral("Los textos son idénticos"));
    const DiffSummary empty = TextComparison::summary(TextComparison::compare({}, {}, false, false, true), {}, {});
    EXPECT_EQ(empty.kind, DiffSummary::Kind::empty);
    EXPECT_EQ(empty.message, QStringLiteral("Escribe o pega dos textos"));

    const QString a = QStringLiteral("Hola  Mundo");
    const QString b = QStringLiteral("hola mundo");
    EXPECT_EQ(TextComparison::summary(TextComparison::compare(a, b, true, true, true), a, b).kind, DiffSummary::Kind::identical);
    EXPECT_EQ(TextComparison::summary(TextComparison::compare(a, b, true, false, true), a, b).kind, DiffSummary::Kind::counts);
}

TEST(TextComparison, LanguageFollowsTheFirstNonEmptyText)
{
    EXPECT_EQ(TextComparison::language(QString(), QStringLiteral("\n\n  [1, 2]")), QStringLiteral("json"));
    EXPECT_EQ(TextComparison::language(QStringLiteral("hola"), QStringLiteral("{}")), QStringLiteral("txt"));
    EXPECT_EQ(TextComparison::language(QStringLiteral(" \n{"), QStringLiteral("x")), QStringLiteral("json"));
    EXPECT_EQ(TextComparison::language(QString(), QString()), QStringLiteral("txt"));
}
