// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "preview/MarkdownDocument.h"

using Kind = MarkdownRow::Kind;

namespace {

std::string kindName(Kind k)
{
    switch (k) {
    case Kind::code:
        return "code";
    case Kind::heading:
        return "heading";
    case Kind::bullet:
        return "bullet";
    case Kind::quote:
        return "quote";
    case Kind::tableRow:
        return "tableRow";
    case Kind::rule:
        return "rule";
    case Kind::paragraph:
        return "paragraph";
    case Kind::blank:
        return "blank";
    }
    return "?";
}

MarkdownBlock prose(const QString& text)
{
    return MarkdownBlock{false, {}, text};
}

} // namespace

TEST(MarkdownDocument, Lines)
{
    const struct
    {
        const char16_t* line;
        Kind kind;
        const char16_t* text;
        int level;
        int indent;
    } cases[] = {
        {u"# T\u00EDtulo", Kind::heading, u"T\u00EDtulo", 1, 0},
        {u"## Palabra", Kind::heading, u"Palabra", 2, 0},
        {u"###### Seis", Kind::heading, u"Seis", 6, 0},
        {u"   ### Sangrado  ", Kind::heading, u"Sangrado", 3, 0},
        {u"####### Siete", Kind::paragraph, u"####### Siete", 0, 0},
        {u"#Pegado", Kind::paragraph, u"#Pegado", 0, 0},
        {u"1. Numerado", Kind::paragraph, u"1. Numerado", 0, 0},
        {u"___", Kind::paragraph, u"___", 0, 0},
        {u"- - -", Kind::bullet, u"- -", 0, 0},
        {u"* uno **dos**", Kind::bullet, u"uno **dos**", 0, 0},
        {u"    - hondo", Kind::bullet, u"hondo", 0, 24},
        {u"\t- tabulado", Kind::bullet, u"tabulado", 0, 0},
        {u"  \t- mixto", Kind::bullet, u"mixto", 0, 12},
        {u"-sin espacio", Kind::paragraph, u"-sin espacio", 0, 0},
        {u"> cita", Kind::quote, u"cita", 0, 0},
        {u">   con blancos  ", Kind::quote, u"con blancos", 0, 0},
        {u"| a | *b* | [c](x) |", Kind::tableRow, u"| a | *b* | [c](x) |", 0, 0},
        {u"  |x|  ", Kind::tableRow, u"|x|", 0, 0},
        {u"---", Kind::rule, u"", 0, 0},
        {u"  ***\t", Kind::rule, u"", 0, 0},
        {u"----", Kind::paragraph, u"----", 0, 0},
        {u"  texto con *\u00E9nfasis*  ", Kind::paragraph, u"  texto con *\u00E9nfasis*  ", 0, 0},
        {u"   \t ", Kind::blank, u"", 0, 0},
        {u"", Kind::blank, u"", 0, 0},
        {u"## Fin de l\u00EDnea CR\r", Kind::heading, u"Fin de l\u00EDnea CR", 2, 0},
        {u"\r", Kind::blank, u"", 0, 0},
        {u"\u00A0", Kind::paragraph, u"\u00A0", 0, 0},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        const MarkdownRow row = MarkdownDocument::line(line);
        EXPECT_EQ(kindName(row.kind), kindName(c.kind)) << line.toStdString();
        EXPECT_EQ(row.text, QString::fromUtf16(c.text)) << line.toStdString();
        EXPECT_EQ(row.level, c.level) << line.toStdString();
        EXPECT_EQ(row.indent, c.indent) << line.toStdString();
    }
}

TEST(MarkdownDocument, BlocksBecomeRowsInOrder)
{
    const QList<MarkdownBlock> blocks{
        prose(QStringLiteral("# Guía\n\nTexto")),
        MarkdownBlock{true, QStringLiteral("python"), QStringLiteral("let a = 1\nlet b = 2")},
        prose(QStringLiteral("- fin\r\n---")),
    };
    const QList<MarkdownRow> rows = MarkdownDocument::rows(blocks);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].kind, Kind::heading);
    EXPECT_EQ(rows[1].kind, Kind::paragraph);
    EXPECT_EQ(rows[1].text, QStringLiteral("Texto"));
    EXPECT_EQ(rows[2].kind, Kind::code);
    EXPECT_EQ(rows[2].language, QStringLiteral("python"));
    EXPECT_EQ(rows[2].text, QStringLiteral("let a = 1\nlet b = 2"));
    EXPECT_EQ(rows[2].maxLines, 600);
    EXPECT_EQ(rows[3].kind, Kind::bullet);
    EXPECT_EQ(rows[3].text, QStringLiteral("fin"));
    EXPECT_EQ(rows[4].kind, Kind::rule);
}

TEST(MarkdownDocument, ProseBlockShowsItsFirst3000Lines)
{
    QStringList lines;
    for (int i = 1; i <= 5000; ++i)
        lines << QStringLiteral("linea %1").arg(i);
    const QList<MarkdownRow> rows =
        MarkdownDocument::rows({prose(lines.join(u'\n')), prose(QStringLiteral("despues"))});
    ASSERT_EQ(rows.size(), 3001);
    EXPECT_EQ(rows[2999].text, QStringLiteral("linea 3000"));
    EXPECT_EQ(rows[3000].text, QStringLiteral("despues")); // the next block starts afresh

    // Blank lines count towards the cap though they draw nothing.
    const QList<MarkdownRow> sparse = MarkdownDocument::rows({prose(QString(3000, u'\n') + QStringLiteral("oculta"))});
    EXPECT_TRUE(sparse.isEmpty());
}
