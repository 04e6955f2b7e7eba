// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include "ModelStandIn.h"
#include "RealTools.h"
#include "StoreSupport.h"
#include "base/Spawn.h"
#include "launch/LaunchFile.h"
#include "launch/PendingSession.h"

// The store against logs that the real `claude` and `codex` wrote, run
// offline against the loopback stand-in of their model APIs.

namespace {

// Has the real command-line tools write conversations, then checks that a Store pairs them with
// saved launches and commits the project folder as a version. The launches are saved and the tools
// run to their end before the Store is made, so its first rescan finds everything in place. A
// second rescan then checks that unchanged conversations cause no work. The git helper returns
// trimmed output and drops the exit status, so a failing command shows up as a wrong text in a
// later comparison.
QString git(const QString& folder, const QStringList& args)
{
    Spawn::Options o;
    o.program = QStringLiteral("git");
    o.arguments = args;
    o.workingDirectory = folder;
    return QString::fromUtf8(Spawn::run(o).output).trimmed();
}

// Leaves one commit and one uncommitted change. The change gives the automatic version something
// to record, and the single commit makes the later count easy to follow.
void makeRepoWithChanges(const QString& folder)
{
    QDir().mkpath(folder);
    git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    writeFile(folder + QLatin1String("/a.txt"), "uno\n");
    git(folder, {QStringLiteral("add"), QStringLiteral(".")});
    // The identity is passed on the command line, so the commit does not depend on a git
    // configuration in the test's home.
    git(folder,
        {QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"), QStringLiteral("user.email=t@t"),
         QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("primera")});
    writeFile(folder + QLatin1String("/a.txt"), "dos\n");
}

LaunchRecord launch(const QString& name, const QString& cwd, Source source, const QDateTime& started)
{
    LaunchRecord r;
    r.name = name;
    r.cwd = cwd;
    r.source = source;
    r.started = started;
    return r;
}

} // namespace

TEST(StoreRealTools, LaunchesAreMatchedAndVersioned)
{
    const QString claude = RealTools::dir() + QStringLiteral("/claude");
    const QString codex = RealTools::dir() + QStringLiteral("/codex");
    if (!QFile::exists(claude) || !QFile::exists(codex))
        GTEST_SKIP() << "the AI command-line tools are not installed in " << RealTools::dir().toStdString();
    // Stays alive for the whole test, because both tools talk to its port while they run.
    ModelStandIn api;
    ASSERT_GT(api.port(), 0);
    if (!api.reachable())
        GTEST_SKIP() << "the loopback interface does not answer";

    const QString home = Paths::home();
    const QString project = home + QStringLiteral("/quorvantel/p");
    const QString api2 = home + QStringLiteral("/dev/api");
    makeRepoWithChanges(project);
    QDir().mkpath(api2);
    // Codex is given the port in its configuration file as well as in the environment shared by
    // both tools.
    RealTools::writeCodexConfig(home + QStringLiteral("/.codex"), api.port());
    const QStringList env = RealTools::environment(api.port());

    // What the new-session sheet records: a Claude launch known by the id it
    // handed to the tool, a Codex launch known by its folder, and a Claude
    // duplicate whose own conversation has not been written yet.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    LaunchRecord byId = launch(QStringLiteral("Con id"), project, Source::claude, started);
    // The bare lowercase form is what is handed to --session-id, and the same text is later used
    // to find the conversation.
    byId.claudeSessionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const LaunchRecord byFolder = launch(QStringLiteral("Por carpeta"), api2, Source::codex, started);
    // Shares its folder and tool with the first launch. Pairing it by folder would give it that
    // launch's conversation, so it has to wait for its own id, which no log carries.
    LaunchRecord fork = launch(QStringLiteral("Duplicado"), project, Source::claude, started);
    fork.forkOf = QStringLiteral("otra");
    fork.claudeSessionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    Paths::ensure();
    ASSERT_TRUE(PendingSession::saveRecords({byId, byFolder, fork}).ok());

    // The prompt contains a line break on purpose; the commit subject checked below must come out
    // as one line.
    ProcessRun r = runProcess(claude,
                              {QStringLiteral("--session-id"), *byId.claudeSessionId, QStringLiteral("-p"),
                               QStringLiteral("Añade la página\nde ajustes")},
                              env, 120000, project);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    r = runProcess(codex,
                   {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"), QStringLiteral("Hola codex")}, env,
                   120000, api2);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();

    Store store;
    ASSERT_EQ(store.pending().size(), 3);
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.sessions().size(), 2);
    const SessionInfo* claudeSession = findSession(store, *byId.claudeSessionId);
    ASSERT_TRUE(claudeSession);
    EXPECT_EQ(claudeSession->cwd, project);
    // Codex picked its own id, so its conversation is found by source. The pointer leads into the
    // store's list and is used before the next refresh, which may rebuild that list.
    const SessionInfo* codexSession = nullptr;
    for (const SessionInfo& s : store.sessions())
        if (s.source == Source::codex)
            codexSession = &s;
    ASSERT_TRUE(codexSession);
    EXPECT_EQ(codexSession->cwd, api2);

    // Both launches became their conversations; the duplicate waits for its id.
    ASSERT_EQ(store.pending().size(), 1);
    EXPECT_EQ(store.pending().first()->id(), fork.id);
    EXPECT_EQ(LaunchFile::load(), QList<LaunchRecord>{fork});
    EXPECT_EQ(store.orgFor(claudeSession->id).name, QStringLiteral("Con id"));
    EXPECT_EQ(store.orgFor(codexSession->id).name, QStringLiteral("Por carpeta"));
    EXPECT_EQ(store.effectiveStatus(*codexSession), Status::enCurso);
    // Both matches happen in one rescan and either may come last, so the test accepts both ids.
    EXPECT_TRUE(store.selectRequest() == claudeSession->id || store.selectRequest() == codexSession->id);

    // The conversation in ~/quorvantel/p took the folder's first automatic version.
    EXPECT_EQ(git(project, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
              QStringLiteral("2"));
    // The subject is built from the version number and the prompt, with the line break turned into
    // a space.
    EXPECT_EQ(git(project, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
              QStringLiteral("Iteración 1: Añade la página de ajustes"));

    // Nothing changed since: the next rescan reads nothing and versions nothing.
    QList<QString> lines;
    // Collects the progress texts that are not empty; a rescan that reads no log leaves the list
    // empty.
    QObject::connect(&store, &Store::progressChanged, &store, [&] {
        if (!store.progress().isEmpty())
            lines << store.progress();
    });
    // The project has an uncommitted change again, but no conversation has moved on. The count
    // staying at 2 shows that a changed file alone does not make a version.
    writeFile(project + QLatin1String("/a.txt"), "tres\n");
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(git(project, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
              QStringLiteral("2"));
    EXPECT_EQ(store.pending().size(), 1);
}
