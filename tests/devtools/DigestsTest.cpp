// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devtools/Digests.h"

TEST(Digests, PublishedVectorsOfAbcAndOfNothing)
{
    const QList<DigestRow> abc = Digests::rows(QStringLiteral("abc"), false);
    const QList<DigestRow> expected = {
        {"MD5", "900150983cd24fb0d6963f7d28e17f72"},
        {"SHA-1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SHA-256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SHA-384", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {"SHA-512", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
                    "454d4423643ce80e2a9ac94fa54ca49f"},
    };
    EXPECT_EQ(abc, expected);

    const QList<DigestRow> empty = Digests::rows(QString(), false);
    ASSERT_EQ(empty.size(), 5);
    EXPECT_EQ(empty.at(0).value, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(empty.at(1).value, QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(empty.at(2).value, QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    const int lengths[] = {32, 40, 64, 96, 128};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(empty.at(i).value.size(), lengths[i]);
}

TEST(Digests, UpperCaseChangesOnlyTheLetters)
{
    const QList<DigestRow> lower = Digests::rows(QStringLiteral("abc"), false);
    const QList<DigestRow> upper = Digests::rows(QStringLiteral("abc"), true);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(upper.at(i).name, lower.at(i).name);
        EXPECT_EQ(upper.at(i).value, lower.at(i).value.toUpper());
    }
}

TEST(Digests, TextIsHashedAsTypedInUtf8)
{
    const QList<DigestRow> plain = Digests::rows(QStringLiteral("abc"), false);
    for (const QString& variant : {QStringLiteral("abc\n"), QStringLiteral("abc ")}) {
        const QList<DigestRow> other = Digests::rows(variant, false);
        for (int i = 0; i < 5; ++i)
            EXPECT_NE(other.at(i).value, plain.at(i).value);
    }
    EXPECT_EQ(Digests::rows(QStringLiteral("ñ"), false).at(0).value,
              Digests::hex(Digests::Algorithm::md5, QByteArray("\xC3\xB1", 2)));
}
