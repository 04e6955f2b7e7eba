// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "launch/NewSessionPaths.h"
#include "settings/Settings.h"

// Checks how a typed session name becomes a folder name, how the shell command for a tool is put
// together, when a folder counts as empty, and which base and versioned folders are kept. The name
// and command cases compare plain strings; the folder cases work on real entries below the sandbox
// root, and one test passes the built command through /bin/sh. base and rememberAutoVersion share
// the state behind Settings::shared(), so their tests expect it to start without stored values and
// read each result back after the change.
TEST(NewSessionPaths, FolderNames)
{
    struct Case
    {
        QString name;
        QString folder;
    };
    // Forbidden characters become one dash each and outer blanks are trimmed; a name left empty
    // falls back to "sesion". In "Mi app: v2/beta" the colon and the slash each turn into a dash,
    // giving "Mi app- v2-beta". A newline or tab at the edge is replaced, not trimmed, so "\tuno "
    // gives "-uno". Replacement goes by code point: U+E0001 takes two UTF-16 units yet yields a
    // single dash.
    const Case cases[] = {
        {QStringLiteral("Mi app: v2/beta"), QStringLiteral("Mi app- v2-beta")},
        {QString(), QStringLiteral("sesion")},
        {QStringLiteral("   "), QStringLiteral("sesion")},
        {QStringLiteral("\n"), QStringLiteral("-")},
        {QStringLiteral("\tuno "), QStringLiteral("-uno")},
        {QStringLiteral("a//b"), QStringLiteral("a--b")},
        {QStringLiteral("/"), QStringLiteral("-")},
        {QStringLiteral("\\:*?\"<>|"), QStringLiteral("--------")},
        {QStringLiteral("  Año\u00a0\u2028"), QStringLiteral("Año")},
        {QStringLiteral("x\u200by\U000E0001"), QStringLiteral("x-y-")}, // format characters, one beyond the BMP
        {QStringLiteral("Proyecto 🚀 Ünïcode"), QStringLiteral("Proyecto 🚀 Ünïcode")},
        {QStringLiteral("MAYÚSCULAS"), QStringLiteral("MAYÚSCULAS")},
        // Names that would be the base folder itself or its parent.
        {QStringLiteral("."), QStringLiteral("sesion")},
        {QStringLiteral(" .. "), QStringLiteral("sesion")},
        {QStringLiteral("..."), QStringLiteral("...")},
        {QStringLiteral("../x"), QStringLiteral("..-x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewSessionPaths::folderName(c.name), c.folder) << c.name.toStdString();
}

TEST(NewSessionPaths, CommandLines)
{
    EXPECT_EQ(NewSessionPaths::command(Source::claude, QStringLiteral("opus")),
              QStringLiteral("claude --model 'opus'"));
    EXPECT_EQ(NewSessionPaths::command(Source::codex, QStringLiteral("gpt-6-luna")),
              QStringLiteral("codex -m 'gpt-6-luna'"));
    // An empty model leaves the option out altogether, so the tool picks its own default instead
    // of getting an empty word.
    EXPECT_EQ(NewSessionPaths::command(Source::claude, QString()), QStringLiteral("claude"));
    EXPECT_EQ(NewSessionPaths::command(Source::codex, QString()), QStringLiteral("codex"));
    // Source::chatgpt shares the codex command.
    EXPECT_EQ(NewSessionPaths::command(Source::chatgpt, QString()), QStringLiteral("codex"));
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is added
    // and the quoting opens again: 'it' + \' + 's' reads back as it's.
    EXPECT_EQ(NewSessionPaths::command(Source::claude, QStringLiteral("it's")),
              QStringLiteral("claude --model 'it'\\''s'"));
}

// A model with quotes, blanks and shell syntax reaches the program as one
// word, exactly as given.
TEST(NewSessionPaths, AModelIsOneShellWord)
{
    const QString bin = Sandbox::current().root() + QStringLiteral("/bin");
    // The script prints a bar after every argument, which makes the word borders visible: a model
    // split by the shell would show extra bars.
    ASSERT_TRUE(writeFile(bin + QStringLiteral("/claude"), "#!/bin/sh\nprintf '%s|' \"$@\"\n"));
    ASSERT_TRUE(
        QFile::setPermissions(bin + QStringLiteral("/claude"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString model = QStringLiteral("a'b \"c\" $(touch x); `d` *");
    const ProcessRun run =
        runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), NewSessionPaths::command(Source::claude, model)},
                   {QStringLiteral("PATH=") + bin + QStringLiteral(":/usr/bin:/bin")}, 10000, bin);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(run.out), QStringLiteral("--model|") + model + u'|');
    // Had the shell expanded $(touch x), the file would turn up here, in the folder handed to
    // runProcess.
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/x")));
}

TEST(NewSessionPaths, EmptyFolders)
{
    const QString f = Sandbox::current().root() + QStringLiteral("/carpeta");
    EXPECT_TRUE(NewSessionPaths::isEmptyFolder(f)); // does not exist
    ASSERT_TRUE(QDir().mkpath(f));
    EXPECT_TRUE(NewSessionPaths::isEmptyFolder(f));
    // The Finder's own file is not content.
    ASSERT_TRUE(writeFile(f + QStringLiteral("/.DS_Store"), "x"));
    EXPECT_TRUE(NewSessionPaths::isEmptyFolder(f));
    // Being there is what counts, not size: a file of zero bytes makes the folder non-empty.
    ASSERT_TRUE(writeFile(f + QStringLiteral("/x.txt"), ""));
    EXPECT_FALSE(NewSessionPaths::isEmptyFolder(f));

    const QString git = Sandbox::current().root() + QStringLiteral("/repo");
    // A hidden name is not ignored as such, so a folder holding just a repository is taken as in
    // use.
    ASSERT_TRUE(QDir().mkpath(git + QStringLiteral("/.git")));
    EXPECT_FALSE(NewSessionPaths::isEmptyFolder(git));
    // A file is no folder to list: it counts as empty.
    EXPECT_TRUE(NewSessionPaths::isEmptyFolder(f + QStringLiteral("/x.txt")));
}

TEST(NewSessionPaths, UnreadableFolderCountsAsEmpty)
{
    // Permission bits do not stop root, which would list the file and fail the expectation below.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    const QString f = Sandbox::current().root() + QStringLiteral("/cerrada");
    // The file inside matters: with it, the folder can pass as empty only because it cannot be
    // read.
    ASSERT_TRUE(writeFile(f + QStringLiteral("/dentro.txt"), "x"));
    ASSERT_TRUE(QFile::setPermissions(f, QFile::WriteOwner));
    EXPECT_TRUE(NewSessionPaths::isEmptyFolder(f));
    // Given back so that the folder can be listed and its file deleted afterwards.
    QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(NewSessionPaths, BaseFolder)
{
    EXPECT_EQ(NewSessionPaths::base(), Paths::home() + QStringLiteral("/quorvantel"));
    EXPECT_TRUE(NewSessionPaths::base().endsWith(QStringLiteral("/quorvantel")));
    ASSERT_TRUE(Settings::shared().setText(SettingKey::newSessionBase, QStringLiteral("/srv/proyectos")));
    EXPECT_EQ(NewSessionPaths::base(), QStringLiteral("/srv/proyectos"));
    // Taken as it stands: no "~" expansion, no check that it exists.
    ASSERT_TRUE(Settings::shared().setText(SettingKey::newSessionBase, QStringLiteral("~/x/")));
    EXPECT_EQ(NewSessionPaths::base(), QStringLiteral("~/x/"));
    // An empty text counts as no setting and brings the default back.
    ASSERT_TRUE(Settings::shared().setText(SettingKey::newSessionBase, QString()));
    EXPECT_EQ(NewSessionPaths::base(), Paths::home() + QStringLiteral("/quorvantel"));
}

TEST(NewSessionPaths, RememberedVersionedFolders)
{
    EXPECT_TRUE(Settings::shared().autoVersionFolders().isEmpty());
    // Four calls leave two entries: "/srv/b/" is stored without its slash, so the later "/srv/b"
    // is recognised as the same folder, and the second "/srv/a" neither doubles nor moves the
    // first.
    NewSessionPaths::rememberAutoVersion(QStringLiteral("/srv/a"));
    NewSessionPaths::rememberAutoVersion(QStringLiteral("/srv/b/"));
    NewSessionPaths::rememberAutoVersion(QStringLiteral("/srv/a"));
    NewSessionPaths::rememberAutoVersion(QStringLiteral("/srv/b"));
    EXPECT_EQ(Settings::shared().autoVersionFolders(),
              (QStringList{QStringLiteral("/srv/a"), QStringLiteral("/srv/b")}));
    // Kept in the settings file, in the order added.
    Settings again(Settings::defaultFilePath());
    EXPECT_EQ(again.autoVersionFolders(), (QStringList{QStringLiteral("/srv/a"), QStringLiteral("/srv/b")}));
}
