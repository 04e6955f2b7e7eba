// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devtools/Base64Text.h"
#include "devtools/HTMLEntities.h"
#include "devtools/StrictUtf8.h"
#include "devtools/UrlEncoding.h"

TEST(Base64Text, EncodesUtf8OnOneLine)
{
    EXPECT_EQ(Base64Text::encode(QString()), QString());
    EXPECT_EQ(Base64Text::encode(QStringLiteral("hola")), QStringLiteral("aG9sYQ=="));
    EXPECT_EQ(Base64Text::encode(QStringLiteral("ñ")), QStringLiteral("w7E="));
    const QString longText(200, u'x');
    EXPECT_FALSE(Base64Text::encode(longText).contains(u'\n'));
    EXPECT_EQ(Base64Text::decode(Base64Text::encode(longText)), longText);
}

TEST(Base64Text, DecodeIsTolerantInFormAndStrictInContent)
{
    struct Case
    {
        QString in;
        std::optional<QString> out;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("aG9sYQ=="), QStringLiteral("hola")},
        {QStringLiteral("aG9sYQ"), QStringLiteral("hola")},          // padding left out
        {QStringLiteral("aG9sYSE"), QStringLiteral("hola!")},        // seven characters
        {QStringLiteral("Pz8_Pz8-"), QStringLiteral("????\?>")},     // URL-safe alphabet
        {QStringLiteral("aG9s\n YQ==\r\n"), QStringLiteral("hola")}, // broken over lines
        {QStringLiteral("aG9sY"), std::nullopt},                     // one character over
        {QStringLiteral("aG9s*Q=="), std::nullopt},                  // not in the alphabet
        {QStringLiteral("aG=9sYQ="), std::nullopt},                  // padding inside
        {QStringLiteral("aG9sYQ==aG9s"), std::nullopt},              // padding before more groups
        {QStringLiteral("iVBORw0KGgo="), std::nullopt},              // PNG signature: not UTF-8
        {QStringLiteral("77u/aA=="), QString(QChar(0xFEFF)) + u'h'}, // a BOM is kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base64Text::decode(c.in), c.out) << c.in.toStdString();
}

TEST(StrictUtf8, RefusesOverlongSurrogatesAndCutSequences)
{
    EXPECT_EQ(StrictUtf8::decode(QByteArray("\xC3\xB1", 2)), QStringLiteral("ñ"));
    EXPECT_EQ(StrictUtf8::decode(QByteArray("\xF0\x9F\x98\x80", 4)), QStringLiteral("😀"));
    for (const QByteArray& bad :
         {QByteArray("\xC0\xAF", 2), QByteArray("\xE0\x80\xAF", 3), QByteArray("\xED\xA0\x80", 3),
          QByteArray("\xF4\x90\x80\x80", 4), QByteArray("\xC3", 1), QByteArray("a\xFF", 2), QByteArray("\x80", 1)})
        EXPECT_EQ(StrictUtf8::decode(bad), std::nullopt) << bad.toHex().toStdString();
}

TEST(UrlEncoding, EncodesLikeEncodeURIComponent)
{
    EXPECT_EQ(UrlEncoding::uriComponentAllowed().size(), 71);
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral(" "), QStringLiteral("%20")},
        {QStringLiteral("ñ"), QStringLiteral("%C3%B1")},
        {QStringLiteral("-_.!~*'()"), QStringLiteral("-_.!~*'()")},
        {QStringLiteral("/?&=+"), QStringLiteral("%2F%3F%26%3D%2B")},
        {QStringLiteral("a b&c=ñ/?"), QStringLiteral("a%20b%26c%3D%C3%B1%2F%3F")},
        {QStringLiteral("😀"), QStringLiteral("%F0%9F%98%80")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncoding::encode(c.in), c.out) << c.in.toStdString();
    // An unpaired surrogate is not text that UTF-8 can carry.
    EXPECT_EQ(UrlEncoding::encode(QString(QChar(0xD800))), std::nullopt);
}

TEST(UrlEncoding, DecodeFailsOnMalformedEscapesAndKeepsPlus)
{
    struct Case
    {
        QString in;
        std::optional<QString> out;
    };
    const Case cases[] = {
        {QStringLiteral("a%20b%26c%3D%C3%B1%2F%3F"), QStringLiteral("a b&c=ñ/?")},
        {QStringLiteral("%2B"), QStringLiteral("+")},
        {QStringLiteral("a+b"), QStringLiteral("a+b")},
        {QStringLiteral("%c3%b1"), QStringLiteral("ñ")},
        {QStringLiteral("ñ%20"), QStringLiteral("ñ ")},
        {QStringLiteral("%zz"), std::nullopt},
        {QStringLiteral("abc%"), std::nullopt},
        {QStringLiteral("abc%4"), std::nullopt},
        {QStringLiteral("%C3"), std::nullopt}, // a cut UTF-8 sequence
        {QStringLiteral("%FF"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncoding::decode(c.in), c.out) << c.in.toStdString();
}

TEST(HTMLEntities, TableHoldsTheFortyFiveNames)
{
    const auto& t = HTMLEntities::named();
    EXPECT_EQ(t.size(), 45);
    EXPECT_EQ(t.value(QStringLiteral("euro")), QStringLiteral("€"));
    EXPECT_EQ(t.value(QStringLiteral("Ntilde")), QStringLiteral("Ñ"));
    EXPECT_EQ(t.value(QStringLiteral("nbsp")), QString(QChar(0xA0)));
    EXPECT_FALSE(t.contains(QStringLiteral("AMP")));
}

TEST(HTMLEntities, DecodeReplacesValidReferencesInOnePass)
{
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("&lt;b&gt;"), QStringLiteral("<b>")},
        {QStringLiteral("&#65;&#x41;&#X41;"), QStringLiteral("AAA")},
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")}, // one pass
        {QStringLiteral("&desconocida;"), QStringLiteral("&desconocida;")},
        {QStringLiteral("&AMP;"), QStringLiteral("&AMP;")},                   // names are case-sensitive
        {QStringLiteral("&amp"), QStringLiteral("&amp")},                     // no semicolon
        {QStringLiteral("&#xD800;"), QStringLiteral("&#xD800;")},             // surrogate
        {QStringLiteral("&#1114112;"), QStringLiteral("&#1114112;")},         // beyond the last code point
        {QStringLiteral("&#99999999999;"), QStringLiteral("&#99999999999;")}, // too large for 32 bits
        {QStringLiteral("&#x;&#;&;"), QStringLiteral("&#x;&#;&;")},
        {QStringLiteral("&&amp;&"), QStringLiteral("&&&")},
        {QStringLiteral("&#x1F600;"), QStringLiteral("😀")},
        {QStringLiteral("<b>hola</b>"), QStringLiteral("<b>hola</b>")},
        {QStringLiteral("a &amp; b &lt;b&gt; &#233; &#x1F600; &ntilde; &desconocida;"),
         QStringLiteral("a & b <b> é 😀 ñ &desconocida;")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HTMLEntities::decode(c.in), c.out) << c.in.toStdString();
}

TEST(HTMLEntities, EncodeEscapesTheFiveCharactersOnly)
{
    EXPECT_EQ(HTMLEntities::encode(QStringLiteral("a<b & 'c' \"d\" > ñ😀")),
              QStringLiteral("a&lt;b &amp; &#39;c&#39; &quot;d&quot; &gt; ñ😀"));
    EXPECT_EQ(HTMLEntities::decode(HTMLEntities::encode(QStringLiteral("<'&\">"))), QStringLiteral("<'&\">"));
}
