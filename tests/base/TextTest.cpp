// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Sandbox.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Text.h"

// Exercises three separate helpers: text measured, cut and cleaned for display by user-visible
// characters, files saved and read through FileIO, and the lookup of translated texts. The text
// tests compare plain inputs and outputs. The FileIO tests touch the real file system, chiefly
// below the sandbox's root, and look at the result with stat or a folder listing instead of
// relying on the returned status alone.
TEST(Text, GraphemeClustersCountAsOneCharacter)
{
    // Four emoji and three zero-width joiners: 11 UTF-16 units, one cluster. A flag is a pair of
    // regional indicators, so two flags in a row must count as two and not as one run of four.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const QString flag = QStringLiteral("🇪🇸");
    const QString accent = QStringLiteral("e\u0301"); // e + combining acute
    struct Case
    {
        QString text;
        qsizetype count;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {family, 1},
        {flag + flag, 2},
        {QStringLiteral("a") + accent + QStringLiteral("b"), 3},
        {QStringLiteral("\r\n"), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::graphemeCount(c.text), c.count) << qPrintable(c.text);
}

TEST(Text, PrefixNeverSplitsACluster)
{
    const QString accent = QStringLiteral("e\u0301");
    // The limit counts clusters, not UTF-16 units: "abc" and the accented e are five units but
    // four clusters, so 4 returns the text whole.
    EXPECT_EQ(Text::graphemePrefix(QStringLiteral("abc") + accent, 4), QStringLiteral("abc") + accent);
    EXPECT_EQ(Text::graphemePrefix(QStringLiteral("ab") + accent + QStringLiteral("x"), 3),
              QStringLiteral("ab") + accent);
    EXPECT_EQ(Text::graphemePrefix(QStringLiteral("👨‍👩‍👧‍👦x"), 1),
              QStringLiteral("👨‍👩‍👧‍👦"));
    EXPECT_EQ(Text::graphemePrefix(QString(81, u'a'), 80), QString(80, u'a'));
    EXPECT_EQ(Text::graphemePrefix(QStringLiteral("abc"), 10), QStringLiteral("abc"));
    // CR LF is one cluster, so two clusters of this text are three units, and only the b is left
    // out.
    EXPECT_EQ(Text::graphemePrefix(QStringLiteral("a\r\nb"), 2), QStringLiteral("a\r\n"));
    EXPECT_TRUE(Text::longerThan(QStringLiteral("abc"), 2));
    // Eight UTF-16 units but two clusters, so not longer than 2.
    EXPECT_FALSE(Text::longerThan(QStringLiteral("🇪🇸🇪🇸"), 2));
}

TEST(Text, SuffixNeverSplitsACluster)
{
    const QString accent = QStringLiteral("e\u0301");
    // Counted from the end, the three clusters are the accented e, b and a. Only x falls away,
    // though the result has four units.
    EXPECT_EQ(Text::graphemeSuffix(QStringLiteral("xab") + accent, 3), QStringLiteral("ab") + accent);
    EXPECT_EQ(Text::graphemeSuffix(QStringLiteral("x👨‍👩‍👧‍👦"), 1),
              QStringLiteral("👨‍👩‍👧‍👦"));
    EXPECT_EQ(Text::graphemeSuffix(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(Text::graphemeSuffix(QStringLiteral("abc"), 10), QStringLiteral("abc"));
    EXPECT_EQ(Text::graphemeSuffix(QStringLiteral("abc"), 0), QString());
}

TEST(FileIO, AtomicSaveLeavesNoTemporaryFile)
{
    const QString dir = Sandbox::current().root() + QLatin1String("/io/nested");
    const QString path = dir + QLatin1String("/file.json");
    // Nothing here creates io/nested, so the first save has to make the folders; the second has to
    // replace a file that exists.
    ASSERT_TRUE(FileIO::saveAtomically(path, "uno").ok());
    ASSERT_TRUE(FileIO::saveAtomically(path, "dos").ok());
    EXPECT_EQ(readFile(path), "dos");
    // QDir::Hidden is there so that a temporary file with a leading dot would show up too.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.json")});
}

TEST(FileIO, SaveIntoUnwritableFolderFailsWithMessage)
{
    // /proc takes no new folders, not even from root, so the failure does not depend on who runs
    // the tests.
    const auto r = FileIO::saveAtomically(QStringLiteral("/proc/quorvantel/x.json"), "x");
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error().isEmpty());
}

TEST(FileIO, PrivateFolderAndFileModes)
{
    const QString dir = Sandbox::current().root() + QLatin1String("/private");
    FileIO::SaveOptions o;
    o.privateFolder = true;
    o.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(FileIO::saveAtomically(dir + QLatin1String("/secret"), "s", o).ok());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    // The mask keeps the nine permission bits and drops the file type. The folder owes its 0700 to
    // privateFolder, the file its 0600 to permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(dir + QLatin1String("/secret")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(L10n, SpanishTextsAreTheirOwnKeys)
{
    L10n::setLanguage(QStringLiteral("es_ES"));
    EXPECT_EQ(tr_("Leyendo %1/%2…").arg(1).arg(5), QStringLiteral("Leyendo 1/5…"));
    L10n::setLanguage(QStringLiteral("fr_FR")); // no table: falls back to the key
    EXPECT_EQ(tr_("Pendiente"), QStringLiteral("Pendiente"));
}

TEST(FileIO, ReadingANamedPipeFailsAtOnce)
{
    const QString fifo = Sandbox::current().root() + QLatin1String("/organizacion.json");
    // A plain blocking open of a pipe waits for a writer, and none comes here, so the test would
    // hang where it should fail.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto r = FileIO::readAll(fifo);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(FileIO::readAll(Sandbox::current().root() + QLatin1String("/missing")).ok());
}

TEST(Text, DisplayLineShowsOutsideTextOnOneLineAndWritesOutHiddenMarks)
{
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"proyecto", u"proyecto"},
        {u"uno\r\ndos\rtres\u2028cuatro\tcinco", u"uno dos tres cuatro cinco"},
        {u"ti\u001b[31mtulo\u007f\u009b", u"ti[31mtulo"},
        {u"proj\u202Etxt.exe", u"proj\\u202Etxt.exe"},
        {u"a\u202Ab\u202Bc\u202Cd\u202De", u"a\\u202Ab\\u202Bc\\u202Cd\\u202De"},
        {u"\u2066x\u2067y\u2068z\u2069", u"\\u2066x\\u2067y\\u2068z\\u2069"},
        {u"\u200E\u200F\u061C", u"\\u200E\\u200F\\u061C"},
        {u"a\u200Bb\u200Cc\u200Dd\u2060e\uFEFF", u"a\\u200Bb\\u200Cc\\u200Dd\\u2060e\\uFEFF"},
        // A joiner between two emoji builds one picture and stays.
        {u"\U0001F468\u200D\U0001F469", u"\U0001F468\u200D\U0001F469"},
        {u"\u2764\uFE0F\u200D\U0001F525", u"\u2764\uFE0F\u200D\U0001F525"},
        {u"año ✓ العربية", u"año ✓ العربية"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(Text::displayLine(in), QString::fromUtf16(c.out));
    }
}
