// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>

#include "ReaderTestSupport.h"
#include "Sandbox.h"
#include "catalogue/Scanner.h"
#include "catalogue/ScannerSteps.h"

namespace {

QList<QByteArray> linesOf(const QString& path)
{
    QList<QByteArray> lines;
    forEachLine(path, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

QString tempFile(const QByteArray& data)
{
    const QString path = Sandbox::current().root() + QStringLiteral("/lines.jsonl");
    EXPECT_TRUE(writeFile(path, data));
    return path;
}

} // namespace

TEST(LineReaderTest, DeliversNonEmptyLinesAsTheyStand)
{
    struct Case
    {
        QByteArray data;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a\r", "b\r"}},
        {"\n\n\n", {}},
        {"", {}},
        {"one\n\ntwo", {"one", "two"}},
        {"x", {"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(tempFile(c.data)), c.lines) << c.data.toStdString();
    EXPECT_TRUE(linesOf(QStringLiteral("/nonexistent/file.jsonl")).isEmpty());
    EXPECT_TRUE(linesOf(Sandbox::current().root()).isEmpty()); // a folder
    QList<QByteArray> fromPipe{"not read"};
    EXPECT_TRUE(returnsWithoutWaitingOnAPipe(Sandbox::current().root() + QStringLiteral("/pipe.jsonl"),
                                             [&] { fromPipe = linesOf(Sandbox::current().root() + QStringLiteral("/pipe.jsonl")); }));
    EXPECT_TRUE(fromPipe.isEmpty());
}

TEST(LineReaderTest, AFileCutShortWhileItIsReadEndsTheReadingQuietly)
{
    // Another program truncates the log after its first line was read:
    // the pages it no longer has read as zeros instead of ending the
    // process, and nothing of the lost lines is delivered.
    QByteArray data = "primera\n";
    for (int i = 0; i < 5000; ++i)
        data += "{\"n\":" + QByteArray::number(i) + "}\n";
    const QString path = tempFile(data);
    QList<QByteArray> lines;
    forEachLine(path, [&](QByteArrayView line) {
        lines.append(line.toByteArray());
        if (lines.size() == 1) {
            ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
        }
    });
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), QByteArray("primera"));
    for (const QByteArray& rest : lines)
        EXPECT_EQ(rest.count('\0'), rest.size());
    EXPECT_TRUE(linesOf(path).isEmpty());

    // The reading goes on as before on the next file.
    EXPECT_EQ(linesOf(tempFile("a\nb\n")), (QList<QByteArray>{"a", "b"}));
}

TEST(LineReaderTest, LineEndingOnAPageBoundaryIsReadInPlaceOrCopied)
{
    // Lines that end just before the file's last page boundary get too few
    // readable bytes after them for in-place parsing; both paths must parse.
    Scanner::loadCodexTitles();
    for (int len : {4090, 4095, 4096, 8191}) {
        QByteArray line = R"({"id":"t","thread_name":")";
        line += QByteArray(len - line.size() - 2, 'n');
        line += "\"}";
        ASSERT_EQ(line.size(), len);
        writeFile(Sandbox::current().home() + QStringLiteral("/.codex/session_index.jsonl"), line);
        Scanner::loadCodexTitles();
        EXPECT_EQ(Scanner::codexTitles().value(QStringLiteral("t")).size(), len - 27) << len;
    }
}

TEST(LineReaderTest, ParseDateReadsInternetDateTimes)
{
    const auto a = parseDate(QJsonValue(QStringLiteral("2025-03-01T10:00:00.123Z")));
    const auto b = parseDate(QJsonValue(QStringLiteral("2025-03-01T10:00:00Z")));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->msecsTo(*a), 123);
    EXPECT_EQ(b->toMSecsSinceEpoch(), 1740823200000);
    EXPECT_EQ(parseDate(QStringView(u"2025-03-01T12:00:00+02:00")), b);
    EXPECT_EQ(parseDate(QStringView(u"2025-03-01T10:00:00.123456789Z")), a);
    for (const QJsonValue& bad : {QJsonValue(QStringLiteral("2025-03-01")), QJsonValue(1740823200),
                                  QJsonValue(QJsonValue::Undefined), QJsonValue(QStringLiteral("2025-02-30T10:00:00Z")),
                                  QJsonValue(QStringLiteral("2025-03-01T10:00:00")),
                                  QJsonValue(QStringLiteral("2025-03-01T10:00:00.Z")),
                                  QJsonValue(QStringLiteral("2025-03-01 10:00:00Z"))})
        EXPECT_FALSE(parseDate(bad)) << bad.toString().toStdString();
}

TEST(LineReaderTest, TouchWidensTheSpan)
{
    SessionInfo s;
    const QDateTime day = QDateTime::fromMSecsSinceEpoch(1740823200000, Qt::UTC); // 10:00
    Scanner::touch(s, day);
    Scanner::touch(s, day.addSecs(-3600));
    Scanner::touch(s, day.addSecs(3600));
    Scanner::touch(s, std::nullopt);
    EXPECT_EQ(s.start, day.addSecs(-3600));
    EXPECT_EQ(s.end, day.addSecs(3600));
}

TEST(LineReaderTest, AddPromptKeepsLimits)
{
    SessionInfo s;
    const QString first = QStringLiteral("é").repeated(700);
    Scanner::addPrompt(s, first);
    for (int i = 1; i < 301; ++i)
        Scanner::addPrompt(s, QString::number(i));
    EXPECT_EQ(s.userCount, 301);
    ASSERT_EQ(s.prompts.size(), 300);
    EXPECT_EQ(s.prompts.first(), QStringLiteral("é").repeated(600));
    EXPECT_EQ(s.prompts.last(), QStringLiteral("299"));
    EXPECT_EQ(s.firstPrompt, QStringLiteral("é").repeated(500));
}

TEST(LineReaderTest, ClipCutsAtTwentyThousandCharacters)
{
    const QString exact(20000, u'a');
    EXPECT_EQ(Scanner::clip(exact), exact);
    EXPECT_EQ(Scanner::clip(exact + u'b'), exact + QStringLiteral("\n…(recortado)"));
    const QString flags = QStringLiteral("🇪🇸").repeated(20001); // two code points each
    EXPECT_EQ(Scanner::clip(flags), QStringLiteral("🇪🇸").repeated(20000) + QStringLiteral("\n…(recortado)"));
}

TEST(LineReaderTest, AttrsReadSizeAndTime)
{
    const QString path = tempFile("12345");
    const auto a = Scanner::attrs(path);
    EXPECT_EQ(a.size, 5);
    EXPECT_LT(qAbs(a.mtime.secsTo(QDateTime::currentDateTimeUtc())), 60);
    const auto missing = Scanner::attrs(QStringLiteral("/nonexistent"));
    EXPECT_EQ(missing.size, 0);
    EXPECT_LT(qAbs(missing.mtime.secsTo(QDateTime::currentDateTimeUtc())), 60);
}
