// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "base/FoldedSearch.h"

namespace {

std::string show(const QString& s)
{
    std::string out;
    for (const QChar c : s) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c.unicode() < 0x80 ? "%c" : "<%04X>", c.unicode());
        out += hex;
    }
    return out;
}

void check(const QString& text, const QString& word)
{
    SCOPED_TRACE(show(text) + " / " + show(word));
    const FoldedSearch::Word w(word);
    const qsizetype at = FoldedSearch::indexIn(text, w);
    const QString lowered = text.toLower();
    const qsizetype want = lowered.indexOf(word);
    ASSERT_EQ(at >= 0, want >= 0);
    if (lowered.size() == text.size() && !text.contains(QChar(0xD801))) {
        EXPECT_EQ(at, want);
    }
    // Searching on from where a shorter start of the word was found gives
    // the same answer.
    if (word.size() > 1 && at >= 0) {
        const FoldedSearch::Word head(word.left(word.size() - 1));
        EXPECT_EQ(FoldedSearch::indexIn(text, w, FoldedSearch::indexIn(text, head)), at);
    }
}

} // namespace

TEST(FoldedSearchTest, FindsWhatTheLowerCasedTextHolds)
{
    const struct
    {
        QString text, word;
    } cases[] = {
        {QStringLiteral("Facturación ÁRBOL"), QStringLiteral("árbol")},     // at the very end
        {QStringLiteral("ÁRBOL"), QStringLiteral("árbol")},                 // the whole text
        {QStringLiteral("ÁRBO"), QStringLiteral("árbol")},                  // one short
        {QStringLiteral("İstanbul"), QStringLiteral("i\u0307stanbul")},     // longer when lower-cased
        {QStringLiteral("İ"), QStringLiteral("i\u0307")},                   // longer than the text itself
        {QStringLiteral("İstanbul"), QStringLiteral("istanbul")},           // the dot stays between
        {QStringLiteral("xxxxxxxxxxxxxxxxxxxxİ ki"), QStringLiteral("ki")}, // found before and after the I
        {QStringLiteral("KELVIN \u212A"), QStringLiteral("k")},             // the Kelvin sign is a k
        {QStringLiteral("\u212Aelvin"), QStringLiteral("kelvin")},
        {QStringLiteral("Straße"), QStringLiteral("ss")}, // ß stays ß
        {QStringLiteral("STRASSE"), QStringLiteral("ß")},
        {QStringLiteral("\u01C4 \u01C5"), QStringLiteral("\u01C6 \u01C6")}, // DŽ, Dž: dž
        {QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδοσ")},                   // no final sigma
        {QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδος")},
        {QStringLiteral("\U00010400 abc"), QStringLiteral("\U00010428")}, // a cased pair
        {QStringLiteral("\U00010400 abc"), QStringLiteral("abc")},
        {QStringLiteral("ab \U0001F600 cd"), QStringLiteral("\U0001F600 cd")}, // an uncased pair
        {QStringLiteral("ab \U0001F600"), QStringLiteral("\U0001F600")},
        {QStringLiteral("ab \U0001F600"), QString(QChar(0xDE00))},           // half a pair
        {QString(QChar(0xD83D)) + QStringLiteral("x"), QStringLiteral("x")}, // a lone surrogate
        {QStringLiteral("ÑANDÚ en la NIEVE"), QStringLiteral("ñandú")},
        {QStringLiteral("abc"), QString()},
        {QString(), QStringLiteral("a")},
    };
    for (const auto& c : cases)
        check(c.text, c.word);
}

TEST(FoldedSearchTest, RandomTextsAtEveryOffset)
{
    // Few characters, so that words match often and partly, at every
    // offset of a block of sixteen; some that lower-case differently.
    const QString letters = QStringLiteral("aAbB \u212AkK\u00D1\u00F1\u0130i\u0307\u03A3\u03C3\u01C5");
    const QString pairs[] = {QStringLiteral("\U0001F600"), QStringLiteral("\U00010400"), QStringLiteral("\U00010428")};
    std::mt19937 rng(11);
    const auto randomText = [&](qsizetype size, bool plain) {
        QString s;
        while (s.size() < size) {
            if (!plain && rng() % 16 == 0)
                s += pairs[rng() % 3];
            else
                s += letters.at(qsizetype(rng() % quint32(plain ? 9 : letters.size())));
        }
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const bool plain = round % 2 == 0;
        const QString text = randomText(qsizetype(rng() % 80), plain || round % 4 == 1);
        for (int k = 0; k < 4; ++k) {
            const QString word = randomText(1 + qsizetype(rng() % 4), plain).toLower();
            check(text, word);
        }
        // A word the text surely holds, taken from its lower-cased form.
        const QString lowered = text.toLower();
        if (lowered.size() > 2) {
            const qsizetype from = qsizetype(rng() % quint32(lowered.size() - 1));
            check(text, lowered.mid(from, 1 + qsizetype(rng() % 20)));
        }
    }

    // Long runs of plain ASCII (searched many positions at a time), with
    // now and then one character that is not, anywhere in them.
    const QString ascii = QStringLiteral("aAbBkK .");
    const QString others[] = {QStringLiteral("ñ"), QStringLiteral("K"), QStringLiteral("İ"), QStringLiteral("😀")};
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const qsizetype size = qsizetype(rng() % 240);
        while (text.size() < size)
            text += ascii.at(qsizetype(rng() % quint32(ascii.size())));
        if (round % 3 == 1 && !text.isEmpty())
            text.insert(qsizetype(rng() % quint32(text.size())), others[rng() % 4]);
        for (int k = 0; k < 3; ++k) {
            QString word;
            const qsizetype length = 1 + qsizetype(rng() % 6);
            while (word.size() < length)
                word += ascii.at(qsizetype(rng() % quint32(ascii.size()))).toLower();
            check(text, word);
        }
        const QString lowered = text.toLower();
        if (lowered.size() > 2) {
            const qsizetype from = qsizetype(rng() % quint32(lowered.size() - 1));
            check(text, lowered.mid(from, 1 + qsizetype(rng() % 40)));
        }
    }
}

namespace {

// The table holds what QString::toLower makes of each unit alone.
void expectEachUnitLowered(const char16_t* lower)
{
    int changed = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        const char16_t unit = char16_t(c);
        if (QChar::isSurrogate(c)) {
            EXPECT_EQ(lower[c], unit);
            continue;
        }
        const QString one(QChar{unit});
        const QString lowered = one.toLower();
        SCOPED_TRACE(show(one));
        if (lowered.size() == 1) {
            EXPECT_EQ(lower[c], lowered.front().unicode());
            EXPECT_TRUE(FoldedSearch::lowersUnitByUnit(one));
        } else {
            // The dotted capital I: the text is lower-cased whole.
            EXPECT_EQ(lower[c], unit);
            EXPECT_FALSE(FoldedSearch::lowersUnitByUnit(one));
        }
        changed += lower[c] != unit;
    }
    EXPECT_GT(changed, 1000);
}

} // namespace

TEST(FoldedSearchTest, LowerTableIsWhatToLowerMakesOfEachUnit)
{
    expectEachUnitLowered(FoldedSearch::lowerTable());
}

TEST(FoldedSearchTest, ATableMadeAheadIsTheOneMadeOnDemand)
{
    // Searches on several threads right after the table was asked for
    // ahead: each waits for it to be made and answers as on demand.
    FoldedSearch::prepare();
    FoldedSearch::prepare();
    std::vector<std::thread> searches;
    std::vector<const char16_t*> tables(4, nullptr);
    for (size_t k = 0; k < tables.size(); ++k) {
        searches.emplace_back([&tables, k] {
            check(QStringLiteral("Ya en ÑANDÚ y STRASSE, luego İstanbul"), QStringLiteral("ñandú"));
            check(QStringLiteral("ΣΟΦΙΑ"), QStringLiteral("σοφια"));
            tables[k] = FoldedSearch::lowerTable();
        });
    }
    for (std::thread& t : searches)
        t.join();
    for (const char16_t* t : tables)
        EXPECT_EQ(t, tables.front());
    expectEachUnitLowered(tables.front());
}

TEST(FoldedSearchTest, AWordAtEveryPlaceOfPlainTexts)
{
    // The positions near a text's end are looked at in a block that
    // overlaps the one before: every place, from the start and from a
    // place found for the word's first part, in upper and lower case.
    const QString words[] = {QStringLiteral("q"), QStringLiteral("xyz"), QStringLiteral("abcdefgh"),
                             QStringLiteral("ab cd ef gh ij kl mn op qr st uv w")};
    for (const QString& word : words) {
        for (qsizetype length = word.size(); length <= 110; ++length) {
            for (qsizetype place = 0; place + word.size() <= length; ++place) {
                for (const bool upper : {false, true}) {
                    QString text(length, QLatin1Char('.'));
                    text.replace(place, word.size(), upper ? word.toUpper() : word);
                    SCOPED_TRACE(show(text) + " / " + show(word));
                    const FoldedSearch::Word w(word);
                    ASSERT_EQ(FoldedSearch::indexIn(text, w), place);
                    ASSERT_EQ(FoldedSearch::indexIn(text, w, place), place);
                    if (word.size() > 1) {
                        const FoldedSearch::Word head(word.left(1));
                        ASSERT_EQ(FoldedSearch::indexIn(text, head), place);
                    }
                    // Not found again after its place; found where the
                    // text holds it twice.
                    ASSERT_EQ(FoldedSearch::indexIn(text, w, place + 1), -1);
                    if (place + 2 * word.size() <= length) {
                        text.replace(length - word.size(), word.size(), word);
                        ASSERT_EQ(FoldedSearch::indexIn(text, w, place + 1), length - word.size());
                    }
                }
            }
        }
    }
}

TEST(FoldedSearchTest, AUnitThatLowersOtherwiseAtEveryPlaceOfAPlainText)
{
    // A plain text is searched many positions at a time; one unit that
    // makes it a text to lower-case whole may stand anywhere, also among
    // the last units, after the last place the word can start at.
    const struct
    {
        QString unit, word;
    } cases[] = {
        {QStringLiteral("ABCDEFGİ"), QStringLiteral("abcdefgi\u0307")}, // found only when lower-cased whole
        {QStringLiteral("İ"), QStringLiteral("zz")},                    // not there either way
        {QStringLiteral("İ"), QStringLiteral("i")},
        {QString::fromUcs4(U"\U00010400"), QString::fromUcs4(U"\U00010428")}, // Deseret
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345İ"),
         QStringLiteral("abcdefghijklmnopqrstuvwxyz012345i\u0307")},
        {QStringLiteral("\u00C1"), QStringLiteral("\u00E1")}, // not ASCII, lower-cased unit by unit
    };
    for (const auto& c : cases) {
        for (qsizetype length = c.unit.size(); length <= 90; ++length) {
            for (qsizetype place = 0; place + c.unit.size() <= length; ++place) {
                QString text(length, QLatin1Char('.'));
                text.replace(place, c.unit.size(), c.unit);
                check(text, c.word);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}
