// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QSet>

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
    // Lines about the size of the reader's buffer, and across the refills
    // of a buffer grown for a long line.
    Case sized;
    char fill = 'a';
    for (const int size : {1, 262143, 262144, 262145, 3, 600000, 1048577, 10, 524288, 7}) {
        sized.lines.append(QByteArray(size, fill++));
        sized.data += sized.lines.back() + '\n';
    }
    const Case cases[] = {
        {"a\r\nb\r\n", {"a\r", "b\r"}}, {"\n\n\n", {}}, {"", {}}, {"one\n\ntwo", {"one", "two"}}, {"x", {"x"}}, sized,
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(tempFile(c.data)), c.lines) << c.data.left(40).toStdString();
    EXPECT_TRUE(linesOf(QStringLiteral("/nonexistent/file.jsonl")).isEmpty());
    EXPECT_TRUE(linesOf(Sandbox::current().root()).isEmpty()); // a folder
    QList<QByteArray> fromPipe{"not read"};
    EXPECT_TRUE(returnsWithoutWaitingOnAPipe(Sandbox::current().root() + QStringLiteral("/pipe.jsonl"), [&] {
        fromPipe = linesOf(Sandbox::current().root() + QStringLiteral("/pipe.jsonl"));
    }));
    EXPECT_TRUE(fromPipe.isEmpty());
}

TEST(LineReaderTest, LongLinesAreDroppedFromTheirStartWhenTheCallerCan)
{
    // Lines starting with 'x' are not wanted. A line that runs past the
    // buffer (always one of over 1 MB) is asked about from its start (at
    // least 4 KB of it); one the answer drops never reaches the body, the
    // others come whole. Each line's second byte names it.
    struct Line
    {
        char lead;
        int size;
    };
    const std::vector<std::vector<Line>> cases = {
        {{'a', 10}, {'x', 300000}, {'b', 5}, {'y', 700000}, {'x', 1048577}, {'c', 2}},
        {{'x', 262150}, {'x', 1100000}, {'d', 2}},
        {{'e', 262140}, {'x', 9000}, {'f', 262144}, {'x', 5000}, {'x', 1100000}},
        {{'g', 3}, {'x', 400000}, {'x', 1100000}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray data;
        QList<QByteArray> all;
        for (const Line& l : cases[i]) {
            QByteArray line(l.size, '.');
            line[0] = l.lead;
            line[1] = char('A' + all.size());
            all.append(line);
            data += line + '\n';
        }
        data.chop(i % 2); // with and without a last line feed
        QList<QByteArray> seen;
        QByteArray dropped;
        forEachFileLine(
            tempFile(data), [&](const char* p, size_t n) { seen.append(QByteArray(p, qsizetype(n))); },
            [&](const char* p, size_t n) {
                EXPECT_GE(n, 4096u);
                const QByteArray& line = all.value(p[1] - 'A');
                EXPECT_TRUE(qsizetype(n) <= line.size() && line.startsWith(QByteArrayView(p, qsizetype(n))));
                if (*p == 'x')
                    dropped += p[1];
                return *p == 'x';
            });
        EXPECT_FALSE(dropped.isEmpty());
        QList<QByteArray> expected;
        for (const QByteArray& l : all)
            if (!dropped.contains(l[1]))
                expected.append(l);
        EXPECT_EQ(seen, expected);
    }
}

TEST(LineReaderTest, AFileCutShortWhileItIsReadEndsTheReadingQuietly)
{
    // Another program truncates the log after its first line was read: what
    // was already read comes as it was, nothing else of the lost lines.
    QByteArray data = "primera\n";
    QSet<QByteArray> written;
    for (int i = 0; i < 5000; ++i) {
        const QByteArray line = "{\"n\":" + QByteArray::number(i) + "}";
        written.insert(line);
        data += line + "\n";
    }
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
        EXPECT_TRUE(written.contains(rest)) << rest.left(40).constData();
    EXPECT_TRUE(linesOf(path).isEmpty());

    // A line too long for the reading buffer is read through a mapping: cut
    // short there, the pages the file no longer has read as zeros instead of
    // ending the process.
    QByteArray longData = "primera\n{\"t\":\"" + QByteArray(9 << 20, 'x') + "\"}\n";
    for (int i = 0; i < 5000; ++i)
        longData += "{\"n\":" + QByteArray::number(i) + "}\n";
    const QString longPath = tempFile(longData);
    QList<QByteArray> after;
    bool cut = false;
    forEachLine(longPath, [&](QByteArrayView line) {
        if (cut)
            after.append(line.toByteArray());
        if (line.size() > (8 << 20)) {
            cut = true;
            ASSERT_EQ(::truncate(QFile::encodeName(longPath).constData(), 0), 0);
        }
    });
    EXPECT_TRUE(cut);
    for (const QByteArray& rest : after)
        EXPECT_EQ(rest.count('\0'), rest.size());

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

namespace {

// A log whose first line is a record of many short texts, followed by a
// long line; `cut` is the offset just after the opening quote of one of the
// first texts. A log cut there keeps that quote and loses everything after
// it.
struct CuttableLog
{
    QByteArray bytes;
    off_t cut = 0;
};

CuttableLog cuttableLog()
{
    CuttableLog log;
    log.bytes = R"({"type":"user","timestamp":"2026-01-02T03:04:05Z","message":{"role":"user","content":[)";
    for (int i = 0; i < 8000; ++i) {
        log.bytes += (i ? "," : "") + QByteArray(R"({"type":"text","text":")");
        if (i == 2)
            log.cut = off_t(log.bytes.size());
        log.bytes += "p" + QByteArray::number(i) + "\"}";
    }
    log.bytes += "]}}\n";
    log.bytes += R"({"type":"assistant","message":{"content":")" + QByteArray(2 << 20, 'x') + "\"}}\n";
    return log;
}

} // namespace

TEST(LineReaderTest, LogsCutShortWhileTheyAreReadNeverCrashTheReaders)
{
    // Another process cuts the log short and writes it again while every
    // reader of a log reads it over and over: a parse must never see the
    // bytes change under it (the cut keeps a string's opening quote and
    // turns the rest of the mapping into zeros).
    const CuttableLog log = cuttableLog();
    const QString path = Sandbox::current().home() + QStringLiteral("/.claude/projects/-p/s.jsonl");
    ASSERT_TRUE(writeFile(path, log.bytes));
    const QString index = Sandbox::current().home() + QStringLiteral("/.codex/session_index.jsonl");
    ASSERT_TRUE(writeFile(index, log.bytes));
    const QByteArray native = QFile::encodeName(path);
    const QByteArray nativeIndex = QFile::encodeName(index);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The writer ends with the test, also when the test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1)
            ::_exit(3);
        const int fds[] = {::open(native.constData(), O_WRONLY), ::open(nativeIndex.constData(), O_WRONLY)};
        for (unsigned n = 0;; ++n) {
            for (const int fd : fds)
                if (::ftruncate(fd, n % 4 ? log.cut : 0) != 0)
                    ::_exit(2);
            ::usleep(200 + n % 7 * 100);
            for (const int fd : fds)
                if (::pwrite(fd, log.bytes.constData(), size_t(log.bytes.size()), 0) != log.bytes.size())
                    ::_exit(2);
            ::usleep(100 + n % 5 * 100);
        }
    }
    SessionInfo claude;
    claude.source = Source::claude;
    SessionInfo codex;
    codex.source = Source::codex;
    for (int run = 0; run < 1000; ++run) {
        (void)Scanner::scanClaude(path, QStringLiteral("-p"));
        (void)Scanner::transcript(claude, path);
        (void)Scanner::scanCodex(path);
        (void)Scanner::transcript(codex, path);
        Scanner::loadCodexTitles();
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
}

TEST(LineReaderTest, AMessageOfManyMegabytesCostsWhatIsKeptOfIt)
{
    // A 64 MB message on one line (a pasted log): the scan keeps its first
    // characters and the transcript its first 20,000, and that is what
    // they may hold. A reader that converted the whole message first would
    // need several times the line.
    const QString path = Sandbox::current().root() + QStringLiteral("/long.jsonl");
    {
        QByteArray body;
        body.reserve(64 << 20);
        while (body.size() < (64 << 20))
            body += "palabra ñandú \\n \\u00e9 🙂 ";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"type":"user","timestamp":"2026-01-02T03:04:05Z","message":{"role":"user","content":")" + body
                + "\"}}\n");
        f.write(
            R"({"type":"assistant","timestamp":"2026-01-02T03:04:06Z","message":{"content":[{"type":"text","text":")"
            + body + "\"}]}}\n");
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The address space the child has now (the file's mapping comes on
        // top of it) plus 192 MB.
        QFile status(QStringLiteral("/proc/self/status"));
        qint64 vmKiB = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    vmKiB = line.mid(7).trimmed().split(' ').value(0).toLongLong();
        const rlim_t limit = rlim_t(vmKiB + 64 * 1024 + 192 * 1024) * 1024;
        const rlimit rl{limit, limit};
        if (vmKiB == 0 || ::setrlimit(RLIMIT_AS, &rl) != 0)
            ::_exit(3);
        try {
            const auto info = Scanner::scanClaude(path, QStringLiteral("-p"));
            SessionInfo s;
            s.source = Source::claude;
            const QList<Entry> entries = Scanner::transcript(s, path);
            const bool scanned = info && info->userCount == 1 && info->assistantCount == 1
                                 && info->firstPrompt.startsWith(QStringLiteral("palabra ñandú \n é 🙂 palabra"));
            const bool shown = entries.size() == 2 && entries[0].text.startsWith(QStringLiteral("palabra ñandú"))
                               && entries[0].text.endsWith(QStringLiteral("\n…(recortado)"))
                               && entries[1].text.endsWith(QStringLiteral("\n…(recortado)"));
            ::_exit(scanned && shown ? 0 : 1);
        } catch (...) {
            ::_exit(4);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LineReaderTest, ANumberNoDoubleHoldsCostsOnlyItsOwnValue)
{
    // 1e999 and a 30-digit integer read as the nearest double; the rest of
    // the record is read as usual.
    for (const char* number : {"1e999", "-1e999", "123456789012345678901234567890", "1e-999"}) {
        const QString path =
            writeLines(Sandbox::current().root() + QStringLiteral("/n.jsonl"),
                       {std::string(R"({"type":"user","costUSD":)") + number
                            + R"(,"timestamp":"2026-01-02T03:04:05Z","message":{"role":"user","content":"hola"}})",
                        R"({"type":"assistant","message":{"content":[{"type":"text","text":"adiós","n":)"
                            + std::string(number) + "}]}}"});
        const auto info = Scanner::scanClaude(path, QStringLiteral("-p"));
        ASSERT_TRUE(info) << number;
        EXPECT_EQ(info->firstPrompt, QStringLiteral("hola")) << number;
        EXPECT_EQ(info->assistantCount, 1) << number;
        EXPECT_EQ(transcriptOf(Source::claude, path), qsl({"user:hola", "assistant:adiós"})) << number;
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
    for (const QJsonValue& bad :
         {QJsonValue(QStringLiteral("2025-03-01")), QJsonValue(1740823200), QJsonValue(QJsonValue::Undefined),
          QJsonValue(QStringLiteral("2025-02-30T10:00:00Z")), QJsonValue(QStringLiteral("2025-03-01T10:00:00")),
          QJsonValue(QStringLiteral("2025-03-01T10:00:00.Z")), QJsonValue(QStringLiteral("2025-03-01 10:00:00Z"))})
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
