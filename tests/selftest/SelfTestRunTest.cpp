// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "Sandbox.h"
#include "selftest/SelfTestRun.h"
#include "selftest/UsageChecks.h"

namespace {

// Checks the helpers the self-test is built on: the lines it prints, its shell and file functions,
// its temporary names and its number format. Tests of printed output take a run from collecting(),
// whose sink fills this shared list, and then read the list. The file tests each work in their own
// folder under the sandbox root and mostly confirm results by other means than the helper under
// test.
QStringList lines;

// Emptying the list first keeps lines of an earlier run out of the result. The sink captures
// nothing, as the list is a global, so the run can be returned by value.
SelfTestRun collecting()
{
    lines.clear();
    SelfTestRun run;
    run.sink = [](const QString& text) { lines.append(text); };
    return run;
}

// Keeps the permission bits with setuid, setgid and sticky but drops the file type. A failed
// stat() gives -1, which no real mode equals.
int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

TEST(SelfTestRun, CheckLinesAreMarkNameAndDetailJoinedBySpaces)
{
    struct Case
    {
        const char* name;
        bool passed;
        const char* detail;
        const char* line;
    };
    // An empty detail still leaves its joining space before the newline, and a newline inside a
    // detail stays as it is.
    const Case cases[] = {
        {"detecta cambios", true, "", "✅ detecta cambios \n"},
        {"Nombre de carpeta", false, "Mi app- v2-beta", "❌ Nombre de carpeta Mi app- v2-beta\n"},
        {"varias", true, "a\nb", "✅ varias a\nb\n"},
    };
    for (const Case& c : cases) {
        const SelfTestRun run = collecting();
        run.check(QString::fromUtf8(c.name), c.passed, QString::fromUtf8(c.detail));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.first(), QString::fromUtf8(c.line));
    }
}

TEST(SelfTestRun, ReportLinesArePrintedAsTheyStand)
{
    const SelfTestRun run = collecting();
    run.report(QStringLiteral("   uso real claude 1d: 0"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("   uso real claude 1d: 0\n")});
}

TEST(SelfTestRun, ShellGivesOutputAndErrorUnchanged)
{
    EXPECT_EQ(SelfTestRun::sh(QStringLiteral("printf 'uno\\n'; printf dos >&2")), QStringLiteral("uno\ndos"));
    // The first two bytes are ñ in UTF-8; the third is valid nowhere in UTF-8 and must become one
    // replacement character without spoiling the rest.
    EXPECT_EQ(SelfTestRun::sh(QStringLiteral("printf '\\303\\261\\377'")), QStringLiteral("ñ\uFFFD"));
    EXPECT_EQ(SelfTestRun::sh(QStringLiteral("exit 3")), QString());
}

TEST(SelfTestRun, FilesAreWrittenAppendedAndTested)
{
    const QString root = Sandbox::current().root() + QStringLiteral("/f");
    const QString script = root + QStringLiteral("/a/b/x.sh");
    // The folders a and b do not exist yet, so writing has to make them; the last argument asks
    // for an executable file.
    SelfTestRun::write(QStringLiteral("#!/bin/sh\necho ñ\n"), script, true);
    EXPECT_EQ(readFile(script), QByteArray("#!/bin/sh\necho ñ\n"));
    EXPECT_EQ(modeOf(script), 0755);

    SelfTestRun::append(QStringLiteral("echo más\n"), script);
    EXPECT_EQ(readFile(script), QByteArray("#!/bin/sh\necho ñ\necho más\n"));
    const QString missing = root + QStringLiteral("/nada.txt");
    // Appending must not create a missing file.
    SelfTestRun::append(QStringLiteral("x"), missing);
    EXPECT_FALSE(SelfTestRun::exists(missing));

    const QString link = root + QStringLiteral("/roto");
    // The link points nowhere, yet exists() must say true: it asks about the entry itself, not its
    // target.
    ASSERT_EQ(::symlink("/no/existe", QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(SelfTestRun::exists(link));
    EXPECT_TRUE(SelfTestRun::exists(script));

    SelfTestRun::removeFolder(root);
    EXPECT_FALSE(SelfTestRun::exists(root));
}

TEST(SelfTestRun, BytesAreWrittenAndReadAsTheyStandAndPermissionsRead)
{
    const QString root = Sandbox::current().root() + QStringLiteral("/b");
    const QString file = root + QStringLiteral("/c/datos.bin");
    // The length is given because of the zero byte, at which the constructor would otherwise stop
    // after two bytes.
    const QByteArray bytes("\x50\x4B\x00\xFF", 4);
    SelfTestRun::writeBytes(bytes, file);
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(SelfTestRun::readBytes(file), bytes);
    EXPECT_EQ(SelfTestRun::readBytes(root + QStringLiteral("/nada")), QByteArray());

    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    EXPECT_EQ(SelfTestRun::permissions(file), 0640);
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0700), 0);
    EXPECT_EQ(SelfTestRun::permissions(root), 0700);
    // A missing path gives 0, not an error, so callers cannot tell it from a mode without any
    // bits.
    EXPECT_EQ(SelfTestRun::permissions(root + QStringLiteral("/nada")), 0);
}

TEST(SelfTestRun, WorkingFolderPathsAreFreshAndNotCreated)
{
    const QString a = SelfTestRun::tempPath(QStringLiteral("quorvantel-own-"));
    const QString b = SelfTestRun::tempPath(QStringLiteral("quorvantel-own-"));
    EXPECT_NE(a, b);
    // The temporary folder's path is escaped, as it may hold characters with a meaning in a
    // pattern.
    const QRegularExpression form(
        QStringLiteral("^") + QRegularExpression::escape(QDir::tempPath())
        + QStringLiteral("/quorvantel-own-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_FALSE(SelfTestRun::exists(a));
}

TEST(SelfTestRun, DecimalsAreWrittenWithAtLeastOneFractionDigit)
{
    EXPECT_EQ(UsageChecks::decimal(91), QStringLiteral("91.0"));
    EXPECT_EQ(UsageChecks::decimal(0), QStringLiteral("0.0"));
    EXPECT_EQ(UsageChecks::decimal(42.5), QStringLiteral("42.5"));
    // Two decimals survive: a digit is added to whole numbers, but nothing is rounded to one.
    EXPECT_EQ(UsageChecks::decimal(12.25), QStringLiteral("12.25"));
}
