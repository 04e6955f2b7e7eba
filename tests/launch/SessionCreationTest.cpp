// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "launch/NewSessionPaths.h"
#include "launch/SessionCreation.h"
#include "settings/Settings.h"
#include "terminals/TerminalSession.h"

namespace {

// Follows a new session from the values typed in to a tool running in its folder. plan works out
// the folder, the launch record and the command line; prepareFolder makes the folder and, if
// asked, its repository; remember notes it in the settings; start goes the whole way and hands
// back a terminal. Preparing comes before the terminal, so a folder that cannot be made ends the
// launch there. The last test lets a real login shell run a small script in place of the tool and
// reads what it wrote down.
const QRegularExpression lowerUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
// A launch id is told from a conversation id by its prefix and its upper-case digits. The prefix
// has eight characters, which the mid(8) below relies on.
const QRegularExpression
    pendingId(QStringLiteral("^pending:[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

} // namespace

TEST(SessionCreation, ClaudePlanCarriesItsOwnConversationId)
{
    // Taken before the call so that the record's start time can be held between two readings of
    // the clock.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto p = SessionCreation::plan(QStringLiteral("Facturas"), QStringLiteral("/srv/facturas/"), Source::claude,
                                         QStringLiteral("opus"));
    // The trailing slash is dropped. PendingMatch compares folders as text, so a slash left in the
    // record would keep the launch from finding its session by folder.
    EXPECT_EQ(p.folder, QStringLiteral("/srv/facturas"));
    EXPECT_EQ(p.record.cwd, p.folder);
    EXPECT_EQ(p.record.name, QStringLiteral("Facturas"));
    EXPECT_EQ(p.record.source, Source::claude);
    EXPECT_TRUE(pendingId.match(p.record.id).hasMatch()) << p.record.id.toStdString();
    EXPECT_GE(p.record.started, before);
    EXPECT_LE(p.record.started, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(p.record.claudeSessionId);
    const QString id = *p.record.claudeSessionId;
    EXPECT_TRUE(lowerUuid.match(id).hasMatch()) << id.toStdString();
    // Without the prefix and in the same case, the two ids still differ: the launch id is not the
    // conversation id in another spelling.
    EXPECT_NE(p.record.id.mid(8).toLower(), id);
    // The id needs no quoting, being made of hexadecimal digits and dashes, and follows the model
    // option.
    EXPECT_EQ(p.command, QStringLiteral("claude --model 'opus' --session-id ") + id);
    // The model reaches the tool only through the command line.
    EXPECT_EQ(p.record.model, std::nullopt);
    EXPECT_EQ(p.record.forkOf, std::nullopt);
    EXPECT_EQ(p.record.excluded, std::nullopt);

    // Same name and folder, no model: the --model option disappears, and both ids are new for each
    // plan.
    const auto q =
        SessionCreation::plan(QStringLiteral("Facturas"), QStringLiteral("/srv/facturas"), Source::claude, {});
    ASSERT_TRUE(q.record.claudeSessionId);
    EXPECT_EQ(q.command, QStringLiteral("claude --session-id ") + *q.record.claudeSessionId);
    EXPECT_NE(q.record.claudeSessionId, p.record.claudeSessionId);
    EXPECT_NE(q.record.id, p.record.id);
}

TEST(SessionCreation, CodexPlanHasNoConversationId)
{
    const auto p = SessionCreation::plan(QStringLiteral("x"), QStringLiteral("/srv/x"), Source::codex,
                                         QStringLiteral("gpt-6-luna"));
    EXPECT_EQ(p.command, QStringLiteral("codex -m 'gpt-6-luna'"));
    // With no id known beforehand, a codex launch has to be matched to its log by folder and time.
    EXPECT_EQ(p.record.claudeSessionId, std::nullopt);
    EXPECT_EQ(p.record.source, Source::codex);
    EXPECT_EQ(SessionCreation::plan(QStringLiteral("x"), QStringLiteral("/srv/x"), Source::codex, {}).command,
              QStringLiteral("codex"));
}

TEST(SessionCreation, DefaultFolderUnderTheBase)
{
    // Without a folder of its own the session goes below the base, under the name that
    // NewSessionPaths::folderName makes.
    const auto p = SessionCreation::plan(QStringLiteral("Mi app: v2/beta"), std::nullopt, Source::codex, {});
    EXPECT_EQ(p.folder, Paths::home() + QStringLiteral("/quorvantel/Mi app- v2-beta"));
    // The base ends in a slash, yet the result has a single one. The name ".." becomes "sesion",
    // which keeps the folder inside the base instead of at its parent.
    ASSERT_TRUE(Settings::shared().setText(SettingKey::newSessionBase, QStringLiteral("/srv/proyectos/")));
    EXPECT_EQ(SessionCreation::plan(QStringLiteral(".."), std::nullopt, Source::codex, {}).folder,
              QStringLiteral("/srv/proyectos/sesion"));
}

TEST(SessionCreation, FolderWithoutVersioning)
{
    // None of the three levels exists yet, so the missing parents have to be made too.
    const QString f = Sandbox::current().root() + QStringLiteral("/a/b/c");
    ASSERT_TRUE(SessionCreation::prepareFolder(f, false).ok());
    EXPECT_TRUE(QFileInfo(f).isDir());
    EXPECT_FALSE(QFileInfo::exists(f + QStringLiteral("/.git")));
    EXPECT_TRUE(Settings::shared().autoVersionFolders().isEmpty());
}

TEST(SessionCreation, FolderWithVersioning)
{
    // The blank in the path shows that it is kept in one piece on its way to the versioning step.
    const QString f = Sandbox::current().root() + QStringLiteral("/otra base/proyecto");
    ASSERT_TRUE(SessionCreation::prepareFolder(f, true).ok());
    EXPECT_TRUE(QFileInfo(f + QStringLiteral("/.git")).isDir());
    EXPECT_TRUE(QFileInfo::exists(f + QStringLiteral("/.gitignore")));
    // The settings are the main thread's: remembered apart.
    EXPECT_TRUE(Settings::shared().autoVersionFolders().isEmpty());
    SessionCreation::remember(f);
    EXPECT_EQ(Settings::shared().autoVersionFolders(), QStringList{f});
    // Once more: nothing doubles.
    ASSERT_TRUE(SessionCreation::prepareFolder(f, true).ok());
    // The folder already held its repository when it was prepared again; neither that nor
    // remembering it twice is an error.
    SessionCreation::remember(f);
    EXPECT_EQ(Settings::shared().autoVersionFolders(), QStringList{f});
}

TEST(SessionCreation, AFolderThatCannotBeMadeStopsTheLaunch)
{
    // Nothing can be created below a regular file, not even by root, so the failure does not
    // depend on who runs the test.
    const QString file = Sandbox::current().root() + QStringLiteral("/fichero");
    ASSERT_TRUE(writeFile(file, "x"));
    const QString wanted = file + QStringLiteral("/sub");
    const Result<void> prepared = SessionCreation::prepareFolder(wanted, true);
    ASSERT_FALSE(prepared.ok());
    EXPECT_EQ(prepared.error(), QStringLiteral("No se pudo crear la carpeta %1.").arg(wanted));
    EXPECT_FALSE(QFileInfo::exists(wanted));
    // The file standing in the way is neither replaced nor emptied.
    EXPECT_EQ(readFile(file), QByteArray("x"));

    // Nothing starts: no terminal, so no tool in some other folder.
    const auto started = SessionCreation::start(QStringLiteral("x"), wanted, Source::codex, QString(), true);
    ASSERT_FALSE(started.ok());
    // start passes on the error of the folder step unchanged.
    EXPECT_EQ(started.error(), prepared.error());
    EXPECT_TRUE(Settings::shared().autoVersionFolders().isEmpty());
}

// The user's login shell starts in the new folder and runs the tool with the
// command line; the tool here is a stand-in that writes down what it got.
TEST(SessionCreation, TheTerminalRunsTheToolInTheFolder)
{
    const Sandbox& sb = Sandbox::current();
    const QString bin = sb.root() + QStringLiteral("/bin");
    const QString seen = sb.root() + QStringLiteral("/seen.txt");
    // The script writes its working folder and then its arguments, one per line, to a temporary
    // name and renames it. A rename within a folder is atomic, so once the awaited file exists it
    // is complete.
    ASSERT_TRUE(writeFile(
        bin + QStringLiteral("/claude"),
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '%1.tmp'; mv '%1.tmp' '%1'\n").arg(seen).toUtf8()));
    ASSERT_TRUE(
        QFile::setPermissions(bin + QStringLiteral("/claude"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // A login shell sets its own PATH; the profile puts the stand-in first.
    ASSERT_TRUE(writeFile(sb.home() + QStringLiteral("/.profile"),
                          QStringLiteral("PATH='%1':\"$PATH\"\nexport PATH\n").arg(bin).toUtf8()));
    // Set before start, and to sh on purpose: as a login shell it reads ~/.profile, where the PATH
    // above is set, while other shells may prefer a file of their own.
    qputenv("SHELL", "/bin/sh");

    const auto result =
        SessionCreation::start(QStringLiteral("Mi sesión"), std::nullopt, Source::claude, QStringLiteral("it's"), true);
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    const SessionCreation::Started& started = *result;
    // Takes over the raw pointer at once, so the terminal is deleted even when an assertion below
    // leaves the test early.
    std::unique_ptr<TerminalSession> terminal(started.terminal);
    ASSERT_TRUE(terminal);
    const QString folder = Paths::home() + QStringLiteral("/quorvantel/Mi sesión");
    EXPECT_EQ(started.record.cwd, folder);
    // At this point the terminal goes by the session's name, not by the launch id in the record.
    EXPECT_EQ(terminal->sessionId(), QStringLiteral("Mi sesión"));
    EXPECT_EQ(terminal->name(), QStringLiteral("Mi sesión"));
    EXPECT_EQ(terminal->folder(), folder);
    ASSERT_TRUE(started.record.claudeSessionId);
    EXPECT_EQ(terminal->command(),
              QStringLiteral("claude --model 'it'\\''s' --session-id ") + *started.record.claudeSessionId);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/.git")).isDir());

    // The shell runs on its own time, so the file is awaited and not expected right after start.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(seen); }, 20000));
    // The first line is the folder, the rest are arguments. The final newline would add an empty
    // entry, hence SkipEmptyParts.
    const QStringList lines = QString::fromUtf8(readFile(seen)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), folder);
    // The terminal may put options of its own (its status line) before ours.
    const QStringList ours{QStringLiteral("--model"), QStringLiteral("it's"), QStringLiteral("--session-id"),
                           *started.record.claudeSessionId};
    EXPECT_EQ(lines.mid(lines.size() - ours.size()), ours) << lines.join(u'|').toStdString();
    terminal->stop();
}
