// SPDX-License-Identifier: GPL-3.0-or-later
// The exact results the built-in self-test expects of the developer tools'
// conversions, asserted on the same operations it calls.
#include <gtest/gtest.h>

#include "devtools/Base64Text.h"
#include "devtools/ColorValues.h"
#include "devtools/Digests.h"
#include "devtools/HTMLEntities.h"
#include "devtools/JSONFormat.h"
#include "devtools/NumberBase.h"
#include "devtools/UrlEncoding.h"

namespace {

const QString kJson = QStringLiteral("{\"b\":1,\"a\":{\"z\":[],\"y\":{}},\"big\":12345678901234567890}");

} // namespace

TEST(ConversionChecks, JsonKeepsOrderAndLargeNumbers)
{
    ASSERT_EQ(kJson.size(), 54);
    Result<QString> r = JSONFormat::format(kJson, true, QStringLiteral("  "), false);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->startsWith(QStringLiteral("{\n  \"b\": 1,\n  \"a\": {"))) << r->toStdString();
    EXPECT_TRUE(r->contains(QStringLiteral("12345678901234567890")));
    EXPECT_TRUE(r->contains(QStringLiteral("\"z\": []")));
}

TEST(ConversionChecks, JsonSortsKeys)
{
    Result<QString> r = JSONFormat::format(kJson, false, QString(), true);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->startsWith(QStringLiteral("{\"a\":"))) << r->toStdString();
    EXPECT_EQ(r.value(), QStringLiteral("{\"a\":{\"y\":{},\"z\":[]},\"b\":1,\"big\":12345678901234567890}"));
}

TEST(ConversionChecks, JsonMinifiesOutsideStrings)
{
    Result<QString> r = JSONFormat::format(QStringLiteral("{ \"a\" : \"x y\" }"), false, QString(), false);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), QStringLiteral("{\"a\":\"x y\"}"));
}

TEST(ConversionChecks, JsonMissingValueIsAnError)
{
    EXPECT_FALSE(JSONFormat::format(QStringLiteral("{\"a\":}"), true, QStringLiteral("  "), false).ok());
}

TEST(ConversionChecks, Base64WithoutPaddingAndUrlSafe)
{
    EXPECT_EQ(Base64Text::decode(QStringLiteral("aG9sYQ")), QStringLiteral("hola"));
    EXPECT_EQ(Base64Text::decode(QStringLiteral("Pz8_Pz8-")), QStringLiteral("????\?>"));
}

TEST(ConversionChecks, HtmlEntities)
{
    EXPECT_EQ(HTMLEntities::decode(QStringLiteral("a &amp; b &lt;b&gt; &#233; &#x1F600; &ntilde; &desconocida;")),
              QStringLiteral("a & b <b> é 😀 ñ &desconocida;"));
    EXPECT_EQ(HTMLEntities::decode(QStringLiteral("<b>hola</b>")), QStringLiteral("<b>hola</b>"));
}

TEST(ConversionChecks, UrlLikeEncodeURIComponent)
{
    EXPECT_EQ(UrlEncoding::encode(QStringLiteral("a b&c=ñ/?")), QStringLiteral("a%20b%26c%3D%C3%B1%2F%3F"));
}

TEST(ConversionChecks, BasePrefixOnlyAtTheStart)
{
    EXPECT_EQ(NumberBase::parse(QStringLiteral("10b"), 16), 267);
    EXPECT_EQ(NumberBase::parse(QStringLiteral("0xFF"), 16), 255);
    EXPECT_EQ(NumberBase::parse(QStringLiteral("0b101"), 2), 5);
    EXPECT_EQ(NumberBase::parse(QStringLiteral("-12"), 10), -12);
}

TEST(ConversionChecks, Md5AndSha256OfAbc)
{
    const QByteArray abc("abc");
    EXPECT_EQ(Digests::hex(Digests::Algorithm::md5, abc), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Digests::hex(Digests::Algorithm::sha256, abc),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(ConversionChecks, ColourHex)
{
    EXPECT_TRUE(ColorValues::parseHex(QStringLiteral("#D97857")).has_value());
    EXPECT_TRUE(ColorValues::parseHex(QStringLiteral("abc")).has_value());
    EXPECT_FALSE(ColorValues::parseHex(QStringLiteral("zzz")).has_value());
}
