// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devtools/DevToolsDebug.h"
#include "devtools/JSONFormat.h"
#include "devtools/JsonText.h"

namespace {

const QString two = QStringLiteral("  ");

QString pretty2(const QString& s)
{
    Result<QString> r = JSONFormat::format(s, true, two, false);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().toStdString());
    return r.ok() ? r.value() : QString();
}

} // namespace

TEST(JSONFormat, PrettyReindentsAsTyped)
{
    EXPECT_EQ(JSONFormat::pretty(QStringLiteral("{\"a\":1,\"b\":{\"c\":[]}}"), two),
              QStringLiteral("{\n  \"a\": 1,\n  \"b\": {\n    \"c\": []\n  }\n}"));
    EXPECT_EQ(JSONFormat::pretty(QString(), two), QString());
    // Empty containers stay closed, also with whitespace inside and nested.
    EXPECT_EQ(pretty2(QStringLiteral("{ \"a\": { \r\n }, \"b\": [ \n ], \"c\": [{}] }")),
              QStringLiteral("{\n  \"a\": {},\n  \"b\": [],\n  \"c\": [\n    {}\n  ]\n}"));
    // Structure characters and escaped quotes inside strings are copied.
    EXPECT_EQ(pretty2(QStringLiteral("[\"a,b:{c}[d]\",\"q\\\"{,\"]")),
              QStringLiteral("[\n  \"a,b:{c}[d]\",\n  \"q\\\"{,\"\n]"));
    // Numbers and escapes stay exactly as typed, keys keep their order.
    EXPECT_EQ(pretty2(QStringLiteral("{\"z\":1.50,\"a\":\"\\u00e9\"}")),
              QStringLiteral("{\n  \"z\": 1.50,\n  \"a\": \"\\u00e9\"\n}"));
}

TEST(JSONFormat, ScalarsPassUnchangedInEveryForm)
{
    for (int indent : {2, 4, 0, -1}) {
        for (const QString& s : {QStringLiteral("1"), QStringLiteral("\"hola mundo\""), QStringLiteral("null")}) {
            const JSONToolOutput out = JSONFormat::toolOutput(s, indent, false);
            EXPECT_EQ(out.output, s);
            EXPECT_EQ(out.error, std::nullopt);
            EXPECT_TRUE(out.showsValid());
        }
    }
}

TEST(JSONFormat, IndentChoicesTabAndMinified)
{
    const QString in = QStringLiteral("{\"a\": [1, 2], \"s\": \"x y\"}");
    EXPECT_EQ(JSONFormat::indentText(2), QStringLiteral("  "));
    EXPECT_EQ(JSONFormat::indentText(4), QStringLiteral("    "));
    EXPECT_EQ(JSONFormat::indentText(0), QStringLiteral("\t"));
    EXPECT_EQ(JSONFormat::indentText(-1), QString());
    EXPECT_EQ(JSONFormat::toolOutput(in, 0, false).output,
              QStringLiteral("{\n\t\"a\": [\n\t\t1,\n\t\t2\n\t],\n\t\"s\": \"x y\"\n}"));
    EXPECT_EQ(JSONFormat::toolOutput(in, 4, false).output,
              QStringLiteral("{\n    \"a\": [\n        1,\n        2\n    ],\n    \"s\": \"x y\"\n}"));
    EXPECT_EQ(JSONFormat::toolOutput(in, -1, false).output, QStringLiteral("{\"a\":[1,2],\"s\":\"x y\"}"));
    EXPECT_EQ(JSONFormat::minify(QStringLiteral(" [ \"a \\\" b\" ,\t1 ]\n")), QStringLiteral("[\"a \\\" b\",1]"));
}

TEST(JSONFormat, CarriageReturnLineEndsFormatLikeLineFeeds)
{
    const QString lf = QStringLiteral("{\n  \"a\": [\n    1\n  ]\n}\n");
    QString crlf = lf;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    for (int indent : {2, 4, 0, -1})
        EXPECT_EQ(JSONFormat::toolOutput(crlf, indent, false), JSONFormat::toolOutput(lf, indent, false));
}

TEST(JSONFormat, SortingKeysKeepsValuesWhole)
{
    const JSONToolOutput out =
        JSONFormat::toolOutput(QStringLiteral("{\"b\":{\"y\":1,\"x\":2},\"a\":12345678901234567890}"), 2, true);
    EXPECT_EQ(out.output,
              QStringLiteral("{\n  \"a\": 12345678901234567890,\n  \"b\": {\n    \"x\": 2,\n    \"y\": 1\n  }\n}"));
    // Keys compare by their decoded value; equal keys keep their order.
    Result<QString> r = JsonText::rewrite(QStringLiteral("{\"\\u0062\":1,\"a\":2,\"a\":3}"), true);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), QStringLiteral("{\"a\":2,\"a\":3,\"\\u0062\":1}"));
}

TEST(JSONFormat, BlankInputGivesNothingAndNoMessage)
{
    for (const QString& s : {QString(), QStringLiteral("   \n\t \r\n")}) {
        const JSONToolOutput out = JSONFormat::toolOutput(s, 2, false);
        EXPECT_EQ(out.output, QString());
        EXPECT_EQ(out.error, std::nullopt);
        EXPECT_FALSE(out.showsValid());
    }
}

TEST(JSONFormat, InvalidJsonGivesTheMessageAndNoResult)
{
    const QString cases[] = {
        QStringLiteral("[1, 2,]"), // trailing comma
        QStringLiteral("{\"a\": 1,}"),
        QStringLiteral("// nota\n{}"), // comment
        QStringLiteral("{'a': 1}"),    // single quotes
        QStringLiteral("{\"a\":}"),    // missing value
        QStringLiteral("[01]"),        // leading zero
        QStringLiteral("[1] [2]"),     // two values
        QStringLiteral("\"sin cerrar"),
        QStringLiteral("[\"\\x\"]"),  // bad escape
        QStringLiteral("[\"a\tb\"]"), // raw control character
        QStringLiteral("[tru]"),        QStringLiteral("[-]"),
        QStringLiteral("{\"a\" 1}"),    QString(3000, u'[') + QString(3000, u']'), // nested beyond the reader's depth
    };
    for (const QString& s : cases) {
        SCOPED_TRACE(s.left(40).toStdString());
        for (bool sort : {false, true}) {
            const JSONToolOutput out = JSONFormat::toolOutput(s, 2, sort);
            EXPECT_EQ(out.output, QString());
            ASSERT_TRUE(out.error.has_value());
            EXPECT_TRUE(out.error->startsWith(QStringLiteral("JSON no válido: "))) << out.error->toStdString();
            EXPECT_GT(out.error->size(), 16);
            EXPECT_FALSE(out.showsValid());
        }
    }
    // The detail names where the reader stopped.
    EXPECT_EQ(*JSONFormat::toolOutput(QStringLiteral("{\n  \"a\": }"), 2, false).error,
              QStringLiteral("JSON no válido: carácter inesperado «}» (línea 2, columna 8)"));
    EXPECT_EQ(*JSONFormat::toolOutput(QStringLiteral("[😀]"), 2, false).error,
              QStringLiteral("JSON no válido: carácter inesperado «😀» (línea 1, columna 2)"));
}

TEST(JSONFormat, DeepButReasonableNestingIsAccepted)
{
    const QString deep = QString(1000, u'[') + QString(1000, u']');
    EXPECT_TRUE(JSONFormat::format(deep, false, QString(), true).ok());
}

TEST(DevToolsDebug, SampleTextIsAbsentUntilSet)
{
    EXPECT_EQ(DevToolsDebug::sampleJSON(), std::nullopt);
    DevToolsDebug::setSampleJSON(QStringLiteral("{}"));
    EXPECT_EQ(DevToolsDebug::sampleJSON(), QStringLiteral("{}"));
    DevToolsDebug::setSampleJSON(std::nullopt);
    EXPECT_EQ(DevToolsDebug::sampleJSON(), std::nullopt);
}
