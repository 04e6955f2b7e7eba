// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "FullDisk.h"
#include "Sandbox.h"
#include "base/FileIO.h"
#include "base/JsonNumbers.h"

namespace {

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".relleno"));
    names.sort();
    return names;
}

} // namespace

// Below Qt's buffer size, above it and above the whole disk: a save on a
// full disk fails, names the cause and leaves the old file and nothing else.
TEST(FileIO, AFullDiskLeavesTheOldFileWholeAndSaysSo)
{
    FullDisk disk(Sandbox::current().root() + QLatin1String("/disco"));
    const QString path = disk.folder() + QLatin1String("/datos.json");
    const QByteArray old = "{\"version\":1}";
    ASSERT_TRUE(FileIO::saveAtomically(path, old).ok());
    disk.fill();
    for (const qsizetype size : {qsizetype(100), qsizetype(20 * 1024), qsizetype(200 * 1024)}) {
        const Result<void> saved = FileIO::saveAtomically(path, QByteArray(size, 'n'));
        ASSERT_FALSE(saved.ok()) << size;
        EXPECT_TRUE(saved.error().contains(QStringLiteral("no queda espacio en el disco")))
            << qPrintable(saved.error());
        EXPECT_EQ(readFile(path), old) << size;
        EXPECT_EQ(entries(disk.folder()), QStringList{QStringLiteral("datos.json")}) << size;
    }
    disk.makeRoom();
    ASSERT_TRUE(FileIO::saveAtomically(path, "{\"version\":2}").ok());
    EXPECT_EQ(readFile(path), QByteArray("{\"version\":2}"));
}

TEST(FileIO, SavingKeepsTheModeAndWritesThroughALink)
{
    const QString dir = Sandbox::current().root() + QLatin1String("/io");
    const QString real = dir + QLatin1String("/real.sh");
    const QString link = dir + QLatin1String("/link.sh");
    ASSERT_TRUE(writeFile(real, "uno"));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0750), 0);
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(FileIO::saveAtomically(link, "dos").ok());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), QByteArray("dos"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST(FileIO, StaleTemporariesGoAndNothingElse)
{
    const QString dir = Sandbox::current().root() + QLatin1String("/propios");
    const auto at = [&](const QString& name) -> QString { return dir + QLatin1Char('/') + name; };
    const QStringList stale = {QStringLiteral("settings.json.Ab3dE9"), QStringLiteral("settings.json.QWERTY")};
    const QStringList kept = {QStringLiteral("settings.json"),
                              QStringLiteral("settings.json.ilegible-20260101-120000"),
                              QStringLiteral("settings.json.Ab3dE"),   // five characters
                              QStringLiteral("settings.json.Ab3dE9x"), // seven
                              QStringLiteral("settings.json.Ab-dE9"),
                              QStringLiteral("otro.json.Ab3dE9"), // not an own file
                              QStringLiteral("settings.jsonXAb3dE9")};
    for (const QString& name : stale + kept)
        ASSERT_TRUE(writeFile(at(name), "x"));
    // Not regular files: a folder, a link (to a file that must survive) and
    // a named pipe, each of the temporaries' shape.
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("settings.json.Dir123"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("otro.json.Ab3dE9")), at(QStringLiteral("settings.json.Lnk123"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(QStringLiteral("settings.json.Fif123"))).constData(), 0600), 0);
    // A temporary that a save in progress holds.
    ASSERT_TRUE(writeFile(at(QStringLiteral("settings.json.Busy12")), "x"));
    const int busy = ::open(QFile::encodeName(at(QStringLiteral("settings.json.Busy12"))).constData(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    EXPECT_EQ(FileIO::removeStaleTemporaries(dir, {QStringLiteral("settings.json")}), 2);
    QStringList expected = kept;
    expected << QStringLiteral("settings.json.Dir123") << QStringLiteral("settings.json.Lnk123")
             << QStringLiteral("settings.json.Fif123") << QStringLiteral("settings.json.Busy12");
    expected.sort();
    EXPECT_EQ(entries(dir), expected);

    ::close(busy);
    EXPECT_EQ(FileIO::removeStaleTemporaries(dir, {QStringLiteral("settings.json")}), 1);
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("settings.json.Busy12"))));

    // A wildcard stands for a family of own files, such as one per session.
    const QString family = dir + QLatin1String("/inteligente");
    for (const char* name : {"4F89-11D3.json", "4F89-11D3.json.zz91Kk", "notas.txt.zz91Kk"})
        ASSERT_TRUE(writeFile(family + QLatin1Char('/') + QLatin1String(name), "x"));
    EXPECT_EQ(FileIO::removeStaleTemporaries(family, {QStringLiteral("*.json")}), 1);
    EXPECT_EQ(entries(family), (QStringList{QStringLiteral("4F89-11D3.json"), QStringLiteral("notas.txt.zz91Kk")}));
}

TEST(JsonNumbers, NumbersBeyondADoubleBecomeTheNearestOne)
{
    struct Case
    {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"{\"a\":1e999}", "{\"a\":1.7976931348623157e308}"},
        {"[-1e999, 2]", "[-1.7976931348623157e308, 2]"},
        {"{\"a\":1e-999}", "{\"a\":0}"},
        {"{\"a\":-2.5E-400}", "{\"a\":0}"},
        {"{\"1e999\":\"1e999 \\\" 1e999\",\"b\":[1.5,-3]}", "{\"1e999\":\"1e999 \\\" 1e999\",\"b\":[1.5,-3]}"},
        {"{\"a\":12345678901234567890123}", "{\"a\":12345678901234567890123}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonNumbers::inRange(c.in), c.out) << c.in.constData();
}

TEST(FileIO, ReadRegularReadsOnlyRegularFilesAndAtMostTheLimit)
{
    const QString dir = Sandbox::current().root() + QLatin1String("/lectura");
    ASSERT_TRUE(writeFile(dir + QLatin1String("/diez"), "0123456789"));
    ASSERT_TRUE(writeFile(dir + QLatin1String("/vacio"), ""));
    ASSERT_TRUE(QFile::link(dir + QLatin1String("/diez"), dir + QLatin1String("/enlace")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QLatin1String("/tuberia")).constData(), 0600), 0);
    using F = FileIO::ReadFailure;
    const struct
    {
        const char* name;
        qint64 limit;
        FileIO::Links links;
        std::optional<F> failure;
        QByteArray data;
        bool truncated;
    } cases[] = {
        {"diez", 100, FileIO::Links::follow, std::nullopt, "0123456789", false},
        {"diez", 10, FileIO::Links::follow, std::nullopt, "0123456789", false},
        {"diez", 9, FileIO::Links::follow, std::nullopt, "012345678", true},
        {"diez", 0, FileIO::Links::follow, std::nullopt, "", true},
        {"vacio", 0, FileIO::Links::follow, std::nullopt, "", false},
        {"enlace", 100, FileIO::Links::follow, std::nullopt, "0123456789", false},
        {"enlace", 100, FileIO::Links::refuseLast, F::cannotOpen, "", false},
        // Never waits for a writer that never comes.
        {"tuberia", 100, FileIO::Links::follow, F::notRegular, "", false},
        {"", 100, FileIO::Links::follow, F::notRegular, "", false},
        {"falta", 100, FileIO::Links::follow, F::cannotOpen, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + u'/' + QLatin1String(c.name);
        const auto read = FileIO::readRegular(path, c.limit, c.links);
        ASSERT_EQ(read.ok(), !c.failure.has_value());
        if (!read.ok()) {
            EXPECT_EQ(read.failure(), *c.failure);
            continue;
        }
        EXPECT_EQ(read->data, c.data);
        EXPECT_EQ(read->truncated, c.truncated);
    }
}
