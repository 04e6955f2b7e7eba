// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "StoreSupport.h"
#include "launch/LaunchFile.h"
#include "launch/PendingSession.h"
#include "smart/SmartRunner.h"
#include "settings/Settings.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

#include <QDir>
#include <QProcess>

namespace {

// Runs a Store against launch records, smart sessions and Claude logs written to disk, and checks
// what it keeps in memory and what it writes back. Data the constructor must load is written
// before the Store is made. What a log brings shows once waitForRescan has returned. A launch
// stays pending until a rescan pairs it with a conversation, which then takes over its name and
// its terminal. Other tests cover unused folders listed as pending, ownership by smart sessions,
// renaming and status, notices, and stopping running turns on quit.
const QString kA = QStringLiteral("aaaa1111-0000-4000-8000-000000000001");

// The start time is fixed, so two records made here differ in name, folder and id but never in
// age. An order seen in a test therefore cannot come from the start time. The id is not set here;
// the tests read it from the record to tell launches apart.
LaunchRecord record(const QString& name, const QString& cwd)
{
    LaunchRecord r;
    r.name = name;
    r.cwd = cwd;
    r.started = QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC);
    return r;
}

// Writes one smart session as its own file, named after the id, in the folder SmartRunner gives.
// Call it before constructing the Store, because the tests look at smart() without waiting for a
// rescan.
void writeSmart(const QString& id, const QStringList& claudeIds, std::optional<QString> thread, const QString& cwd)
{
    SmartSession s;
    s.id = id;
    s.cwd = cwd;
    s.claudeSessionIds = claudeIds;
    s.codexThreadId = thread;
    writeFile(SmartRunner::folder() + QLatin1Char('/') + id + QLatin1String(".json"), encodeSmartSession(s));
}

} // namespace

TEST(StorePending, LoadedBeforeTheFirstRescanAndMatchedByClaudeId)
{
    Paths::ensure();
    // The folder differs from the log's /w on purpose: if this record is matched, the id did it
    // and not the folder.
    LaunchRecord byId = record(QStringLiteral("Mi tarea"), QStringLiteral("/otra/carpeta"));
    byId.claudeSessionId = kA;
    // Has no id, and no log names its folder, so it must still be pending after the rescan.
    LaunchRecord waiting = record(QStringLiteral("Espera"), QStringLiteral("/sin/sesion"));
    ASSERT_TRUE(PendingSession::saveRecords({byId, waiting}).ok());
    claudeLog(QStringLiteral("-w"), kA, QStringLiteral("/w"), QStringLiteral("hola"));

    Store store;
    // Nothing has been waited for yet, so these two entries come from the saved file, in the order
    // in which they were saved.
    ASSERT_EQ(store.pending().size(), 2);
    EXPECT_EQ(store.pending()[0]->id(), byId.id);
    EXPECT_EQ(store.pending()[0]->record(), byId);
    EXPECT_EQ(store.pending()[0]->terminal(), nullptr);

    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.pending().size(), 1);
    EXPECT_EQ(store.pending()[0]->id(), waiting.id);
    // A match also rewrites the file: the matched record is gone from it and a later start will
    // not load it again.
    EXPECT_EQ(LaunchFile::load(), QList<LaunchRecord>{waiting});
    // The launch's name has moved to the organisation entry of the conversation, along with a
    // status that counts as set.
    const Org o = store.orgFor(kA);
    EXPECT_EQ(o.name, QStringLiteral("Mi tarea"));
    EXPECT_EQ(o.status, Status::enCurso);
    EXPECT_TRUE(o.statusSet);
    // The match also asks for the conversation to be selected.
    EXPECT_EQ(store.selectRequest(), kA);
    EXPECT_TRUE(store.tabs().isEmpty()); // no terminal, no terminal tab
}

TEST(StorePending, FastTimerRefreshesOnlyWhilePending)
{
    Store store;
    // The first rescan has to end before the timers are tried, or loading() would be true whatever
    // the fast timer did.
    ASSERT_TRUE(waitForRescan(store));
    store.fastTimerFired();
    EXPECT_FALSE(store.loading());
    // The ordinary timer starts a rescan even with nothing pending, which shows that the fast one
    // held back by its own rule.
    store.timerFired();
    EXPECT_TRUE(store.loading());
    ASSERT_TRUE(waitForRescan(store));

    // No log exists for this folder, so the launch is still pending when the fast timer fires. The
    // next lines also show that track() saves the list at once, without a rescan.
    store.track(record(QStringLiteral("Nueva"), QStringLiteral("/nada")), nullptr);
    ASSERT_EQ(store.pending().size(), 1);
    EXPECT_EQ(LaunchFile::load().size(), 1);
    store.fastTimerFired();
    EXPECT_TRUE(store.loading());
    ASSERT_TRUE(waitForRescan(store));
}

TEST(StorePending, NewestFirstAndOrphansAfterThem)
{
    // Of the five entries made under this base folder, just "demo" can become an orphan: .git is
    // hidden, "inteligente" belongs to a smart session, "usada" to a Claude conversation, and
    // notas.txt is no folder.
    const QString base = Paths::home() + QLatin1String("/quorvantel");
    QDir().mkpath(base + QLatin1String("/.git"));
    QDir().mkpath(base + QLatin1String("/demo"));
    QDir().mkpath(base + QLatin1String("/inteligente"));
    QDir().mkpath(base + QLatin1String("/usada"));
    writeFile(base + QLatin1String("/notas.txt"), "x");
    Paths::ensure();
    writeSmart(QStringLiteral("S1"), {}, std::nullopt, base + QLatin1String("/inteligente"));
    // The conversation dates from 2020, years before the launches, and still counts as use of its
    // folder.
    claudeLog(QStringLiteral("-u"), kA, base + QLatin1String("/usada"), QStringLiteral("hola"),
              QStringLiteral("2020-01-01T00:00:00.000Z"));

    Store store;
    const LaunchRecord first = record(QStringLiteral("uno"), QStringLiteral("/x/1"));
    const LaunchRecord second = record(QStringLiteral("dos"), QStringLiteral("/x/2"));
    // Both records carry the same start time, so "dos" before "uno" follows from the order of
    // these two calls: track() puts the newest at the front. The orphan found by the rescan goes
    // behind them, at index 2.
    store.track(first, nullptr);
    store.track(second, nullptr);
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.pending().size(), 3);
    EXPECT_EQ(store.pending()[0]->id(), second.id);
    EXPECT_EQ(store.pending()[1]->id(), first.id);
    const LaunchRecord orphan = store.pending()[2]->record();
    EXPECT_EQ(orphan.name, QStringLiteral("demo"));
    EXPECT_EQ(orphan.cwd, base + QLatin1String("/demo"));
    EXPECT_EQ(orphan.source, Source::claude);
    // An orphan is a bare record: the folder's name, its path and Claude as the source, with
    // nothing to resume or to fork from.
    EXPECT_FALSE(orphan.claudeSessionId || orphan.forkOf || orphan.model || orphan.excluded);
    // Orphans are saved with the tracked launches, so the file holds all three.
    EXPECT_EQ(LaunchFile::load().size(), 3);

    // Once pending, the folder is used: the next rescan adds nothing.
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_EQ(store.pending().size(), 3);
}

TEST(StoreSmart, SessionsOfTheFolderUnderTheEarlierNameAreLoaded)
{
    // The first start after the product's rename: the support folder still
    // has its earlier name, and start-up moves it into place before it
    // reads anything from it.
    const QString parent = Sandbox::current().root() + QLatin1String("/datos");
    // The variable names the new folder while the session below is written to a sibling with the
    // earlier name. The reset comes after the variable is set, so that the paths are worked out
    // again from it.
    qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(parent + QLatin1String("/Quorvantel AI")));
    Paths::resetForTesting();
    // This folder lies where orphans are looked for. Had the smart session not been loaded, it
    // would turn up as pending, which the last check of the test rules out.
    const QString used = Paths::home() + QLatin1String("/quorvantel/inteligente");
    QDir().mkpath(used);
    SmartSession s;
    s.id = QStringLiteral("S1");
    s.cwd = used;
    s.claudeSessionIds = {kA};
    writeFile(parent + QLatin1String("/Yestrovalinden/inteligente/S1.json"), encodeSmartSession(s));

    Store store;
    ASSERT_EQ(store.smart().size(), 1);
    EXPECT_EQ(store.smartOwned(), QSet<QString>{kA});
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_TRUE(store.pending().isEmpty()); // its folder is no orphan
}

TEST(StorePending, SmartOwnedSessionsAreInNoList)
{
    Paths::ensure();
    // Owned ids come from both tools: two Claude ids and one Codex thread. S2 has neither and adds
    // nothing, so smartOwned() holds three ids for two sessions.
    writeSmart(QStringLiteral("S1"), {kA, QStringLiteral("c2")}, QStringLiteral("t1"), QStringLiteral("/p"));
    writeSmart(QStringLiteral("S2"), {}, std::nullopt, QStringLiteral("/q"));
    claudeLog(QStringLiteral("-w"), kA, QStringLiteral("/w"), QStringLiteral("hola"));
    claudeLog(QStringLiteral("-w"), QStringLiteral("bbbb2222-0000-4000-8000-000000000002"), QStringLiteral("/w"),
              QStringLiteral("adiós"));
    Store store;
    EXPECT_EQ(store.smart().size(), 2);
    EXPECT_EQ(store.smartOwned(), (QSet<QString>{kA, QStringLiteral("c2"), QStringLiteral("t1")}));
    ASSERT_TRUE(waitForRescan(store));
    // sessions() still holds the owned conversation; it is filtered() that leaves it out.
    EXPECT_EQ(store.sessions().size(), 2);
    const QList<SessionInfo> shown = store.filtered(Filter::all(), QString());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].id, QStringLiteral("bbbb2222-0000-4000-8000-000000000002"));
    // "hola" is the text of the owned conversation, so searching for it must not bring it back.
    EXPECT_TRUE(store.filtered(Filter::all(), QStringLiteral("hola")).isEmpty());
    // Both logs share /w, which is listed once. The smart sessions' own folders, /p and /q, do not
    // appear.
    EXPECT_EQ(store.allProjects(), QStringList{QStringLiteral("/w")});
}

TEST(StoreOrganisation, RenameMarkActiveAndDamagedFile)
{
    Paths::ensure();
    // This is well-formed JSON, yet the store starts with an empty organisation instead of taking
    // the name "x" from it.
    const QByteArray damaged = "{\"s\":{\"name\":\"x\"}}";
    writeFile(Paths::orgFile(), damaged);
    Store store;
    EXPECT_TRUE(store.org().isEmpty());
    SessionInfo s;
    s.id = QStringLiteral("s");
    s.aiTitle = QStringLiteral("Título IA");
    QSignalSpy orgSpy(&store, &Store::orgChanged);
    // Spaces at both ends are dropped and inner runs become one space, so "  Nuevo   nombre " is
    // stored as "Nuevo nombre".
    store.rename(s, QStringLiteral("  Nuevo   nombre "));
    EXPECT_EQ(orgSpy.count(), 1);
    EXPECT_EQ(store.orgFor(QStringLiteral("s")).name, QStringLiteral("Nuevo nombre"));
    // The unreadable content is kept under a name with a suffix, so saving the rename does not
    // cost the user the old file.
    EXPECT_EQ(QDir(Paths::support()).entryList({QStringLiteral("organizacion.json.ilegible-*")}).size(), 1);
    // Typing the title the conversation already has by itself clears the stored name, rather than
    // saving a copy of it.
    store.rename(s, QStringLiteral("Título IA"));
    EXPECT_EQ(store.orgFor(QStringLiteral("s")).name, QString());

    // From here on the status rules are checked: activity moves a new or a pending conversation to
    // enCurso but leaves one marked terminada alone.
    store.markActive(s);
    EXPECT_EQ(store.orgFor(QStringLiteral("s")).status, Status::enCurso);
    Org done = store.orgFor(QStringLiteral("s"));
    done.status = Status::terminada;
    store.setOrg(QStringLiteral("s"), done);
    store.markActive(s);
    EXPECT_EQ(store.orgFor(QStringLiteral("s")).status, Status::terminada);
    // Copied from the finished entry, so the status is the one field that differs between the two
    // cases.
    Org chosenPending = done;
    chosenPending.status = Status::pendiente;
    store.setOrg(QStringLiteral("s"), chosenPending);
    store.markActive(s);
    EXPECT_EQ(store.orgFor(QStringLiteral("s")).status, Status::enCurso);
    ASSERT_TRUE(waitForRescan(store));
}

TEST(StoreNotice, WarningsAndConfirmations)
{
    Store store;
    store.postWarning(QStringLiteral("Cuidado"));
    EXPECT_TRUE(store.noticeIsWarning());
    // Replaces the text without touching the flag; dismissing is what clears both.
    store.postNotice(QStringLiteral("Listo"));
    EXPECT_EQ(store.notice(), QStringLiteral("Listo"));
    EXPECT_TRUE(store.noticeIsWarning()); // a confirmation leaves the flag
    store.dismissNotice();
    EXPECT_FALSE(store.notice().has_value());
    EXPECT_FALSE(store.noticeIsWarning());
    ASSERT_TRUE(waitForRescan(store));
}

TEST(StoreSmart, QuittingStopsOnlyRunningTurns)
{
    Paths::ensure();
    writeSmart(QStringLiteral("S1"), {}, std::nullopt, QStringLiteral("/p"));
    writeSmart(QStringLiteral("S2"), {}, std::nullopt, QStringLiteral("/q"));
    Store store;
    ASSERT_EQ(store.smart().size(), 2);
    QProcess turn;
    // A sleep of 30 seconds outlasts the 5 second wait below, so finishing in time proves that
    // quitting stopped it.
    turn.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(turn.waitForStarted());
    store.smart()[0]->setProcess(&turn);
    const QuitUndone undone;
    store.applicationQuitting();
    ASSERT_TRUE(turn.waitForFinished(5000));
    EXPECT_EQ(turn.exitStatus(), QProcess::CrashExit); // ended by SIGTERM
    // The session without a turn is passed over and still has no process.
    EXPECT_EQ(store.smart()[1]->process(), nullptr);
    ASSERT_TRUE(waitForRescan(store));
}

TEST(StorePending, MatchedLaunchHandsItsTerminalToTheSession)
{
    claudeLog(QStringLiteral("-w"), kA, QStringLiteral("/w"), QStringLiteral("hola"));
    Store store;
    LaunchRecord r = record(QStringLiteral("Con terminal"), QStringLiteral("/w"));
    r.claudeSessionId = kA;
    // The terminal is made under the launch's id and placed in the main window before track(), so
    // there is a place for it to keep once the conversation takes it over.
    auto* terminal = new TerminalSession(r.id);
    store.mainWindow()->workspace()->add(terminal);
    store.track(r, terminal);
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_TRUE(store.pending().isEmpty());
    // The terminal is now found under the conversation's id, and that conversation opens on its
    // terminal tab.
    EXPECT_EQ(store.terminals().value(kA), terminal);
    EXPECT_EQ(store.tabs().value(kA), DetailTab::terminal);
    EXPECT_EQ(store.owner(terminal), store.mainWindow()); // it keeps its place
    EXPECT_EQ(store.sessionOf(terminal)->id, kA);
    // The conversation in /w is Claude's, so it does not count as a saved Codex one.
    EXPECT_FALSE(store.hasSavedCodexSession(QStringLiteral("/w")));
    // With nothing left pending the file stays and holds an empty array.
    EXPECT_EQ(readFile(LaunchFile::path()), QByteArray("[]"));
}

TEST(StorePending, SeveralLaunchesMatchedInOnePass)
{
    // Two launches of the same tool in one folder, neither with an id, both
    // would find the one session there: the first of the pass takes it (its
    // name, its terminal) and the other stays pending, its terminal where it
    // was. The selection asked for is the last match.
    const QString kB = QStringLiteral("bbbb2222-0000-4000-8000-000000000002");
    claudeLog(QStringLiteral("-w"), kA, QStringLiteral("/w"), QStringLiteral("hola"));
    claudeLog(QStringLiteral("-v"), kB, QStringLiteral("/v"), QStringLiteral("otra"));
    Store store;
    const LaunchRecord other = record(QStringLiteral("En /v"), QStringLiteral("/v"));
    const LaunchRecord first = record(QStringLiteral("Primera"), QStringLiteral("/w"));
    const LaunchRecord second = record(QStringLiteral("Segunda"), QStringLiteral("/w"));
    auto* t1 = new TerminalSession(first.id);
    auto* t2 = new TerminalSession(second.id);
    store.track(other, nullptr);
    store.track(first, t1);
    store.track(second, t2); // the list is now second, first, other
    // The pass follows the list order: "Segunda" takes kA, "Primera" then finds it taken and
    // stays, and "En /v" takes kB last, which is why the selection ends on kB.
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.pending().size(), 1);
    EXPECT_EQ(store.pending().first()->record(), first);
    EXPECT_EQ(store.pending().first()->terminal(), t1);
    EXPECT_EQ(store.orgFor(kA).name, QStringLiteral("Segunda"));
    EXPECT_EQ(store.terminals().value(kA), t2);
    // Just t2 changed hands. t1 still belongs to its pending launch, and the /v launch never had a
    // terminal.
    EXPECT_EQ(store.terminals().size(), 1);
    EXPECT_EQ(store.orgFor(kB).name, QStringLiteral("En /v"));
    EXPECT_FALSE(store.tabs().contains(kB)); // matched without a terminal
    EXPECT_EQ(store.selectRequest(), kB);
    EXPECT_EQ(LaunchFile::load(), QList<LaunchRecord>{first});
}

TEST(StorePending, AForgottenOrphanStaysAwayUntilASessionWorksThere)
{
    const QString orphan = Paths::home() + QLatin1String("/quorvantel/huerfana");
    QDir().mkpath(orphan);
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.pending().size(), 1);
    ASSERT_EQ(store.pending().first()->record().cwd, orphan);
    // The folder itself stays on disk. What keeps it off the list from now on is its path, saved
    // in the file read below.
    store.forgetPending(store.pending().first());
    EXPECT_TRUE(store.pending().isEmpty());
    EXPECT_EQ(readFile(Paths::support() + QLatin1String("/carpetas-olvidadas.json")),
              QByteArray("[\"") + orphan.toUtf8() + "\"]");

    // Rescans leave it out, also in a store started afresh.
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_TRUE(store.pending().isEmpty());
    {
        // A second store has nothing but the files to go by, so this shows that the forgotten path
        // is read back from disk.
        Store again;
        ASSERT_TRUE(waitForRescan(again));
        EXPECT_TRUE(again.pending().isEmpty());
    }

    // A forgotten folder that is gone is forgotten: made again, it is new.
    const QString gone = Paths::home() + QLatin1String("/quorvantel/pasajera");
    QDir().mkpath(gone);
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.pending().size(), 1);
    store.forgetPending(store.pending().first());
    // The folder goes before the refresh, so that the rescan finds a remembered path with nothing
    // behind it and drops it from the file. The other path stays, because its folder still exists.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_EQ(readFile(Paths::support() + QLatin1String("/carpetas-olvidadas.json")),
              QByteArray("[\"") + orphan.toUtf8() + "\"]");
    QDir().mkpath(gone);
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.pending().size(), 1);
    EXPECT_EQ(store.pending().first()->record().cwd, gone);
    // Forgotten again so that the file holds both paths. The last check can then show that a
    // conversation removes the path of its own folder and leaves the other.
    store.forgetPending(store.pending().first());

    // A session in that folder ends the memory: the folder is used now.
    claudeLog(QStringLiteral("-huerfana"), kA, orphan, QStringLiteral("hola"));
    store.refresh();
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_TRUE(findSession(store, kA));
    EXPECT_TRUE(store.pending().isEmpty());
    EXPECT_EQ(readFile(Paths::support() + QLatin1String("/carpetas-olvidadas.json")),
              QByteArray("[\"") + gone.toUtf8() + "\"]");
}

TEST(StorePending, OrphansComeOnlyFromTheDefaultBaseFolder)
{
    const QString other = Paths::home() + QLatin1String("/proyectos");
    QDir().mkpath(other + QLatin1String("/suelta"));
    QDir().mkpath(Paths::home() + QLatin1String("/quorvantel/huerfana"));
    // The chosen base for new sessions now holds an unused folder, "suelta". It must not be
    // listed, since orphans are looked for in ~/quorvantel whatever this setting says.
    EXPECT_TRUE(Settings::shared().setText(SettingKey::newSessionBase, other));
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    ASSERT_EQ(store.pending().size(), 1);
    EXPECT_EQ(store.pending().first()->record().cwd, Paths::home() + QLatin1String("/quorvantel/huerfana"));
}
