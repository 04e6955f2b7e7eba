// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QUrl>

#include "PreviewFixture.h"
#include "preview/FileText.h"

namespace {

QByteArray repeat(const char* piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

TEST(FileText, TwoByteCharacterCutByTheLimitIsDroppedWhole)
{
    PreviewFolder dir;
    const QString p = dir.write(QStringLiteral("pm.txt"), repeat("\xC2\xB1", 100)); // "±" x 100
    const auto read = FileText::read(p, 51);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, QString(25, QChar(0x00B1)));
    EXPECT_TRUE(read->truncated);
}

// A character of three or four bytes cut after one, two or three of them.
TEST(FileText, LongerCharactersCutAtEveryPlaceAreDroppedWhole)
{
    struct Case
    {
        const char* character;
        int bytes;
    };
    const Case cases[] = {{"\xE2\x82\xAC", 3}, {"\xF0\x9F\x98\x80", 4}}; // "€", "😀"
    PreviewFolder dir;
    for (const Case& c : cases) {
        const QString p = dir.write(QStringLiteral("cut.txt"), "ab" + repeat(c.character, 10));
        const QString one = QString::fromUtf8(c.character);
        for (int cut = 1; cut < c.bytes; ++cut) {
            const auto read = FileText::read(p, 2 + 2 * c.bytes + cut);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->text, QStringLiteral("ab") + one + one) << c.bytes << " bytes cut after " << cut;
            EXPECT_TRUE(read->truncated);
        }
        const auto whole = FileText::read(p, 2 + 2 * c.bytes);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->text, QStringLiteral("ab") + one + one);
    }
}

TEST(FileText, ExactlyTheLimitIsNotTruncatedOneByteMoreIs)
{
    PreviewFolder dir;
    const QString exact = dir.write(QStringLiteral("exact.txt"), QByteArray(100, 'x'));
    const QString more = dir.write(QStringLiteral("more.txt"), QByteArray(101, 'x'));
    const auto a = FileText::read(exact, 100);
    const auto b = FileText::read(more, 100);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->text, QString(100, QLatin1Char('x')));
    EXPECT_FALSE(a->truncated);
    EXPECT_EQ(b->text, QString(100, QLatin1Char('x')));
    EXPECT_TRUE(b->truncated);
}

TEST(FileText, ZeroByteMeansBinaryOnlyWithinTheLimit)
{
    PreviewFolder dir;
    const QString inside = dir.write(QStringLiteral("in.bin"), QByteArray("abc\0def", 7));
    EXPECT_FALSE(FileText::read(inside, 100));
    EXPECT_FALSE(FileText::read(inside, 4));
    // The zero byte is the one extra byte beyond the limit.
    const auto justAfter = FileText::read(inside, 3);
    ASSERT_TRUE(justAfter);
    EXPECT_EQ(justAfter->text, QStringLiteral("abc"));
    EXPECT_TRUE(justAfter->truncated);
}

TEST(FileText, Latin1TextShorterThanTheLimitIsReadAsLatin1)
{
    PreviewFolder dir;
    const QString p = dir.write(QStringLiteral("l1.txt"), "Caf\xE9 con a\xF1"
                                                          "adido\n"); // ISO-8859-1
    const auto read = FileText::read(p, 1000);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, QStringLiteral(u"Café con añadido\n"));
    EXPECT_FALSE(read->truncated);
}

TEST(FileText, InvalidByteBeforeTheLastThreeGivesLatin1OfTheWholeHead)
{
    PreviewFolder dir;
    const QString p = dir.write(QStringLiteral("l1.txt"), "a\xE9"
                                                          "bcdefgh\xC2\xB1xyz");
    const auto read = FileText::read(p, 10); // the head ends with the first half of "±"
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, QString::fromLatin1("a\xE9"
                                              "bcdefgh\xC2"));
    EXPECT_TRUE(read->truncated);
}

TEST(FileText, EmptyFileIsEmptyTextAndBomIsNotText)
{
    PreviewFolder dir;
    const auto empty = FileText::read(dir.write(QStringLiteral("e.txt"), {}), 4096);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, QString());
    EXPECT_FALSE(empty->truncated);

    const auto bom = FileText::read(dir.write(QStringLiteral("b.txt"), "\xEF\xBB\xBFhola"), 4096);
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom->text, QStringLiteral("hola"));
}

TEST(FileText, WhatCannotBeOpenedOrIsNotARegularFileGivesNoValue)
{
    PreviewFolder dir;
    EXPECT_FALSE(FileText::read(dir.path(QStringLiteral("missing.txt")), 4096));
    EXPECT_FALSE(FileText::read(QString(), 4096));
    EXPECT_FALSE(FileText::read(dir.path(QString()), 4096)); // the folder itself
    EXPECT_FALSE(FileText::read(QStringLiteral("/dev/zero"), 4096));
    // A named pipe without a writer: the call returns instead of waiting.
    EXPECT_FALSE(FileText::read(dir.fifo(QStringLiteral("tubo.txt")), 1000000));
}

TEST(FileText, UnreadableFileGivesNoValue)
{
    PreviewFolder dir(true);
    const QString p = dir.write(QStringLiteral("secret.txt"), "x");
    ASSERT_TRUE(QFile::setPermissions(p, {}));
    const auto refused = withPermissionsApplied([&] { return !FileText::read(p, 4096); });
    if (!refused)
        GTEST_SKIP() << "no unprivileged account to test with";
    EXPECT_TRUE(*refused);
}

// A file of several gigabytes (sparse, so the test costs no disk) is read
// only up to the limit.
// /proc/self/mem is a regular file whose first page cannot be read.
TEST(FileText, ReadErrorAfterTheOpenGivesEmptyText)
{
    const auto read = FileText::read(QStringLiteral("/proc/self/mem"), 100);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, QString());
    EXPECT_FALSE(read->truncated);
}

TEST(FileText, ZeroAndOutlandishLimits)
{
    PreviewFolder dir;
    const QString p = dir.write(QStringLiteral("abc.txt"), "abc");
    EXPECT_EQ(FileText::read(p, 0), (FileText::Content{QString(), true}));
    EXPECT_EQ(FileText::read(p, -5), (FileText::Content{QString(), true}));
    EXPECT_EQ(FileText::read(p, std::numeric_limits<qint64>::max()), (FileText::Content{QStringLiteral("abc"), false}));
    EXPECT_EQ(FileText::read(QUrl::fromLocalFile(p), 2), (FileText::Content{QStringLiteral("ab"), true}));
    EXPECT_FALSE(FileText::read(QUrl(QStringLiteral("https://example.com/abc.txt")), 100));
}

TEST(FileText, HugeFileIsReadOnlyUpToTheLimit)
{
    PreviewFolder dir;
    const QString p = dir.write(QStringLiteral("huge.log"), repeat("linea de registro\n", 100000));
    const int fd = ::open(QFile::encodeName(p).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, qint64(6) << 30), 0);
    ::close(fd);
    const auto read = FileText::read(p, 1000000);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text.size(), 1000000);
    EXPECT_TRUE(read->text.startsWith(QStringLiteral("linea de registro\n")));
    EXPECT_TRUE(read->truncated);
}

TEST(FileText, StrictUtf8)
{
    struct Case
    {
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"ascii", true},
        {"\xC3\xB1", true},          // ñ
        {"\xE2\x82\xAC", true},      // €
        {"\xF0\x9F\x98\x80", true},  // 😀
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},         // a lone continuation byte
        {"\xE2\x82", false},     // cut at the end
        {"\xE2\x28\xA1", false}, // bad continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileText::isUtf8(c.bytes.constData(), c.bytes.size()), c.valid) << c.bytes.toHex().constData();
}
