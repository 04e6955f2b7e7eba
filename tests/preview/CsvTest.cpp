// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "preview/CSV.h"

namespace {

using Rows = QList<QStringList>;

Rows parse(const QString& text, int maxRows = 1000, int maxColumns = 40, QChar delimiter = u',')
{
    return CSV::parse(text, delimiter, maxRows, maxColumns);
}

std::string show(const Rows& rows)
{
    std::string out;
    for (const QStringList& row : rows)
        out += "[" + row.join(QStringLiteral("|")).toStdString() + "]";
    return out;
}

} // namespace

TEST(CSV, QuotedFieldsWithDelimitersAndDoubledQuotes)
{
    const Rows rows = parse(QStringLiteral("a,b\r\n\"x, y\",\"dice \"\"hola\"\"\"\n"));
    EXPECT_EQ(rows, (Rows{{QStringLiteral("a"), QStringLiteral("b")},
                          {QStringLiteral("x, y"), QStringLiteral("dice \"hola\"")}}))
        << show(rows);
}

TEST(CSV, Delimiter)
{
    const struct
    {
        const char16_t* text;
        char16_t delimiter;
    } cases[] = {
        {u"n;e;c\n1;2;3", u';'},   {u"a,b;c\n;;;;;;", u','}, // a tie goes to comma; later lines do not count
        {u"a\tb\tc", u'\t'},       {u"a;b\tc\td", u'\t'},
        {u"a;b;c\td\te", u';'}, // tab must beat semicolon, not only comma
        {u"sin nada", u','},       {u"", u','},
        {u"\"a;b;c;d\",e", u';'},                                   // quotes are not taken into account
        {u"a,b\r\nc;d;e;f", u','}, {u"a;b;c\u2028x,y,z,w,v", u';'}, // a line separator ends the first line
        {u"a,\u0301b;c;d", u';'},                                   // a comma with a combining accent is no comma
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSV::delimiter(QString::fromUtf16(c.text)), QChar(c.delimiter))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(CSV, RowCapStopsParsing)
{
    EXPECT_EQ(parse(QStringLiteral("1\n2\n3"), 2), (Rows{{QStringLiteral("1")}, {QStringLiteral("2")}}));
    EXPECT_EQ(parse(QStringLiteral("1\n2\n3\n"), 3).size(), 3);
    EXPECT_TRUE(parse(QStringLiteral("1\n2"), 0).isEmpty());
}

TEST(CSV, LinesAndQuotes)
{
    const struct
    {
        const char16_t* text;
        Rows rows;
    } cases[] = {
        {u"a\n\nb", {{QStringLiteral("a")}, {QString()}, {QStringLiteral("b")}}},
        {u"a,b\n", {{QStringLiteral("a"), QStringLiteral("b")}}},
        {u"a,b\n\n", {{QStringLiteral("a"), QStringLiteral("b")}, {QString()}}},
        {u"\"l\u00EDnea 1\nl\u00EDnea 2\",z",
         {{QString::fromUtf16(u"l\u00EDnea 1\nl\u00EDnea 2"), QStringLiteral("z")}}},
        {u"ab\"c\"d,e", {{QStringLiteral("ab\"c\"d"), QStringLiteral("e")}}},
        {u"\"x\"yz,w", {{QStringLiteral("xyz"), QStringLiteral("w")}}},
        {u"\"abierta,\nsin cerrar", {{QStringLiteral("abierta,\nsin cerrar")}}},
        {u"a,\"\"", {{QStringLiteral("a"), QString()}}},
        {u"\"\"\"\"", {{QStringLiteral("\"")}}},
        {u" a , b ", {{QStringLiteral(" a "), QStringLiteral(" b ")}}},
        {u"a,", {{QStringLiteral("a"), QString()}}},
        {u",", {{QString(), QString()}}},
        {u"", {}},
        {u"\n", {{QString()}}},
        // Every line break, a CR LF pair counting once.
        {u"1\r\n2\r3\v4\f5\u00856\u20287\u20298",
         {{QStringLiteral("1")},
          {QStringLiteral("2")},
          {QStringLiteral("3")},
          {QStringLiteral("4")},
          {QStringLiteral("5")},
          {QStringLiteral("6")},
          {QStringLiteral("7")},
          {QStringLiteral("8")}}},
        {u"\"x\"\r\ny", {{QStringLiteral("x")}, {QStringLiteral("y")}}},
        // A quote or a comma with a combining mark is a character of its own.
        {u"\"\u0301a,b", {{QString::fromUtf16(u"\"\u0301a"), QStringLiteral("b")}}},
        {u"a,\u0301b", {{QString::fromUtf16(u"a,\u0301b")}}},
    };
    for (const auto& c : cases) {
        const Rows rows = parse(QString::fromUtf16(c.text));
        EXPECT_EQ(rows, c.rows) << QString::fromUtf16(c.text).toStdString() << " gave " << show(rows);
    }
}

TEST(CSV, ColumnCapDropsFieldsButReadsTheLineToItsEnd)
{
    QStringList fifty;
    for (int i = 1; i <= 50; ++i)
        fifty << QString::number(i);
    const Rows rows = parse(fifty.join(QLatin1Char(',')) + QStringLiteral("\nsiguiente,linea"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], fifty.mid(0, 40));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("siguiente"), QStringLiteral("linea")}));
    // The field in progress at the end of the text is dropped too.
    EXPECT_EQ(parse(QStringLiteral("a,b,c"), 10, 2), (Rows{{QStringLiteral("a"), QStringLiteral("b")}}));
}

TEST(CSV, OtherDelimiters)
{
    EXPECT_EQ(parse(QStringLiteral("a;b,c;d"), 10, 40, u';'),
              (Rows{{QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("d")}}));
    EXPECT_EQ(parse(QStringLiteral("a,b\tc"), 10, 40, u'\t'), (Rows{{QStringLiteral("a,b"), QStringLiteral("c")}}));
}
