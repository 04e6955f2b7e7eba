// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devtools/ColorValues.h"
#include "devtools/NumberBase.h"

TEST(NumberBase, ParseTable)
{
    struct Case
    {
        const char* in;
        int base;
        std::optional<qint64> value;
    };
    const Case cases[] = {
        {"0xFF", 16, 255},
        {"0XFF", 16, 255},
        {"ff", 16, 255},
        {"10b", 16, 267},  // a "b" that is not at the start is a digit
        {"0b1", 16, 0xB1}, // only the prefixes of the chosen base are known
        {"0b101", 2, 5},
        {"0B101", 2, 5},
        {"0o17", 8, 15},
        {"-12", 10, -12},
        {"1_000", 10, 1000},
        {"_1_0_", 10, 10},
        {"-0x1F", 16, -31},
        {" \t42 ", 10, 42},
        {"+7", 10, 7},
        {"0x+7", 16, 7},
        {"9223372036854775807", 10, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", 10, std::nullopt}, // digits after the "-" exceed the positive range
        {"9223372036854775808", 10, std::nullopt},
        {"--9223372036854775808", 10, std::nullopt}, // cannot be negated in 64 bits
        {"--5", 10, 5},
        {"0x", 16, std::nullopt},
        {"", 10, std::nullopt},
        {"-", 10, std::nullopt},
        {"12a", 10, std::nullopt},
        {"102", 2, std::nullopt},
        {"8", 8, std::nullopt},
        {"1 2", 10, std::nullopt},
        {"42\n", 10, std::nullopt},
        {"z", 36, 35},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberBase::parse(QString::fromUtf8(c.in), c.base), c.value) << c.in << " base " << c.base;
}

TEST(NumberBase, InvalidLine)
{
    EXPECT_EQ(NumberBase::invalidText(), QStringLiteral("Número no válido para esa base."));
}

TEST(NumberBase, RowsInFourBasesWithASignAndNoPrefix)
{
    const QList<ValueRow> rows = NumberBase::rows(255);
    const QList<ValueRow> expected = {
        {"Decimal", "255"}, {"Hexadecimal", "FF"}, {"Binario", "11111111"}, {"Octal", "377"}};
    EXPECT_EQ(rows, expected);
    const QList<ValueRow> negative = NumberBase::rows(-31);
    EXPECT_EQ(negative.at(0).value, QStringLiteral("-31"));
    EXPECT_EQ(negative.at(1).value, QStringLiteral("-1F"));
    EXPECT_EQ(negative.at(2).value, QStringLiteral("-11111"));
    EXPECT_EQ(negative.at(3).value, QStringLiteral("-37"));
    EXPECT_EQ(NumberBase::format(std::numeric_limits<qint64>::min(), 16), QStringLiteral("-8000000000000000"));
}

TEST(ColorValues, ParseHexAcceptsSixOrThreeDigits)
{
    const auto full = ColorValues::parseHex(QStringLiteral("#D97857"));
    ASSERT_TRUE(full);
    EXPECT_EQ(ColorValues::rows(*full).at(0).value, QStringLiteral("#D97857"));
    const auto shortForm = ColorValues::parseHex(QStringLiteral("abc"));
    ASSERT_TRUE(shortForm);
    EXPECT_EQ(ColorValues::rows(*shortForm).at(0).value, QStringLiteral("#AABBCC"));
    EXPECT_TRUE(ColorValues::parseHex(QStringLiteral("  #fff\t")));
    EXPECT_TRUE(ColorValues::parseHex(QStringLiteral("##d97857")));
    for (const char* bad : {"zzz", "#D9 7857", "#D9785", "#D978570", "", "#", "++abcd", "ab"})
        EXPECT_EQ(ColorValues::parseHex(QString::fromUtf8(bad)), std::nullopt) << bad;
    // "+" is the one sign the standard conversion accepts (six characters in all).
    EXPECT_TRUE(ColorValues::parseHex(QStringLiteral("+abcd1")));
}

TEST(ColorValues, EveryTwoDigitChannelSurvivesTheRoundTrip)
{
    for (int v = 0; v <= 255; ++v) {
        const QString hex = QString::asprintf("#%02X%02X%02X", v, 255 - v, v);
        const auto c = ColorValues::parseHex(hex);
        ASSERT_TRUE(c);
        EXPECT_EQ(ColorValues::rows(*c).at(0).value, hex);
    }
}

TEST(ColorValues, InitialColourRowsAndHsl)
{
    const QList<ValueRow> rows = ColorValues::rows(ColorValues::initial());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0), (ValueRow{"HEX", "#D97857"})); // what the field says
    EXPECT_EQ(ColorValues::initialHexInput(), QStringLiteral("#D97857"));
    EXPECT_EQ(rows.at(1), (ValueRow{"RGB", "rgb(217, 120, 87)"}));
    EXPECT_EQ(rows.at(2), (ValueRow{"HSL", "hsl(15, 63%, 59%)"}));
    EXPECT_EQ(rows.at(3), (ValueRow{"Qt", "QColor(217, 120, 87)"}));

    struct Case
    {
        RgbColor in;
        HslColor out;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0.5}},   {{0, 1, 0}, {120, 1, 0.5}},     {{0, 0, 1}, {240, 1, 0.5}},
        {{1, 0, 1}, {300, 1, 0.5}}, {{0.5, 0.5, 0.5}, {0, 0, 0.5}}, {{1, 1, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const HslColor h = ColorValues::hsl(c.in);
        EXPECT_DOUBLE_EQ(h.hue, c.out.hue);
        EXPECT_DOUBLE_EQ(h.saturation, c.out.saturation);
        EXPECT_DOUBLE_EQ(h.lightness, c.out.lightness);
    }
}
