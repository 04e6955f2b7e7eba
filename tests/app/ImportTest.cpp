// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Sandbox.h"

namespace {

// An empty name gives the fixture folder itself, which one test uses as the working folder.
QString fixture(const char* name)
{
    return QStringLiteral(QV_TEST_DATA "/catalogue/chatgpt/") + QLatin1String(name);
}

struct Import
{
    ProcessRun run;
    QStringList leftovers; // chatgpt-import-* folders in the temporary folder
};

// Runs the program's import mode from `cwd` with a temporary folder of its own.
Import importChatGPT(const QString& file, const QString& cwd = {})
{
    // With a temporary folder apart from the system's, whatever is found in it afterwards comes
    // from these runs and not from another program.
    const QString tmp = Sandbox::current().root() + QLatin1String("/tmp");
    QDir().mkpath(tmp);
    Import i;
    i.run = runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--import-chatgpt"), file},
                       {QLatin1String("TMPDIR=") + tmp}, 120000, cwd);
    // Looked at after the program has ended, with hidden entries included, so an unpacking folder
    // it failed to remove shows up here.
    i.leftovers = QDir(tmp).entryList({QStringLiteral("chatgpt-import-*")}, QDir::AllEntries | QDir::Hidden);
    return i;
}

QString archiveFolder()
{
    return Sandbox::current().support() + QLatin1String("/archivo/chatgpt");
}

// Nanoseconds are needed because two imports can fall within the same second, and whole seconds
// would then hide a rewrite. For example, 5 s and 20 ns give 5,000,000,020.
long long mtimeNs(const QString& path)
{
    // Zeroed first, so a path that cannot be read gives 0 and not leftover memory. Two such zeros
    // would compare equal, so the caller makes sure the file exists.
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
}

} // namespace

TEST(Program, ImportChatGPTPrintsTheCountAndRepeatsWithoutWriting)
{
    // A relative path counts from the current folder.
    const Import first = importChatGPT(QStringLiteral("export.zip"), fixture(""));
    EXPECT_EQ(first.run.exitCode, 0);
    // The count covers the conversation without messages as well, so it is 3 although the list
    // below has two lines.
    EXPECT_EQ(QString::fromUtf8(first.run.out), QStringLiteral("Importadas: 3\n"));
    EXPECT_TRUE(first.leftovers.isEmpty());
    const QString one = archiveFolder() + QLatin1String("/6759b2c4-8f1e-800a-9c3d-1f2e3a4b5c6d.json");
    ASSERT_TRUE(QFile::exists(one));
    const long long before = mtimeNs(one);

    // The same export, now by its full path. The count is again 3, so it tells how many
    // conversations were handled, not how many files were written.
    const Import again = importChatGPT(fixture("export.zip"));
    EXPECT_EQ(QString::fromUtf8(again.run.out), QStringLiteral("Importadas: 3\n"));
    EXPECT_EQ(mtimeNs(one), before);

    // One line per imported conversation that has messages; the third one
    // of the export has none.
    const ProcessRun list = runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--list")});
    EXPECT_EQ(list.exitCode, 0);
    QStringList lines = QString::fromUtf8(list.out).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines.join(u'\n').toStdString(),
              "[ChatGPT] Receta de paella valenciana | 2 msj | ChatGPT | origen:false | "
              "¿Cómo se hace una paella valenciana? Con\n"
              "[ChatGPT] Script de copia de seguridad | 1 msj | ChatGPT | origen:false | "
              "Escribe un script de bash que copie ~/do");
}

TEST(Program, ImportChatGPTFailuresGoToStandardErrorWithStatusOne)
{
    const QString root = Sandbox::current().root();
    // A zip keeps its directory at the end, so the first 1,000 bytes alone cannot be opened as
    // one.
    ASSERT_TRUE(writeFile(root + QLatin1String("/damaged.zip"), readFile(fixture("export.zip")).left(1000)));
    // A zip that does open but holds no conversations, which gives a different message from the
    // damaged one.
    QByteArray noEntry = readFile(fixture("infozip.zip"));
    ASSERT_TRUE(writeFile(root + QLatin1String("/other.zip"), noEntry));
    // Valid JSON, but a single object where an export is a list of conversations.
    ASSERT_TRUE(writeFile(root + QLatin1String("/object.json"), R"({"id":"x","mapping":{}})"));
    struct Case
    {
        const char* file;
        const char* line;
    } cases[] = {
        {"damaged.zip", "Error: No se pudo abrir el .zip. Descomprímelo y elige el archivo conversations.json.\n"},
        {"other.zip", "Error: No encontré conversaciones. Asegúrate de elegir la exportación de ChatGPT (el .zip o "
                      "conversations.json).\n"},
        {"object.json", "Error: No encontré conversaciones. Asegúrate de elegir la exportación de ChatGPT (el .zip o "
                        "conversations.json).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Import i = importChatGPT(root + u'/' + QLatin1String(c.file));
        EXPECT_EQ(i.run.exitCode, 1);
        EXPECT_EQ(i.run.out.toStdString(), "");
        EXPECT_EQ(i.run.err.toStdString(), c.line);
        // The temporary folder must be clean after a failure as well, not just after a successful
        // import.
        EXPECT_TRUE(i.leftovers.isEmpty()) << qPrintable(i.leftovers.join(u' '));
    }
}

TEST(Program, ImportOnAFullDiskCountsWhatCouldNotBeWritten)
{
    // 3,000 conversations of about 3 KB into a support folder on an 8 MB
    // disk: part of them fit, the rest are counted and named as not saved.
    const QString root = Sandbox::current().root();
    const QString support = root + QLatin1String("/disco8");
    QDir().mkpath(support);
    // Mounting needs privileges that many test environments lack, hence the skip. It comes before
    // `unmount` is declared, so a failed mount is not undone.
    if (::mount("tmpfs", QFile::encodeName(support).constData(), "tmpfs", 0, "size=8m,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount
    {
        QByteArray at;
        // Runs however the test ends, including the early return of a failed ASSERT. MNT_DETACH
        // takes the disk out of the tree even if something still uses it.
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(support)};

    QByteArray json = "[";
    // 3,000 texts of 3,000 bytes are 9,000,000 bytes, more than the 8,388,608 of the disk, so they
    // cannot all fit.
    const QByteArray text(3000, 'x');
    for (int i = 0; i < 3000; ++i) {
        if (i > 0)
            json += ',';
        json += "{\"id\":\"c" + QByteArray::number(i) + "\",\"title\":\"t\",\"mapping\":{\"n\":{\"text\":\"" + text
                + "\"}}}";
    }
    json += ']';
    // Kept outside the small disk, so the export itself takes none of its space.
    const QString file = root + QLatin1String("/conversations.json");
    ASSERT_TRUE(writeFile(file, json));

    const ProcessRun run = runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--import-chatgpt"), file},
                                      {QLatin1String("QUORVANTEL_SUPPORT=") + support}, 300000);
    // Counted while the disk is still mounted. The message below must agree with the files really
    // there: with 2,000 of them it has to say 1000.
    const int written = int(
        QDir(support + QLatin1String("/archivo/chatgpt")).entryList({QStringLiteral("*.json")}, QDir::Files).size());
    EXPECT_EQ(run.exitCode, 1) << run.out.constData();
    EXPECT_EQ(run.out.toStdString(), "");
    // Both limits are needed: with none or all of them written, the test would not show a disk
    // filling up midway.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 3000);
    EXPECT_EQ(QString::fromUtf8(run.err),
              QStringLiteral("Error: No se pudieron guardar %1 conversaciones: no queda espacio en el disco\n")
                  .arg(3000 - written));
    std::printf("written %d, not written %d\n", written, 3000 - written);
}
