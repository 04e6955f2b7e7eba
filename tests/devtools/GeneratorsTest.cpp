// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "devtools/Generators.h"

namespace {

// A fixed sequence of words for tests that need to see every branch.
Generators::RandomWords sequence(QList<quint32> words)
{
    auto state = std::make_shared<std::pair<QList<quint32>, qsizetype>>(std::move(words), 0);
    return [state] {
        const quint32 w = state->first.at(state->second % state->first.size());
        ++state->second;
        return w;
    };
}

} // namespace

TEST(Generators, UniformRejectsTheBiasedTop)
{
    // 2^32 % 3 == 1: the largest word is rejected, the next one is used.
    EXPECT_EQ(Generators::uniform(3, sequence({0xFFFFFFFFu, 4u})), 1u);
    EXPECT_EQ(Generators::uniform(1, sequence({7u})), 0u);
    const auto random = Generators::systemRandom();
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(Generators::uniform(25, random), 25u);
}

TEST(Generators, UuidsFollowTheOptions)
{
    const QRegularExpression canonical(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QStringList lines = Generators::uuids(UuidOptions{}).split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    for (const QString& l : lines)
        EXPECT_TRUE(canonical.match(l).hasMatch()) << l.toStdString();
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 5);

    const QRegularExpression bare(QStringLiteral("^[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}$"));
    const QString upper = Generators::uuids(UuidOptions{3, true, false});
    EXPECT_FALSE(upper.endsWith(u'\n'));
    for (const QString& l : upper.split(u'\n'))
        EXPECT_TRUE(bare.match(l).hasMatch()) << l.toStdString();
    EXPECT_EQ(Generators::uuids(UuidOptions{500}).split(u'\n').size(), 500);
    EXPECT_EQ(Generators::uuids(UuidOptions{9999}).split(u'\n').size(), 500);
    EXPECT_EQ(Generators::uuids(UuidOptions{0}).split(u'\n').size(), 1);
}

TEST(Generators, PasswordsUseOnlyTheChosenClassesAndEachAtLeastOnce)
{
    const QStringList& classes = Generators::passwordClasses();
    ASSERT_EQ(classes.size(), 4);
    EXPECT_EQ(classes.at(0).size() + classes.at(1).size() + classes.at(2).size() + classes.at(3).size(), 80);
    const QString pool = classes.join(QString());
    EXPECT_EQ(QSet<QChar>(pool.begin(), pool.end()).size(), 80);
    for (QChar c : QStringLiteral("lIO01"))
        EXPECT_FALSE(pool.contains(c));

    PasswordOptions all;
    all.length = 6;
    all.count = 50;
    for (int round = 0; round < 20; ++round) {
        const QStringList pws = Generators::passwords(all).split(u'\n');
        ASSERT_EQ(pws.size(), 50);
        for (const QString& pw : pws) {
            ASSERT_EQ(pw.size(), 6);
            for (const QString& cls : classes) {
                bool found = false;
                for (QChar c : pw)
                    found = found || cls.contains(c);
                EXPECT_TRUE(found) << pw.toStdString();
            }
        }
    }

    PasswordOptions none;
    none.lower = none.upper = none.digits = none.symbols = false;
    none.length = 128;
    const QString onlyLower = Generators::passwords(none).remove(u'\n');
    EXPECT_EQ(onlyLower.size(), 5 * 128);
    for (QChar c : onlyLower)
        EXPECT_TRUE(classes.at(0).contains(c));

    PasswordOptions digits = none;
    digits.digits = true;
    digits.length = 20.7; // used as a whole number
    digits.count = 1;
    const QString d = Generators::passwords(digits);
    EXPECT_EQ(d.size(), 20);
    for (QChar c : d)
        EXPECT_TRUE(classes.at(2).contains(c));
}

TEST(Generators, LoremStartsWithTheFixedWordsAndKeepsItsShape)
{
    const QStringList& words = Generators::loremWords();
    ASSERT_EQ(words.size(), 62);
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 62);
    EXPECT_EQ(words.first(), QStringLiteral("lorem"));
    EXPECT_EQ(words.last(), QStringLiteral("laborum"));

    const QRegularExpression sentence(QStringLiteral("[A-Z][a-z]*(?: [a-z]+)*\\."));
    for (int paragraphs : {1, 3, 50}) {
        const QString text = Generators::lorem(LoremOptions{paragraphs});
        EXPECT_TRUE(text.startsWith(QStringLiteral("Lorem ipsum dolor sit amet "))) << paragraphs;
        EXPECT_FALSE(text.endsWith(u'\n'));
        const QStringList paras = text.split(QStringLiteral("\n\n"));
        ASSERT_EQ(paras.size(), paragraphs);
        EXPECT_EQ(text.count(QStringLiteral("\n\n")), paragraphs - 1);
        for (qsizetype p = 0; p < paras.size(); ++p) {
            const QStringList sentences = paras.at(p).split(QStringLiteral(". "));
            EXPECT_GE(sentences.size(), 4);
            EXPECT_LE(sentences.size(), 7);
            for (qsizetype s = 0; s < sentences.size(); ++s) {
                QString one = sentences.at(s);
                if (!one.endsWith(u'.'))
                    one += u'.';
                EXPECT_TRUE(sentence.match(one).hasMatch()) << one.toStdString();
                const qsizetype count = one.count(u' ') + 1;
                const qsizetype extra = p == 0 && s == 0 ? 5 : 0;
                EXPECT_GE(count, 8 + extra);
                EXPECT_LE(count, 16 + extra);
            }
        }
    }
}
