// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devtools/Base64Text.h"
#include "devtools/JWTDecode.h"

namespace {

// URL-safe Base64 without padding, as tokens carry their segments.
QString segment(const QString& json)
{
    QString s = Base64Text::encode(json);
    s.replace(u'+', u'-');
    s.replace(u'/', u'_');
    while (s.endsWith(u'='))
        s.chop(1);
    return s;
}

const QString kHeader = QStringLiteral("{\"typ\":\"JWT\",\"alg\":\"HS256\"}");

QString token(const QString& payload)
{
    return segment(kHeader) + u'.' + segment(payload) + QStringLiteral(".firma");
}

} // namespace

TEST(JWTDecode, PartsTrimDropBearerAndSkipEmptyPieces)
{
    EXPECT_TRUE(JWTDecode::parts(QString()).isEmpty());
    EXPECT_TRUE(JWTDecode::parts(QStringLiteral("   ")).isEmpty());
    EXPECT_EQ(JWTDecode::parts(QStringLiteral(" a.b.c \n")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(JWTDecode::parts(QStringLiteral("a..b.")), (QStringList{"a", "b"}));
    EXPECT_EQ(JWTDecode::parts(QStringLiteral(".a.b")), (QStringList{"a", "b"}));
    EXPECT_EQ(JWTDecode::parts(QStringLiteral("Bearer a.b")), (QStringList{"a", "b"}));
    EXPECT_EQ(JWTDecode::parts(QStringLiteral("bEaReR a.b")), (QStringList{"a", "b"}));
    EXPECT_EQ(JWTDecode::parts(QStringLiteral("Bearer  a.b")), (QStringList{" a", "b"}));
    EXPECT_EQ(JWTDecode::tooFewPartsText(), QStringLiteral("Un JWT tiene tres partes separadas por puntos."));
    EXPECT_EQ(JWTDecode::signatureNote(), QStringLiteral("La firma no se verifica: solo se muestra el contenido."));
}

TEST(JWTDecode, SegmentsDecodeToIndentedJsonInTheTokensOrder)
{
    const QStringList p =
        JWTDecode::parts(token(QStringLiteral("{\"sub\":\"ana\",\"iat\":1,\"a\":[1,{\"z\":1,\"b\":2}]}")));
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(JWTDecode::decode(p.at(0)), QStringLiteral("{\n  \"typ\": \"JWT\",\n  \"alg\": \"HS256\"\n}"));
    EXPECT_EQ(JWTDecode::decode(p.at(1)),
              QStringLiteral("{\n  \"sub\": \"ana\",\n  \"iat\": 1,\n  \"a\": [\n    1,\n    "
                             "{\n      \"z\": 1,\n      \"b\": 2\n    }\n  ]\n}"));
    // Padding present or left out, URL-safe or standard alphabet.
    EXPECT_EQ(JWTDecode::decode(Base64Text::encode(QStringLiteral("[1]"))), QStringLiteral("[\n  1\n]"));
    EXPECT_EQ(JWTDecode::decode(QStringLiteral("WzFd")), QStringLiteral("[\n  1\n]"));
    EXPECT_EQ(JWTDecode::decode(segment(QStringLiteral("{\"k\":\"?\?>\"}"))),
              QStringLiteral("{\n  \"k\": \"?\?>\"\n}"));
}

TEST(JWTDecode, UndecodableSegmentsShowTheFailureText)
{
    const QString failure = QStringLiteral("(no se pudo decodificar)");
    for (const QString& s :
         {segment(QStringLiteral("\"texto\"")), segment(QStringLiteral("42")),
          QString(QStringLiteral(" ") + segment(kHeader)), QStringLiteral("eyJh\nIjoxfQ"), QStringLiteral("!!!!"),
          segment(QStringLiteral("{no es json}")), QStringLiteral("_w")}) // 0xFF: not UTF-8
        EXPECT_EQ(JWTDecode::decode(s), failure) << s.toStdString();
}

TEST(JWTDecode, ExpiryInThePastAndInTheFuture)
{
    const double now = 1700000000;
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    const QTimeZone utc = QTimeZone::utc();
    const auto past = JWTDecode::expiry(JWTDecode::parts(token(QStringLiteral("{\"exp\":1699996400}"))), now, es, utc);
    ASSERT_TRUE(past);
    EXPECT_TRUE(past->startsWith(QStringLiteral("Venció: "))) << past->toStdString();
    EXPECT_TRUE(past->contains(QStringLiteral("21:13"))) << past->toStdString();
    const auto future =
        JWTDecode::expiry(JWTDecode::parts(token(QStringLiteral("{\"exp\":1700003600.5}"))), now, es, utc);
    ASSERT_TRUE(future);
    EXPECT_TRUE(future->startsWith(QStringLiteral("Vence: "))) << future->toStdString();
    EXPECT_TRUE(future->contains(QStringLiteral("23:13"))) << future->toStdString();

    for (const QString& payload : {QStringLiteral("{\"exp\":\"1700003600\"}"), QStringLiteral("{}"),
                                   QStringLiteral("[1]"), QStringLiteral("{\"iat\":5}")})
        EXPECT_EQ(JWTDecode::expiry(JWTDecode::parts(token(payload)), now), std::nullopt) << payload.toStdString();
    EXPECT_EQ(JWTDecode::expiry(QStringList{segment(kHeader)}, now), std::nullopt);
    EXPECT_EQ(JWTDecode::expiry(QStringList{segment(kHeader), QStringLiteral("!!!")}, now), std::nullopt);
    // A claim no date can show is still reported.
    EXPECT_TRUE(JWTDecode::expiry(JWTDecode::parts(token(QStringLiteral("{\"exp\":1e400}"))), now).has_value());
}
