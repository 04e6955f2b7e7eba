// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSet>

#include "vault/VaultPassword.h"

TEST(VaultPassword, RuleCountsCharactersThenDistinctOnes)
{
    const QString tooShort = QStringLiteral("Usa al menos 12 caracteres.");
    const QString repeats = QStringLiteral("Repite menos caracteres.");
    const struct
    {
        QString candidate;
        std::optional<QString> expected;
    } table[] = {
        {QString(), tooShort},
        {QStringLiteral("Abc!234xyZ?"), tooShort},      // 11, all different
        {QStringLiteral("abcdefabcdef"), std::nullopt}, // 12 with 6 distinct
        {QString(16, QLatin1Char('a')), repeats},
        {QStringLiteral("abcdeabcdeab"), repeats}, // 12 from 5 distinct
        {QStringLiteral("abcdefghijk\u00E9"), std::nullopt},
        // "e" + combining acute is one character: 11 in all.
        {QStringLiteral("abcdefghije\u0301"), tooShort},
        // 12 characters; the accented letter is a character of its own,
        // distinct from the plain one.
        {QStringLiteral("aaaabbbbcdee\u0301"), std::nullopt},
        {QStringLiteral("aaaabbbbcd\u00E9e\u0301"), repeats}, // é twice, in two forms: 5 distinct
        {QStringLiteral("🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂"), repeats},
        {QStringLiteral("👍🏽1234567890x"), std::nullopt}, // the emoji with its skin tone is one
        {QStringLiteral("👍🏽123456789x"), tooShort},
    };
    for (const auto& row : table)
        EXPECT_EQ(VaultPassword::problem(row.candidate), row.expected) << row.candidate.toStdString();
}

TEST(VaultPassword, GeneratedPasswordsComeFromTheAlphabet)
{
    const QString alphabet = VaultPassword::alphabet();
    EXPECT_EQ(alphabet, QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!@#$%*+-_?"));
    EXPECT_EQ(alphabet.size(), 67);
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString p = VaultPassword::generate(20);
        ASSERT_EQ(p.size(), 20);
        for (QChar c : p)
            EXPECT_TRUE(alphabet.contains(c)) << p.toStdString();
        for (QChar c : {u'l', u'I', u'O', u'0', u'1'})
            EXPECT_FALSE(p.contains(c));
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 50);
    EXPECT_TRUE(VaultPassword::generate(0).isEmpty());
    EXPECT_TRUE(VaultPassword::generate(-3).isEmpty());
    EXPECT_EQ(VaultPassword::generate(1000).size(), 1000);
}

TEST(VaultPassword, EveryCharacterOfTheAlphabetIsDrawn)
{
    // 67 characters over 20,000 draws: each appears about 300 times; missing
    // one would mean the mapping never reaches it.
    QSet<QChar> drawn;
    const QString many = VaultPassword::generate(20000);
    for (QChar c : many)
        drawn.insert(c);
    EXPECT_EQ(drawn.size(), 67);
}
