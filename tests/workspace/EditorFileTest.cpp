// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Sandbox.h"
#include "workspace/EditorFile.h"

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

struct ReadCase
{
    const char* name;
    QByteArray bytes;
    std::optional<QString> text;
    EditorFile::Failure failure;
};

} // namespace

TEST(EditorFile, ReadsOnlyValidUtf8WithinTheLimit)
{
    QTemporaryDir dir;
    const QList<ReadCase> cases = {
        {"vacío", "", QString(), EditorFile::Failure::unreadable},
        {"ascii", "hola\r\nmundo\n", QStringLiteral("hola\r\nmundo\n"), EditorFile::Failure::unreadable},
        {"acentos", "ca\xc3\xb1\xc3\xb3n", QStringLiteral("cañón"), EditorFile::Failure::unreadable},
        {"latin1", "ca\xf1\xf3n", std::nullopt, EditorFile::Failure::notText},
        {"bom", "\xef\xbb\xbfx", QString(QChar(0xFEFF)) + QLatin1Char('x'), EditorFile::Failure::unreadable},
        {"justo", QByteArray(2'000'000, 'a'), QString(2'000'000, QLatin1Char('a')), EditorFile::Failure::unreadable},
        {"grande", QByteArray(2'000'001, 'a'), std::nullopt, EditorFile::Failure::tooLarge},
    };
    for (const ReadCase& c : cases) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(writeFile(path, c.bytes));
        const EditorFile::Read read = EditorFile::read(path);
        EXPECT_EQ(read.text, c.text) << c.name;
        if (!c.text) {
            EXPECT_EQ(read.failure, c.failure) << c.name;
        }
    }
    EXPECT_EQ(EditorFile::read(dir.path() + QStringLiteral("/falta")).failure, EditorFile::Failure::unreadable);
    EXPECT_EQ(EditorFile::read(dir.path()).failure, EditorFile::Failure::notRegular);
    // A named pipe with no writer would block a plain open for reading.
    const QString fifo = dir.path() + QStringLiteral("/tubo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(EditorFile::read(fifo).failure, EditorFile::Failure::notRegular);
    EXPECT_FALSE(EditorFile::size(dir.path() + QStringLiteral("/falta")));
    EXPECT_EQ(EditorFile::size(dir.path() + QStringLiteral("/justo")), 2'000'000);
}

TEST(EditorFile, SavingKeepsModeBytesAndLinks)
{
    QTemporaryDir dir;
    const QString script = dir.path() + QStringLiteral("/run.sh");
    ASSERT_TRUE(writeFile(script, "#!/bin/sh\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    const QString text = QString(QChar(0xFEFF)) + QStringLiteral("#!/bin/sh\r\necho ñ\n");
    ASSERT_TRUE(EditorFile::save(script, text));
    EXPECT_EQ(modeOf(script), mode_t(0755));
    EXPECT_EQ(readFile(script), QByteArray("\xef\xbb\xbf#!/bin/sh\r\necho \xc3\xb1\n"));
    EXPECT_EQ(EditorFile::read(script).text, text);

    // Through a link: the target gets the text, the link stays a link.
    const QString target = dir.path() + QStringLiteral("/real.txt");
    const QString link = dir.path() + QStringLiteral("/link.txt");
    ASSERT_TRUE(writeFile(target, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(EditorFile::save(link, QStringLiteral("new")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("new"));
    EXPECT_EQ(modeOf(target), mode_t(0640));

    // A folder that went away is not made again.
    const QString gone = dir.path() + QStringLiteral("/gone/a.txt");
    EXPECT_FALSE(EditorFile::save(gone, QStringLiteral("x")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/gone")));
    // Nothing that is not a regular file is replaced.
    EXPECT_FALSE(EditorFile::save(dir.path(), QStringLiteral("x")));
}

TEST(EditorFile, WriteProtectionIsRespected)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes through any protection";
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.txt");
    ASSERT_TRUE(writeFile(file, "keep"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    EXPECT_FALSE(EditorFile::save(file, QStringLiteral("x")));
    EXPECT_EQ(readFile(file), QByteArray("keep"));

    const QString locked = dir.path() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(writeFile(locked + QStringLiteral("/b.txt"), "keep"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    EXPECT_FALSE(EditorFile::save(locked + QStringLiteral("/b.txt"), QStringLiteral("x")));
    EXPECT_EQ(readFile(locked + QStringLiteral("/b.txt")), QByteArray("keep"));
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}
