// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "devtools/Timestamp.h"

// Pins how text becomes Unix seconds and how a moment becomes the rows shown for it. Parsing
// yields optional seconds; the row test feeds them, with a given current time, locale and zone,
// into the local, ISO and relative texts. The other tests call the ISO, relative and date-to-Unix
// conversions directly with given moments. Only the last check, on the current-time text, is
// compared with the real clock.
TEST(Timestamp, ParseReadsSecondsOrMilliseconds)
{
    struct Case
    {
        const char* in;
        std::optional<double> seconds;
    };
    // The unit changes between 9999999999, still seconds, and 10000000000, which is divided by
    // 1000 to give 10000000. Spaces and tabs at the ends are dropped, but a trailing newline
    // rejects the text.
    const Case cases[] = {
        {"1700000000", 1700000000.0},
        {"1700000000000", 1700000000.0},
        {"9999999999", 9999999999.0},
        {"10000000000", 10000000.0},
        {"  1700000000\t", 1700000000.0},
        {"1.5e9", 1500000000.0},
        {"-86400", -86400.0},
        {"-99999999999", -99999999999.0}, // negative numbers are always seconds
        {"+12.5", 12.5},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1700000000\n", std::nullopt},
        {"17000x", std::nullopt},
        {"1,5", std::nullopt},
        {"1 000", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timestamp::parse(QString::fromUtf8(c.in)), c.seconds) << c.in;
    EXPECT_EQ(Timestamp::notANumberText(), QStringLiteral("Escribe un número."));
    // 1e400 is too large for a double, and the expected value is infinity rather than nullopt, so
    // later steps must cope with it.
    EXPECT_TRUE(std::isinf(*Timestamp::parse(QStringLiteral("1e400"))));
    EXPECT_TRUE(std::isnan(*Timestamp::parse(QStringLiteral("nan"))));
}

TEST(Timestamp, IsoRowInUtc)
{
    EXPECT_EQ(Timestamp::iso8601(0), QStringLiteral("1970-01-01T00:00:00Z"));
    EXPECT_EQ(Timestamp::iso8601(-86400), QStringLiteral("1969-12-31T00:00:00Z"));
    EXPECT_EQ(Timestamp::iso8601(1700000000), QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_EQ(Timestamp::iso8601(9999999999), QStringLiteral("2286-11-20T17:46:39Z"));
    EXPECT_EQ(Timestamp::iso8601(10000000), QStringLiteral("1970-04-26T17:46:40Z"));
    // Half a second before the epoch goes down to 23:59:59, whereas unixSeconds cuts toward zero.
    EXPECT_EQ(Timestamp::iso8601(-0.5), QStringLiteral("1969-12-31T23:59:59Z"));
}

TEST(Timestamp, SameMomentInSecondsAndMillisecondsGivesTheSameRows)
{
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    const QTimeZone madrid("Europe/Madrid");
    const double now = 1700000000 + 3600;
    const TimestampRows a = Timestamp::rows(*Timestamp::parse(QStringLiteral("1700000000")), now, es, madrid);
    const TimestampRows b = Timestamp::rows(*Timestamp::parse(QStringLiteral("1700000000000")), now, es, madrid);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.iso, QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_TRUE(a.local.contains(QStringLiteral("2023"))) << a.local.toStdString();
    // Madrid is one hour ahead of UTC in November, so 22:13:20Z reads 23:13:20.
    EXPECT_TRUE(a.local.contains(QStringLiteral("23:13:20"))) << a.local.toStdString();
    EXPECT_TRUE(a.local.contains(QStringLiteral("noviembre"))) << a.local.toStdString();
    EXPECT_EQ(a.relative, QStringLiteral("hace 1 hora"));
}

TEST(Timestamp, RelativeWords)
{
    const double now = 1700000000;
    struct Case
    {
        double delta;
        const char* text;
    };
    // Fractions of a unit are dropped: 1.5 days is still "mañana", and 15 days are 2 whole weeks.
    const Case cases[] = {
        {0, "ahora"},
        {30, "dentro de 30 segundos"},
        {-1, "hace 1 segundo"},
        {-120, "hace 2 minutos"},
        {5 * 3600, "dentro de 5 horas"},
        {-86400, "ayer"},
        {86400 * 1.5, "mañana"},
        {2 * 86400, "pasado mañana"},
        {-2 * 86400, "anteayer"},
        {-4 * 86400, "hace 4 días"},
        {8 * 86400, "la próxima semana"},
        {-15 * 86400, "hace 2 semanas"},
        {45 * 86400, "el próximo mes"},
        {-100 * 86400, "hace 3 meses"},
        {-400 * 86400, "el año pasado"},
        {3 * 365 * 86400, "dentro de 3 años"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timestamp::relativeText(now + c.delta, now), QString::fromUtf8(c.text)) << c.delta;
}

TEST(Timestamp, MomentsNoDateCanShowStillGiveText)
{
    // Parsing can return infinity and NaN, so the rows must have words for moments that no
    // calendar covers.
    for (double v : {double(INFINITY), -double(INFINITY), 1e300, double(NAN)}) {
        const TimestampRows r = Timestamp::rows(v, 0);
        EXPECT_FALSE(r.local.isEmpty());
        EXPECT_FALSE(r.iso.isEmpty());
        EXPECT_FALSE(r.relative.isEmpty());
    }
}

TEST(Timestamp, DateToUnixTruncatesTowardZero)
{
    const QDateTime after = QDateTime::fromMSecsSinceEpoch(1700000000999, QTimeZone::utc());
    EXPECT_EQ(Timestamp::unixSeconds(after), 1700000000);
    EXPECT_EQ(Timestamp::unixMilliseconds(after), 1700000000999);
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(-1500, QTimeZone::utc());
    // -1500 ms is -1.5 s; cutting toward zero gives -1, where rounding down would give -2.
    EXPECT_EQ(Timestamp::unixSeconds(before), -1);
    EXPECT_EQ(Timestamp::unixMilliseconds(before), -1500);
    const QDateTime old(QDate(1969, 7, 20), QTime(20, 17, 40), QTimeZone::utc());
    // 165 days before the epoch is -14256000 s; adding the 73060 s of 20:17:40 gives -14182940.
    EXPECT_EQ(Timestamp::unixSeconds(old), -14182940);
    const qint64 now = Timestamp::nowText().toLongLong();
    // The two clock readings may fall on either side of a second's change, hence the tolerance.
    EXPECT_LE(std::llabs(now - QDateTime::currentSecsSinceEpoch()), 2);
}
