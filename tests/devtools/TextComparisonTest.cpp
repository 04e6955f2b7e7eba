// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devtools/TextComparison.h"

namespace {

using Kind = DiffRow::Kind;
using Range = DiffRow::Range;

QList<Kind> kinds(const QList<DiffRow>& rows)
{
    QList<Kind> out;
    for (const DiffRow& row : rows)
        out.append(row.kind);
    return out;
}

QString numbered(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(QStringLiteral("línea %1").arg(i));
    return lines.join(u'\n');
}

} // namespace

TEST(TextComparison, InitialSamplesAndSummaries)
{
    const QString left = TextComparison::initialLeft();
    const QString right = TextComparison::initialRight();
    EXPECT_EQ(left.count(u'\n'), 3);
    EXPECT_EQ(right.count(u'\n'), 4);
    EXPECT_EQ(TextComparison::language(left, right), QStringLiteral("json"));
    const DiffEngine::Result r = TextComparison::compare(left, right, false, false, true);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.removed, 2);
    EXPECT_EQ(r.unchanged, 2);
    const DiffSummary s = TextComparison::summary(r, left, right);
    EXPECT_EQ(s.kind, DiffSummary::Kind::counts);
    EXPECT_EQ(s.added, QStringLiteral("+3"));
    EXPECT_EQ(s.removed, QStringLiteral("\u22122"));
    EXPECT_EQ(s.same, QStringLiteral("2 iguales"));

    const QString same = QStringLiteral("uno\ndos");
    const DiffSummary identical =
        TextComparison::summary(TextComparison::compare(same, same, false, false, true), same, same);
    EXPECT_EQ(identical.kind, DiffSummary::Kind::identical);
    EXPECT_EQ(identical.message, QStringLiteral("Los textos son idénticos"));
    const DiffSummary empty = TextComparison::summary(TextComparison::compare({}, {}, false, false, true), {}, {});
    EXPECT_EQ(empty.kind, DiffSummary::Kind::empty);
    EXPECT_EQ(empty.message, QStringLiteral("Escribe o pega dos textos"));

    const QString a = QStringLiteral("Hola  Mundo");
    const QString b = QStringLiteral("hola mundo");
    EXPECT_EQ(TextComparison::summary(TextComparison::compare(a, b, true, true, true), a, b).kind,
              DiffSummary::Kind::identical);
    EXPECT_EQ(TextComparison::summary(TextComparison::compare(a, b, true, false, true), a, b).kind,
              DiffSummary::Kind::counts);
}

// The samples' changed lines come as one block, removed lines first, and the
// letter dropped from the name and the comma added after the version are
// marked.
TEST(TextComparison, InitialSamplesMarkTheChangedCharacters)
{
    for (const bool onlyChanges : {false, true}) {
        const DiffEngine::Result r = TextComparison::compare(TextComparison::initialLeft(),
                                                             TextComparison::initialRight(), false, false, onlyChanges);
        ASSERT_EQ(kinds(r.rows),
                  (QList<Kind>{Kind::same, Kind::del, Kind::del, Kind::add, Kind::add, Kind::add, Kind::same}))
            << "onlyChanges " << onlyChanges;
        for (qsizetype i = 0; i < r.rows.size(); ++i)
            EXPECT_EQ(r.rows[i].id, i);
        const DiffRow& oldName = r.rows[1];
        const DiffRow& newName = r.rows[3];
        EXPECT_EQ(oldName.text, QStringLiteral("  \"name\": \"contrato-inteligente\","));
        EXPECT_EQ(oldName.oldLine, 2);
        EXPECT_EQ(oldName.newLine, std::nullopt);
        EXPECT_EQ(newName.newLine, 2);
        EXPECT_EQ(newName.oldLine, std::nullopt);
        EXPECT_EQ(oldName.marks, (QList<Range>{{18, 19}})); // the "o" of "contrato"
        EXPECT_TRUE(newName.marks.isEmpty());
        EXPECT_TRUE(r.rows[2].marks.isEmpty());
        EXPECT_EQ(r.rows[4].marks, (QList<Range>{{20, 21}})); // the comma after "0.1.0"
        EXPECT_EQ(r.rows[5].text, QStringLiteral("  \"private\": true"));
        EXPECT_EQ(r.rows[6].oldLine, 4);
        EXPECT_EQ(r.rows[6].newLine, 5);
    }
}

struct SwitchCase
{
    const char* left;
    const char* right;
    bool ignoreCase;
    bool ignoreSpace;
    DiffSummary::Kind summary;
    int added;
    int removed;
    int unchanged;
};

class ComparisonSwitches : public testing::TestWithParam<SwitchCase>
{
};

TEST_P(ComparisonSwitches, GiveTheSummary)
{
    const SwitchCase& c = GetParam();
    const QString left = QString::fromUtf8(c.left);
    const QString right = QString::fromUtf8(c.right);
    const DiffEngine::Result r = TextComparison::compare(left, right, c.ignoreCase, c.ignoreSpace, false);
    EXPECT_EQ(r.added, c.added);
    EXPECT_EQ(r.removed, c.removed);
    EXPECT_EQ(r.unchanged, c.unchanged);
    const DiffSummary s = TextComparison::summary(r, left, right);
    EXPECT_EQ(s.kind, c.summary);
    if (s.kind == DiffSummary::Kind::counts) {
        EXPECT_EQ(s.added, QStringLiteral("+%1").arg(c.added));
        EXPECT_EQ(s.removed, QStringLiteral("\u2212%1").arg(c.removed));
        EXPECT_EQ(s.same, QStringLiteral("%1 iguales").arg(c.unchanged));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComparisonSwitches,
    testing::Values(SwitchCase{"Hola", "hola", true, false, DiffSummary::Kind::identical, 0, 0, 1},
                    SwitchCase{"Hola", "hola", false, false, DiffSummary::Kind::counts, 1, 1, 0},
                    SwitchCase{"a   b", "a b", false, true, DiffSummary::Kind::identical, 0, 0, 1},
                    SwitchCase{"a   b", "a b", false, false, DiffSummary::Kind::counts, 1, 1, 0},
                    SwitchCase{"  A\tB ", "a b", true, true, DiffSummary::Kind::identical, 0, 0, 1},
                    // text pasted with Windows line ends matches the same text with plain ones
                    SwitchCase{"a\r\nb", "a\nb", false, false, DiffSummary::Kind::identical, 0, 0, 2},
                    SwitchCase{"", "a\nb", false, false, DiffSummary::Kind::counts, 2, 0, 0},
                    SwitchCase{"a", "", false, false, DiffSummary::Kind::counts, 0, 1, 0},
                    SwitchCase{"", "", false, false, DiffSummary::Kind::empty, 0, 0, 0}));

TEST(TextComparison, UnchangedLineShowsTheChangedTextsVersion)
{
    const DiffEngine::Result r =
        TextComparison::compare(QStringLiteral("Hola"), QStringLiteral("hola"), true, false, false);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0].kind, Kind::same);
    EXPECT_EQ(r.rows[0].text, QStringLiteral("hola"));
}

TEST(TextComparison, OnlyChangesFoldsUnchangedLinesFarFromAChange)
{
    const QString l = numbered(300);
    QString m = l;
    m.replace(QStringLiteral("línea 150\n"), QStringLiteral("línea CAMBIADA\n"));
    const DiffEngine::Result folded = TextComparison::compare(l, m, false, false, true);
    EXPECT_EQ(folded.added, 1);
    EXPECT_EQ(folded.removed, 1);
    EXPECT_EQ(folded.unchanged, 299); // counted before folding
    ASSERT_EQ(kinds(folded.rows), (QList<Kind>{Kind::hunk, Kind::same, Kind::same, Kind::same, Kind::del, Kind::add,
                                               Kind::same, Kind::same, Kind::same, Kind::hunk}));
    EXPECT_EQ(folded.rows[0].text, QStringLiteral("146 líneas iguales"));
    EXPECT_EQ(folded.rows[1].oldLine, 147);
    EXPECT_EQ(folded.rows[8].oldLine, 153);
    EXPECT_EQ(folded.rows[9].text, QStringLiteral("147 líneas iguales"));

    // Switched off, every unchanged line is a row.
    const DiffEngine::Result all = TextComparison::compare(l, m, false, false, false);
    EXPECT_EQ(all.rows.size(), 301);
    EXPECT_FALSE(kinds(all.rows).contains(Kind::hunk));
    EXPECT_EQ(all.unchanged, folded.unchanged);

    // Two changes close together keep every line between them; far apart,
    // the unchanged lines between them are folded.
    QString two = l;
    two.replace(QStringLiteral("línea 10\n"), QStringLiteral("diez\n"));
    two.replace(QStringLiteral("línea 14\n"), QStringLiteral("catorce\n"));
    two.replace(QStringLiteral("línea 200\n"), QStringLiteral("doscientos\n"));
    QStringList hunks;
    QList<int> keptOld;
    for (const DiffRow& row : TextComparison::compare(l, two, false, false, true).rows) {
        if (row.kind == Kind::hunk)
            hunks.append(row.text);
        else if (row.oldLine && *row.oldLine < 100)
            keptOld.append(*row.oldLine);
    }
    EXPECT_EQ(hunks, (QStringList{QStringLiteral("6 líneas iguales"), QStringLiteral("179 líneas iguales"),
                                  QStringLiteral("97 líneas iguales")}));
    EXPECT_EQ(keptOld, (QList<int>{7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));

    // No change at all: the texts fold into one row and are identical.
    const DiffEngine::Result same = TextComparison::compare(l, l, false, false, true);
    ASSERT_EQ(same.rows.size(), 1);
    EXPECT_EQ(same.rows[0].text, QStringLiteral("300 líneas iguales"));
    EXPECT_EQ(TextComparison::summary(same, l, l).kind, DiffSummary::Kind::identical);
}

TEST(TextComparison, TooManyLinesAreNotCalledIdentical)
{
    const QString big = QString(QStringLiteral("x\n")).repeated(20000); // 20001 lines
    for (const auto& [left, right] : {std::pair{big, QStringLiteral("x")}, std::pair{QStringLiteral("x"), big}}) {
        const DiffEngine::Result r = TextComparison::compare(left, right, false, false, true);
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0].kind, Kind::info);
        EXPECT_EQ(r.added + r.removed + r.unchanged, 0);
        const DiffSummary s = TextComparison::summary(r, left, right);
        EXPECT_EQ(s.kind, DiffSummary::Kind::tooLarge);
        EXPECT_EQ(
            s.message,
            QStringLiteral("Los textos son demasiado grandes para compararlos aquí (máximo 20000 líneas cada uno)."));
    }
    // Exactly the limit is still compared.
    const QString limit = QString(QStringLiteral("x\n")).repeated(19999) + u'x';
    const DiffEngine::Result r = TextComparison::compare(limit, limit, false, false, false);
    EXPECT_EQ(r.unchanged, 20000);
    EXPECT_EQ(TextComparison::summary(r, limit, limit).kind, DiffSummary::Kind::identical);
}

TEST(TextComparison, LanguageFollowsTheFirstNonEmptyText)
{
    EXPECT_EQ(TextComparison::language(QString(), QStringLiteral("\n\n  [1, 2]")), QStringLiteral("json"));
    EXPECT_EQ(TextComparison::language(QStringLiteral("hola"), QStringLiteral("{}")), QStringLiteral("txt"));
    EXPECT_EQ(TextComparison::language(QStringLiteral(" \n{"), QStringLiteral("x")), QStringLiteral("json"));
    EXPECT_EQ(TextComparison::language(QString(), QString()), QStringLiteral("txt"));
}
