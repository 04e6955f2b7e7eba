// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QPointer>
#include <QRegularExpression>

#include "ModelStandIn.h"
#include "RealTools.h"
#include "StoreSupport.h"
#include "TerminalSupport.h"
#include "catalogue/ToolCheck.h"
#include "launch/PendingSession.h"
#include "smart/SmartRunner.h"
#include "smart/SmartSession.h"
#include "terminals/ExternalTerminal.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

// Resuming and opening sessions, in real terminals: bash as the login
// shell, and stand-ins named claude and codex on the PATH of the user's
// profile that print their arguments and wait for a line.

namespace {

// The store's notices are compared word for word, so a change to this text in the store has to be
// made here too. It is expected for ids such as demo-claude-1 and demo-chatgpt, and it is shown as
// plain information, not as a warning.
const QString kExample = QStringLiteral(
    "Esta es una sesión de ejemplo: no se puede reanudar. Crea una sesión nueva para probar Claude o Codex.");
// Expected for ids with characters that have no place in a session id, such as the space in "ab
// c". The example notice and this one are told apart by the id alone.
const QString kInvalid =
    QStringLiteral("Esta sesión tiene un identificador no válido y no se puede reanudar desde aquí.");
// Unlike the two notices above, this one is expected with noticeIsWarning() true. It belongs to
// opening a fifth terminal in one window.
const QString kLimit = QStringLiteral(
    "Solo se permiten 4 terminales abiertas a la vez en cada ventana. Cierra una o abre otra ventana en otra "
    "pantalla.");

// The stand-in tools: each argument on a line of its own, then a wait for
// a line of input, so the tool holds the terminal until it gets Return.
void installStandInTools()
{
    // The tools live under the sandbox root, so a test changes nothing in the directories of the
    // machine it runs on.
    const QString bin = Sandbox::current().root() + QLatin1String("/bin");
    for (const char* tool : {"claude", "codex"}) {
        const QString path = bin + QLatin1Char('/') + QLatin1String(tool);
        // The brackets around each argument make its limits visible: a model named it's-4 must
        // come out as ARG<it's-4> on one line, and a wrongly split argument would give two. LISTO
        // is printed just before the read, so seeing it means the tool is about to hold the
        // terminal. FIN means the line arrived and the script is ending.
        writeFile(path, QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf 'ARG<%s>\\n' \"$a\"; done\n"
                                   "echo LISTO\nread line\necho FIN\n"));
        // The shell finds a command through PATH only if the file is executable, so the mode has
        // to be set after writing.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    writeFile(Paths::home() + QLatin1String("/.bash_profile"),
              ("export PATH='" + bin + "':\"$PATH\"\nexport PS1='$ '\n").toUtf8());
    qputenv("SHELL", "/bin/bash");
}

// Builds a session whose relative path follows its source: c-1 gives "-p/c-1.jsonl" for Claude,
// x-1 gives "x-1.jsonl" for Codex, and a ChatGPT id gets ".json". No file is written and inOrigin
// keeps its default, so a test about archived sessions has to clear it and write the copy itself.
SessionInfo session(const QString& id, Source source, const QString& cwd)
{
    SessionInfo s;
    s.id = id;
    s.source = source;
    s.cwd = cwd;
    // Both branches are turned into QString explicitly because a conditional needs one common
    // type, even where joining strings yields a builder object.
    s.relPath = source == Source::claude ? QString(QLatin1String("-p/") + id + QLatin1String(".jsonl"))
                                         : QString(id + QLatin1String(source == Source::codex ? ".jsonl" : ".json"));
    s.firstPrompt = QStringLiteral("Primera petición de ") + id;
    s.mtime = QDateTime::currentDateTimeUtc();
    return s;
}

// What the desktop was asked to do.
struct Calls
{
    QList<WindowModel*> raised;
    QList<QUrl> opened;
    QStringList questions;
    // Index of the button that the fake question presses: 0 is the first one, which accepts, 1 is
    // "Cancelar", and -1 stands for a question dismissed without a button.
    int answer = 0;
    // Returned by the fake openUrl as its result; false plays a desktop that could not open the
    // address.
    bool browserWorks = true;
};

// Fixture with a real store whose desktop hooks are replaced: raising a window, opening an address
// and asking a question are recorded in calls instead of reaching the desktop. The hooks answer at
// once from calls.answer and calls.browserWorks, so a test sets those first, calls the store, and
// reads the outcome right after.
class StoreResume : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installStandInTools();
        store = std::make_unique<Store>();
        // The first scan has to be over before a test puts its own sessions in, or its result
        // could arrive later and replace them. A failure here skips the test body, though TearDown
        // still runs.
        ASSERT_TRUE(waitForRescan(*store));
        StorePlatform& p = store->platform();
        p.raiseWindow = [this](WindowModel* w) { calls.raised << w; };
        p.openUrl = [this](const QUrl& u) {
            calls.opened << u;
            return calls.browserWorks;
        };
        p.ask = [this](const QString& message, const QString& informative, const QStringList& buttons,
                       const std::function<void(int)>& done) {
            // Message, informative text and buttons are joined with bars, so one string comparison
            // covers the whole question, including the order of the buttons on which the answer's
            // index depends.
            calls.questions << message + QLatin1Char('|') + informative + QLatin1Char('|') + buttons.join(u'|');
            // The answer is given before ask returns, so whatever the store does with it has begun
            // by the time the call under test comes back.
            done(calls.answer);
        };
        folder = Sandbox::current().root() + QLatin1String("/proyecto");
        // The folder must really exist: a session whose folder is gone starts in the home folder
        // instead, and the checks on folders would then fail.
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed, possibly before there was a store.
        if (!store)
            return;
        // Two passes are needed because a terminal may be registered for a session without being a
        // tab of a window, as when a test calls setTerminal directly. One that is in both places
        // is stopped twice. Without this, shells and their programs could outlive the test.
        for (WindowModel* w : store->windows())
            for (TerminalSession* t : w->workspace()->tabs())
                t->stop();
        for (TerminalSession* t : store->terminals())
            t->stop();
    }
    // Lists the sessions in the store, as a rescan would.
    void list(const QList<SessionInfo>& sessions)
    {
        ScanCacheMap cache;
        // The cache is keyed by a made-up path, a slash and the id, so each session of a test
        // needs its own id. No such file has to exist, because the cache is handed over without
        // reading the disk.
        for (const SessionInfo& s : sessions)
            cache.insert(QLatin1Char('/') + s.id, s);
        store->setCache(cache);
    }
    // Follows the active window, so after setActive the same call gives another window's
    // workspace.
    TerminalWorkspace* ws() { return store->active()->workspace(); }

    std::unique_ptr<Store> store;
    Calls calls;
    QString folder;
};

} // namespace

// Runs five ways of opening a session against an example id and an invalid one, ten cases in all,
// and checks after each that the right notice appeared and that no terminal, tab choice or status
// was left behind.
TEST_F(StoreResume, SessionsThatCannotBeResumedOnlyGetTheirNotice)
{
    // The example's archive copy is not put back either.
    SessionInfo demo = session(QStringLiteral("demo-claude-1"), Source::claude, folder);
    demo.inOrigin = false;
    // The archive copy exists on purpose: if the tool's own folder is still without it at the end,
    // that is because nothing tried to restore it, not because there was nothing to copy.
    writeFile(Paths::archive() + QLatin1Char('/') + demo.relPath, "{}\n");
    // An id ends up in a shell command line, so this one carries a space and a semicolon, which a
    // shell would read as the end of one command and the start of another.
    const SessionInfo invalid = session(QStringLiteral("a b;rm -rf x"), Source::codex, folder);
    const QList<std::pair<const char*, std::function<void(const SessionInfo&)>>> operations = {
        {"openTerminal", [&](const SessionInfo& s) { store->openTerminal(s, false, false, QStringLiteral("m")); }},
        {"resume", [&](const SessionInfo& s) { store->resume(s); }},
        {"resumeHere", [&](const SessionInfo& s) { store->resumeHere(s); }},
        {"openInSplit", [&](const SessionInfo& s) { store->openInSplit(s); }},
        {"resumeExternal", [&](const SessionInfo& s) { store->resumeExternal(s); }},
    };
    for (const auto& [name, run] : operations) {
        for (const auto& [s, notice] : {std::pair{demo, kExample}, std::pair{invalid, kInvalid}}) {
            SCOPED_TRACE(std::string(name) + " " + s.id.toStdString());
            // Clears the notice of the previous case; left in place, it could satisfy the check
            // for the next one even if the store said nothing.
            store->dismissNotice();
            run(s);
            EXPECT_EQ(store->notice(), notice);
            EXPECT_FALSE(store->noticeIsWarning());
            EXPECT_TRUE(ws()->tabs().isEmpty());
            EXPECT_TRUE(store->terminals().isEmpty());
            EXPECT_FALSE(store->tabs().contains(s.id));
            EXPECT_FALSE(store->orgFor(s.id).statusSet);
        }
    }
    EXPECT_FALSE(QFile::exists(Paths::claudeDir() + QLatin1String("/projects/") + demo.relPath));
    // The external route writes its script as reanudar-* in the temporary folder, so an empty list
    // shows that it gave up before writing anything.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({QStringLiteral("reanudar-*")}, QDir::Files).isEmpty());
    EXPECT_EQ(store->resumeCommand(demo), QString());
    EXPECT_EQ(store->resumeCommand(invalid), QString());
    // A status chosen before stays as it was.
    store->setOrg(demo.id, Org{.status = Status::bloqueada, .statusSet = true});
    store->resume(demo);
    EXPECT_EQ(store->orgFor(demo.id).status, Status::bloqueada);
}

// Follows one Claude and one Codex session from the call to the arguments the tool received: the
// command text, the folder, the tab's name and the status. It then checks the command offered for
// copying, and that opening again without a restart reuses the terminal.
TEST_F(StoreResume, OpenTerminalRunsTheResumeCommandInTheSessionsFolder)
{
    SessionInfo claude = session(QStringLiteral("c-1"), Source::claude, folder);
    // This subfolder is not created, so the session points to a folder that is gone.
    const SessionInfo codex = session(QStringLiteral("x-1"), Source::codex, folder + QLatin1String("/borrada"));
    list({claude, codex});
    store->setOrg(claude.id, Org{.name = QStringLiteral("Mi sesión")});

    // A model with a single quote reaches the tool as one argument.
    store->openTerminal(claude, false, false, QStringLiteral("it's-4"));
    ASSERT_EQ(ws()->tabs().size(), 1);
    TerminalSession* t = ws()->tabs().first();
    EXPECT_EQ(store->terminals().value(claude.id), t);
    EXPECT_EQ(t->sessionId(), claude.id);
    EXPECT_EQ(t->name(), QStringLiteral("Mi sesión"));
    EXPECT_EQ(t->folder(), folder);
    // Inside single quotes a shell has no escape, so the quote is written by closing the string,
    // adding an escaped quote and opening it again: it's-4 becomes 'it'\''s-4'.
    EXPECT_EQ(t->command(), QStringLiteral("claude --resume 'c-1' --model 'it'\\''s-4'"));
    EXPECT_TRUE(shows(*t, QStringLiteral("ARG<it's-4>"))) << qPrintable(screenText(*t));
    EXPECT_TRUE(screenText(*t).contains(QStringLiteral("ARG<--resume>\nARG<c-1>\nARG<--model>")));
    EXPECT_EQ(store->tabs().value(claude.id), DetailTab::terminal);
    EXPECT_EQ(store->orgFor(claude.id).status, Status::enCurso);
    EXPECT_TRUE(store->orgFor(claude.id).statusSet);
    // Setting the status must change that field of the stored entry and keep the rest, here the
    // name given before.
    EXPECT_EQ(store->orgFor(claude.id).name, QStringLiteral("Mi sesión"));
    EXPECT_TRUE(store->hasTerminal(claude.id));
    EXPECT_TRUE(store->terminalRunning(claude.id));

    // A Codex session whose folder is gone starts in the home folder.
    store->openTerminal(codex, false, false, QStringLiteral("gpt-5"));
    TerminalSession* x = store->terminals().value(codex.id);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->folder(), Paths::home());
    EXPECT_EQ(x->command(), QStringLiteral("codex resume 'x-1' -m 'gpt-5'"));
    EXPECT_EQ(x->name(), codex.displayTitle());
    EXPECT_TRUE(shows(*x, QStringLiteral("ARG<gpt-5>")));
    // ...while the command to copy still names the folder it had.
    EXPECT_EQ(store->resumeCommand(codex),
              QLatin1String("cd '") + codex.cwd + QLatin1String("' && codex resume 'x-1'"));
    SessionInfo noFolder = claude;
    noFolder.cwd.clear();
    // With no folder recorded, the command to copy falls back to home, unlike a recorded folder
    // that is gone, which is still named.
    EXPECT_EQ(store->resumeCommand(noFolder),
              QLatin1String("cd '") + Paths::home() + QLatin1String("' && claude --resume 'c-1'"));
    SessionInfo quoted = claude;
    quoted.cwd = QStringLiteral("/srv/it's");
    EXPECT_EQ(store->resumeCommand(quoted), QStringLiteral("cd '/srv/it'\\''s' && claude --resume 'c-1'"));

    // Shown again without restart: the same terminal, nothing started.
    QSignalSpy terminals(store.get(), &Store::terminalsChanged);
    store->openTerminal(claude, false, true, QStringLiteral("otro"));
    EXPECT_EQ(store->terminals().value(claude.id), t);
    EXPECT_EQ(ws()->tabs().size(), 2);
    EXPECT_EQ(ws()->focused(), t);
    EXPECT_EQ(terminals.count(), 0);
}

// Covers a session that exists just in the archive: its file must be back in the tool's own folder
// when the terminal starts, since the tool resumes from there. The restore is asynchronous, so the
// results are waited for rather than read straight after the call.
TEST_F(StoreResume, AnArchivedSessionIsRestoredBeforeItsTerminalStarts)
{
    SessionInfo s = session(QStringLiteral("c-arch"), Source::claude, folder);
    s.inOrigin = false;
    const QByteArray line = R"({"type":"user","sessionId":"c-arch","message":{"role":"user","content":"hola"}})"
                            "\n";
    writeFile(Paths::archive() + QLatin1Char('/') + s.relPath, line);
    const QString toolFile = Paths::claudeDir() + QLatin1String("/projects/") + s.relPath;
    EXPECT_EQ(store->url(s), Paths::archive() + QLatin1Char('/') + s.relPath);
    // The copy is made on the pool; a second request meanwhile waits for
    // the terminal that is coming instead of starting another.
    store->openTerminal(s, false, false, QString());
    // Arrives while the first copy may still be under way and no terminal is registered yet, the
    // moment at which a plain check for an existing terminal would let a second one start.
    store->openTerminal(s, false, false, QString());
    ASSERT_TRUE(waitFor([&] { return store->hasTerminal(s.id); }));
    EXPECT_EQ(readFile(toolFile), line);
    // The condition is never true, so this just lets 200 ms pass, time for an unwanted second
    // terminal to turn up before the tabs are counted.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(ws()->tabs().size(), 1);

    // A copy that cannot be put back is no reason to stay closed.
    SessionInfo missing = session(QStringLiteral("c-none"), Source::claude, folder);
    // No archive file is written for this id, so there is nothing to copy and the restore fails;
    // the terminal must open all the same, without a notice.
    missing.inOrigin = false;
    store->openTerminal(missing, false, false, QString());
    EXPECT_TRUE(waitFor([&] { return store->hasTerminal(missing.id); }));
    EXPECT_FALSE(store->notice().has_value());
}

TEST_F(StoreResume, ResumeShowsABusyTerminalAndReplacesAnIdleOne)
{
    const SessionInfo s = session(QStringLiteral("c-2"), Source::claude, folder);
    list({s});
    // This shell takes the first tab, so the session's terminal is the second. A replacement
    // appended at the end or put first would be hard to tell from one in place without a known
    // position.
    store->newTerminal(TerminalKind::shell, folder);
    store->resume(s);
    // A QPointer turns null when its object is deleted, which lets the end of the test check that
    // the replaced terminal is really gone.
    QPointer<TerminalSession> first = store->terminals().value(s.id);
    ASSERT_TRUE(first);
    ASSERT_TRUE(shows(*first, QStringLiteral("LISTO")));
    ASSERT_TRUE(waitFor([&] { return first->busy(); }));
    // Two panes, the session's terminal in the second, the focus elsewhere.
    ws()->changeLayout([&](PaneLayout& l) { l.setCount(2, ws()->uids()); });
    ws()->show(ws()->tabs().first());
    // The pane is noted now and compared after the replacement, because the new terminal has a uid
    // of its own that the layout must have taken over.
    const std::optional<int> pane = ws()->layout().slotOf(first->uid());
    ASSERT_TRUE(pane.has_value());

    // The tool still runs: only shown.
    store->resume(s);
    EXPECT_EQ(store->terminals().value(s.id), first.data());
    EXPECT_EQ(ws()->focused(), first.data());
    EXPECT_EQ(ws()->tabs().size(), 2);

    // The tool ended, the shell is back at its prompt: a fresh terminal in
    // the same tab and pane.
    ws()->show(ws()->tabs().first());
    first->sendText(QStringLiteral("\r"));
    ASSERT_TRUE(shows(*first, QStringLiteral("FIN")));
    // FIN is printed before the script has exited, so the terminal can still count as busy for a
    // moment. Resuming too early would only show it again.
    ASSERT_TRUE(waitFor([&] { return !first->busy(); }));
    store->resume(s);
    TerminalSession* now = store->terminals().value(s.id);
    ASSERT_NE(now, first.data());
    EXPECT_EQ(ws()->tabs().size(), 2);
    EXPECT_EQ(ws()->tabs().at(1), now);
    EXPECT_EQ(ws()->layout().slotOf(now->uid()), pane);
    // The old terminal has stopped but its object still exists here, since deletion is deferred
    // until flushDeletes() runs below.
    EXPECT_FALSE(first->running());
    EXPECT_TRUE(shows(*now, QStringLiteral("LISTO")));
    flushDeletes();
    EXPECT_TRUE(first.isNull());
}

// The limit concerns the number of tabs in a window, so actions that leave it at four must pass.
// After a fifth session is refused, the test restarts one session and then puts the refused one
// into a terminal already open.
TEST_F(StoreResume, TheFifthTerminalIsRefusedButRestartsAndReplacementsAreNot)
{
    QList<SessionInfo> sessions;
    for (int i = 0; i < 5; ++i)
        sessions << session(QStringLiteral("c-%1").arg(i), Source::claude, folder);
    list(sessions);
    for (int i = 0; i < 4; ++i)
        store->openTerminal(sessions[i], false, false, QString());
    ASSERT_EQ(ws()->tabs().size(), 4);
    EXPECT_FALSE(store->notice().has_value());

    store->resume(sessions[4]);
    EXPECT_EQ(store->notice(), kLimit);
    EXPECT_TRUE(store->noticeIsWarning());
    EXPECT_FALSE(store->hasTerminal(sessions[4].id));
    // A refusal must come before any change: no tab choice and no status may be stored for a
    // session that did not start.
    EXPECT_FALSE(store->tabs().contains(sessions[4].id));
    EXPECT_EQ(store->orgFor(sessions[4].id).statusSet, false);
    store->dismissNotice();

    // A restart of a session that has a terminal.
    TerminalSession* old = store->terminals().value(sessions[0].id);
    // The second argument asks for a restart, so the session gets a new terminal where the
    // existing one would otherwise be shown. The old one's place is reused, which keeps the count
    // at four.
    store->openTerminal(sessions[0], true, false, QString());
    EXPECT_NE(store->terminals().value(sessions[0].id), old);
    EXPECT_EQ(ws()->tabs().size(), 4);
    EXPECT_FALSE(store->notice().has_value());

    // Into the focused terminal, which serves another session: asked first,
    // because its tool runs.
    TerminalSession* focused = ws()->focused();
    ASSERT_NE(focused, nullptr);
    // The id is read before the terminal is taken over, because afterwards the terminal no longer
    // leads to that session.
    const QString other = store->sessionOf(focused)->id;
    // The question depends on a running program, so the tool must have started; at an idle prompt
    // the terminal would be taken without asking.
    ASSERT_TRUE(waitFor([&] { return focused->busy(); }));
    store->resumeHere(sessions[4]);
    ASSERT_EQ(calls.questions.size(), 1);
    EXPECT_EQ(calls.questions.first(),
              QStringLiteral("¿Cerrar lo que está corriendo e iniciar la sesión?|En esa terminal hay una IA o un "
                             "programa activo. Se detendrá; las conversaciones guardadas se pueden reanudar "
                             "después.|Cerrar e iniciar|Cancelar"));
    EXPECT_FALSE(store->notice().has_value());
    TerminalSession* now = store->terminals().value(sessions[4].id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(ws()->focused(), now);
    EXPECT_EQ(ws()->tabs().size(), 4);
    EXPECT_FALSE(store->hasTerminal(other));
    EXPECT_FALSE(focused->running());
}

// Goes through each outcome of the question: cancelled, dismissed, impossible to ask, and
// accepted. In the first three the running program and its terminal must stay untouched, and just
// the accepted answer may replace it.
TEST_F(StoreResume, ResumeHereAsksBeforeStoppingARunningProgram)
{
    const SessionInfo s = session(QStringLiteral("c-3"), Source::claude, folder);
    list({s});
    // A free terminal where a program runs.
    store->newTerminal(TerminalKind::shell, folder);
    TerminalSession* free = ws()->focused();
    ASSERT_NE(free, nullptr);
    // Waits for the prompt before typing, so the shell is ready to read the command.
    ASSERT_TRUE(waitFor([&] { return !screenText(*free).trimmed().isEmpty(); }));
    free->sendText(QStringLiteral("sleep 60\r"));
    ASSERT_TRUE(waitFor([&] { return free->busy(); }));

    calls.answer = 1; // "Cancelar"
    store->resumeHere(s);
    EXPECT_EQ(calls.questions.size(), 1);
    EXPECT_FALSE(store->hasTerminal(s.id));
    EXPECT_EQ(ws()->focused(), free);
    EXPECT_TRUE(free->running());
    calls.answer = -1; // dismissed
    store->resumeHere(s);
    EXPECT_EQ(calls.questions.size(), 2);
    EXPECT_FALSE(store->hasTerminal(s.id));
    store->platform().ask = nullptr; // no way to ask: no
    store->resumeHere(s);
    EXPECT_FALSE(store->hasTerminal(s.id));
    EXPECT_TRUE(free->running());

    // Records a fixed word instead of the question, then accepts. The count goes on from two,
    // since the missing hook recorded nothing: this resume makes it three, and the restart further
    // down four.
    store->platform().ask = [this](const QString&, const QString&, const QStringList&,
                                   const std::function<void(int)>& done) {
        calls.questions << QStringLiteral("otra");
        done(0);
    };
    store->resumeHere(s);
    TerminalSession* now = store->terminals().value(s.id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(ws()->tabs(), QList<TerminalSession*>{now});
    EXPECT_FALSE(free->running());
    EXPECT_EQ(store->tabs().value(s.id), DetailTab::terminal);

    // Its own terminal, its tool running: asked, then restarted in place.
    ASSERT_TRUE(waitFor([&] { return now->busy(); }));
    store->resumeHere(s);
    EXPECT_EQ(calls.questions.size(), 4);
    EXPECT_EQ(calls.questions.last(), QStringLiteral("otra"));
    EXPECT_NE(store->terminals().value(s.id), now);
    EXPECT_EQ(ws()->tabs().size(), 1);
    EXPECT_TRUE(calls.raised.isEmpty());
}

// Between a question and its answer the terminal it was about can disappear. The test keeps the
// callback, closes and deletes the terminal, and only then accepts, which must neither reach the
// deleted object nor open a new terminal.
TEST_F(StoreResume, AnAnswerThatComesAfterTheTerminalClosedDoesNothing)
{
    const SessionInfo s = session(QStringLiteral("c-5"), Source::claude, folder);
    list({s});
    store->newTerminal(TerminalKind::shell, folder);
    TerminalSession* free = ws()->focused();
    ASSERT_NE(free, nullptr);
    ASSERT_TRUE(waitFor([&] { return !screenText(*free).trimmed().isEmpty(); }));
    free->sendText(QStringLiteral("sleep 60\r"));
    ASSERT_TRUE(waitFor([&] { return free->busy(); }));

    // The question stays open while the user closes that terminal.
    std::function<void(int)> later;
    // Keeps the callback instead of calling it, as a dialog does while it is open, so the resume
    // returns with nothing decided.
    store->platform().ask = [&](const QString&, const QString&, const QStringList&,
                                const std::function<void(int)>& done) { later = done; };
    store->resumeHere(s);
    ASSERT_TRUE(later);
    EXPECT_FALSE(store->hasTerminal(s.id));
    store->close(free);
    ASSERT_TRUE(waitFor([&] { return ws()->tabs().isEmpty(); }));
    // Deferred deletions wait in the event queue; sending them here makes sure the terminal object
    // is really destroyed before the answer comes, rather than just closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    later(0); // "Cerrar e iniciar", too late
    EXPECT_FALSE(store->hasTerminal(s.id));
    EXPECT_TRUE(ws()->tabs().isEmpty());
}

// A launch that is still pending holds a terminal of its own. When a session takes that terminal
// over, the pending launch has to let go of it before the old object is deleted.
TEST_F(StoreResume, ResumeHereTakesThePendingLaunchsTerminalAway)
{
    const SessionInfo s = session(QStringLiteral("c-4"), Source::codex, folder);
    list({s});
    store->newTerminal(TerminalKind::shell, folder);
    QPointer<TerminalSession> launch = ws()->focused();
    LaunchRecord record;
    record.cwd = folder;
    store->track(record, launch);
    PendingSession* pending = store->pending().first();
    ASSERT_EQ(pending->terminal(), launch.data());
    ASSERT_TRUE(waitFor([&] { return !screenText(*launch).trimmed().isEmpty(); }));
    ASSERT_FALSE(launch->busy());

    // A shell at its prompt is taken without a question.
    QList<TerminalSession*> seenByPending;
    // Records what terminal() returns at the moment of each signal. A single null entry means that
    // the terminal was already detached when listeners were told, and that they were told once.
    QObject::connect(pending, &PendingSession::terminalChanged, pending, [&] { seenByPending << pending->terminal(); });
    store->resumeHere(s);
    EXPECT_TRUE(calls.questions.isEmpty());
    EXPECT_EQ(pending->terminal(), nullptr);
    EXPECT_EQ(seenByPending, QList<TerminalSession*>{nullptr});
    TerminalSession* now = store->terminals().value(s.id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(ws()->tabs(), QList<TerminalSession*>{now});
    EXPECT_EQ(now->command(), QStringLiteral("codex resume 'c-4'"));
    flushDeletes();
    EXPECT_TRUE(launch.isNull());

    // With no terminal at all, resumeHere opens one.
    const SessionInfo other = session(QStringLiteral("c-5"), Source::claude, folder);
    store->close(now);
    ASSERT_TRUE(ws()->tabs().isEmpty());
    store->resumeHere(other);
    EXPECT_TRUE(store->hasTerminal(other.id));
    EXPECT_EQ(ws()->tabs().size(), 1);
}

// Each window has its own workspace, and a session's terminal may be in one that is not active.
// The actions are called from the main window, which must stay empty, while the second window is
// raised and the terminal gets its focus.
TEST_F(StoreResume, ATerminalInAnotherWindowIsShownThere)
{
    const SessionInfo s = session(QStringLiteral("c-6"), Source::claude, folder);
    list({s});
    auto* extra = new WindowModel(2, QUuid::createUuid());
    store->registerWindow(extra);
    store->setActive(extra);
    store->newTerminal(TerminalKind::shell, folder);
    store->openTerminal(s, false, false, QString());
    TerminalSession* t = store->terminals().value(s.id);
    ASSERT_EQ(extra->workspace()->tabs().size(), 2);
    // Moves the focus to the other tab, so that finding the session's terminal focused later is
    // the work of the call under test.
    extra->workspace()->show(extra->workspace()->tabs().first());
    store->setActive(store->mainWindow());

    // Checks one action and then resets the record of raised windows and the focus, so each use
    // starts from the same state and cannot pass on what the one before left.
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(calls.raised, QList<WindowModel*>{extra});
        EXPECT_EQ(extra->workspace()->focused(), t);
        EXPECT_TRUE(ws()->tabs().isEmpty());
        EXPECT_EQ(store->terminals().value(s.id), t);
        calls.raised.clear();
        extra->workspace()->show(extra->workspace()->tabs().first());
    };
    // An idle terminal would be replaced by resume, and the comparisons with t would fail, so the
    // tool has to be running first.
    ASSERT_TRUE(waitFor([&] { return t->busy(); }));
    store->resume(s); // busy: shown, not restarted
    check("resume");
    store->openInSplit(s);
    check("openInSplit");
    EXPECT_EQ(store->tabs().value(s.id), DetailTab::terminal);

    // A restart from the main window lands in the window that had it, which
    // comes to the front.
    calls.answer = 0;
    store->resumeHere(s);
    TerminalSession* now = store->terminals().value(s.id);
    ASSERT_NE(now, t);
    EXPECT_EQ(store->owner(now), extra);
    EXPECT_TRUE(ws()->tabs().isEmpty());
    EXPECT_EQ(calls.raised, QList<WindowModel*>{extra});
}

TEST_F(StoreResume, OpenInSplitPlacesTheTerminalBesideTheFocusedPane)
{
    const SessionInfo s = session(QStringLiteral("c-7"), Source::claude, folder);
    const SessionInfo chat = session(QStringLiteral("chat-1"), Source::chatgpt, QString());
    list({s, chat});
    // A ChatGPT conversation has no command-line tool to run in a pane, and this action does not
    // turn to the browser either: nothing opens.
    store->openInSplit(chat);
    EXPECT_TRUE(ws()->tabs().isEmpty());
    EXPECT_TRUE(calls.opened.isEmpty());

    store->newTerminal(TerminalKind::shell, folder);
    ASSERT_EQ(ws()->layout().count, 1);
    store->openInSplit(s);
    TerminalSession* t = store->terminals().value(s.id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ws()->layout().count, 2);
    EXPECT_TRUE(ws()->layout().slotOf(t->uid()).has_value());
    EXPECT_EQ(store->tabs().value(s.id), DetailTab::terminal);

    // Back to one pane, the other terminal shown: the session's terminal
    // comes back beside it, without a new start.
    ws()->changeLayout([&](PaneLayout& l) { l.setCount(1, ws()->uids()); });
    ws()->show(ws()->tabs().first());
    ASSERT_FALSE(ws()->layout().slotOf(t->uid()).has_value());
    // Another tab is chosen by hand, so the check at the end shows that the split switched the
    // session back to its terminal.
    store->setTab(s.id, DetailTab::organisation);
    store->openInSplit(s);
    EXPECT_EQ(store->terminals().value(s.id), t);
    EXPECT_EQ(ws()->layout().count, 2);
    EXPECT_TRUE(ws()->layout().slotOf(t->uid()).has_value());
    EXPECT_EQ(ws()->tabs().size(), 2);
    EXPECT_EQ(store->tabs().value(s.id), DetailTab::terminal);
}

// For ChatGPT the address takes the place of the command, both for opening and for copying. The
// status changes just when the browser accepted the address, and ids that cannot form a
// conversation address get the same notices as the other sources.
TEST_F(StoreResume, ChatGPTConversationsOpenInTheBrowser)
{
    const SessionInfo chat = session(QStringLiteral("6789abcd-ef01"), Source::chatgpt, QString());
    list({chat});
    EXPECT_EQ(Store::chatGPTURL(chat), QUrl(QStringLiteral("https://chatgpt.com/c/6789abcd-ef01")));
    EXPECT_EQ(store->resumeCommand(chat), QStringLiteral("https://chatgpt.com/c/6789abcd-ef01"));

    store->resume(chat);
    EXPECT_EQ(calls.opened, QList<QUrl>{QUrl(QStringLiteral("https://chatgpt.com/c/6789abcd-ef01"))});
    EXPECT_EQ(store->orgFor(chat.id).status, Status::enCurso);
    store->resumeHere(chat);
    EXPECT_EQ(calls.opened.size(), 2);
    EXPECT_TRUE(ws()->tabs().isEmpty());

    // The browser could not be reached: said, and the status stays.
    const SessionInfo other = session(QStringLiteral("otra"), Source::chatgpt, QString());
    calls.browserWorks = false;
    store->resume(other);
    EXPECT_TRUE(store->noticeIsWarning());
    EXPECT_EQ(store->notice(), QStringLiteral("No se pudo abrir la conversación en el navegador: "
                                              "https://chatgpt.com/c/otra"));
    EXPECT_FALSE(store->orgFor(other.id).statusSet);

    // Covers the edges of a valid id: 128 characters pass and 129 do not, dots, underscores and
    // hyphens are allowed inside, but a hyphen may not come first. The final newline has a case of
    // its own because a regular expression ending in a plain $ would also match just before it.
    const QList<std::pair<QString, bool>> ids = {
        {QStringLiteral("a"), true},        {QStringLiteral("A.b_c-9"), true},
        {QString(128, u'x'), true},         {QString(129, u'x'), false},
        {QStringLiteral(""), false},        {QStringLiteral("-abc"), false},
        {QStringLiteral("ab/../c"), false}, {QStringLiteral("ab c"), false},
        {QStringLiteral("abc\n"), false},   {QStringLiteral("demo-chatgpt"), false},
    };
    for (const auto& [id, valid] : ids) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(Store::chatGPTURL(session(id, Source::chatgpt, QString())).has_value(), valid);
    }
    calls.opened.clear();
    store->dismissNotice();
    store->resume(session(QStringLiteral("ab c"), Source::chatgpt, QString()));
    EXPECT_EQ(store->notice(), kInvalid);
    store->resume(session(QStringLiteral("demo-chatgpt"), Source::chatgpt, QString()));
    EXPECT_EQ(store->notice(), kExample);
    EXPECT_TRUE(calls.opened.isEmpty());
    EXPECT_EQ(store->resumeCommand(session(QStringLiteral("ab c"), Source::chatgpt, QString())), QString());
}

// Outside the program the session runs through a script file handed to a terminal application. The
// starter is replaced, so no window opens; the test reads the script, its permissions and the
// recorded command, and then runs the script itself.
TEST_F(StoreResume, ExternalResumeWritesAScriptForTheTerminalApplication)
{
    // A terminal application on the search path; the start is recorded.
    const QString bin = Sandbox::current().root() + QLatin1String("/terminals");
    writeFile(bin + QLatin1String("/xterm"), "#!/bin/sh\n");
    QFile::setPermissions(bin + QLatin1String("/xterm"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ExternalTerminal::setSearchPath(bin);
    QMutex mutex;
    QList<ExternalTerminal::Command> started;
    // Stands in for starting the application and reports success. The recorder and the counter
    // take the same lock, so the list can be filled on another thread than the one that polls it.
    ExternalTerminal::setStarter([&](const ExternalTerminal::Command& c) {
        QMutexLocker lock(&mutex);
        started << c;
        return true;
    });
    const auto startedCount = [&] {
        QMutexLocker lock(&mutex);
        return started.size();
    };

    SessionInfo s = session(QStringLiteral("x-ext"), Source::codex, folder);
    s.inOrigin = false;
    const QByteArray log = R"({"type":"session_meta","payload":{"id":"x-ext"}})"
                           "\n";
    writeFile(Paths::archive() + QLatin1String("/codex/sessions/") + s.relPath, log);
    // The quotes in the name have to survive the script's printf line, where the name is a
    // single-quoted argument.
    store->setOrg(s.id, Org{.name = QStringLiteral("Revisión 'final'")});
    store->resumeExternal(s);
    ASSERT_TRUE(waitFor([&] { return startedCount() == 1; }));
    EXPECT_EQ(readFile(Paths::codexDir() + QLatin1String("/sessions/") + s.relPath), log);
    EXPECT_EQ(store->orgFor(s.id).status, Status::enCurso);

    const QStringList scripts = QDir(QDir::tempPath()).entryList({QStringLiteral("reanudar-*")}, QDir::Files);
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^reanudar-[0-9a-f]{8}\\.command$")).match(scripts.first()).hasMatch());
    const QString script = QDir::tempPath() + QLatin1Char('/') + scripts.first();
    // The login option makes bash read the profile, so the script finds the tool on the user's
    // PATH. Only %1 is filled in with the folder; the %s stays for the script's own printf. The
    // exec replaces the shell, so nothing is left running behind the tool.
    EXPECT_EQ(QString::fromUtf8(readFile(script)),
              QStringLiteral("#!/bin/bash -l\ncd '%1'\nprintf '%s\\n' '▶ Reanudando: Revisión '\\''final'\\'''\n"
                             "exec codex resume 'x-ext'")
                  .arg(folder));
    // Qt writes permissions as hexadecimal digits, with a separate leading digit for the owner.
    // The mask drops that digit and keeps user, group and other, so 0x0755 means read, write and
    // execute for the user and read and execute for the rest.
    EXPECT_EQ(QFile::permissions(script) & 0x0777, QFileDevice::Permissions(0x0755));
    {
        QMutexLocker lock(&mutex);
        EXPECT_EQ(started.first().program, bin + QLatin1String("/xterm"));
        EXPECT_TRUE(started.first().arguments.contains(script));
    }

    // The script does what it says, in a shell.
    const ProcessRun run = runProcess(script, {}, {}, 20000);
    EXPECT_TRUE(run.out.contains("▶ Reanudando: Revisión 'final'\nARG<resume>\nARG<x-ext>\nLISTO\n"))
        << run.out.constData();

    // Again, for a session whose folder is gone: a second script, in home.
    s.cwd = folder + QLatin1String("/ya-no");
    store->resumeExternal(s);
    ASSERT_TRUE(waitFor([&] { return startedCount() == 2; }));
    const QStringList both = QDir(QDir::tempPath()).entryList({QStringLiteral("reanudar-*")}, QDir::Files);
    ASSERT_EQ(both.size(), 2);
    // The directory list is sorted by name and the names are random, so the new script may come
    // first or last; it is the one that differs from the first script.
    const QString second = both.first() == scripts.first() ? both.last() : both.first();
    EXPECT_TRUE(QString::fromUtf8(readFile(QDir::tempPath() + QLatin1Char('/') + second))
                    .contains(QLatin1String("\ncd '") + Paths::home() + QLatin1String("'\n")));
    // The starter refers to variables of this test and is kept outside the store, so it must be
    // removed before they go out of scope. The search path is put back for the tests that follow.
    ExternalTerminal::setStarter({});
    ExternalTerminal::setSearchPath(std::nullopt);
}

TEST_F(StoreResume, QuestionsTheViewsAsk)
{
    const SessionInfo s = session(QStringLiteral("c-8"), Source::claude, folder);
    list({s});
    EXPECT_FALSE(store->hasTerminal(s.id));
    EXPECT_FALSE(store->terminalRunning(s.id));
    // Having a terminal and running one are separate answers: a session object that was not
    // started counts for the first and not for the second.
    auto* idle = new TerminalSession(s.id); // never started
    store->setTerminal(s.id, idle);
    EXPECT_TRUE(store->hasTerminal(s.id));
    EXPECT_FALSE(store->terminalRunning(s.id));

    LaunchRecord record;
    store->track(record, nullptr);
    const QString pendingId = store->pending().first()->id();
    store->setTab(QStringLiteral("con-tab"), DetailTab::conversation);
    store->setTab(QStringLiteral("terminal-tab"), DetailTab::terminal);
    store->setTab(s.id, DetailTab::organisation);
    // Expected order of the decision: no selection gives false, a pending launch true, then a
    // stored tab decides by itself, and without one the presence of a terminal does. The id s.id
    // has both a terminal and the organisation tab, which is why it gives false.
    const QList<std::pair<std::optional<QString>, bool>> cases = {
        {std::nullopt, false},
        {pendingId, true},
        {QStringLiteral("con-tab"), false},
        {QStringLiteral("terminal-tab"), true},
        {s.id, false}, // the tab entry wins over the terminal
        {QStringLiteral("solo-terminal"), true},
        {QStringLiteral("sin-nada"), false},
    };
    store->setTerminal(QStringLiteral("solo-terminal"), new TerminalSession(QStringLiteral("solo-terminal")));
    for (const auto& [selection, expected] : cases) {
        SCOPED_TRACE(selection.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(store->terminalTabActive(selection), expected);
    }

    // Smart sessions by their list id; the first in list order wins.
    SmartSession a;
    // A copy keeps the id, so a and twin answer to the same list id, and the lookup has to choose
    // between their two runners.
    SmartSession twin = a;
    SmartSession b;
    auto* ra = new SmartRunner(a);
    auto* rb = new SmartRunner(b);
    auto* rtwin = new SmartRunner(twin);
    store->addSmart(rtwin);
    store->addSmart(rb);
    store->addSmart(ra); // now first: ra, rb, rtwin
    EXPECT_EQ(store->smartRunner(QLatin1String("smart:") + a.id), ra);
    EXPECT_EQ(store->smartRunner(QLatin1String("smart:") + b.id), rb);
    // The bare id without the "smart:" prefix does not count as a list id, so no runner is found.
    EXPECT_EQ(store->smartRunner(a.id), nullptr);
    EXPECT_EQ(store->smartRunner(std::nullopt), nullptr);
    EXPECT_EQ(store->smartRunner(QStringLiteral("smart:")), nullptr);
}

// Pairs each source with both places. Claude files sit directly under the archive root and Codex
// files under codex/sessions, while ChatGPT has no folder of a tool's own, so its two rows give
// the same archive path.
TEST_F(StoreResume, TheLocationOfASessionsFile)
{
    const QList<std::tuple<Source, bool, QString>> cases = {
        {Source::claude, true, Paths::claudeDir() + QLatin1String("/projects/r/a.jsonl")},
        {Source::claude, false, Paths::archive() + QLatin1String("/r/a.jsonl")},
        {Source::codex, true, Paths::codexDir() + QLatin1String("/sessions/r/a.jsonl")},
        {Source::codex, false, Paths::archive() + QLatin1String("/codex/sessions/r/a.jsonl")},
        {Source::chatgpt, true, Paths::archive() + QLatin1String("/chatgpt/r/a.jsonl")},
        {Source::chatgpt, false, Paths::archive() + QLatin1String("/chatgpt/r/a.jsonl")},
    };
    for (const auto& [source, inOrigin, expected] : cases) {
        SCOPED_TRACE(sourceRawValue(source).toStdString() + (inOrigin ? " origin" : " archive"));
        SessionInfo s = session(QStringLiteral("a"), source, folder);
        // One relative path for all the rows replaces the one built from the source, so the rows
        // differ just in the base folder.
        s.relPath = QStringLiteral("r/a.jsonl");
        s.inOrigin = inOrigin;
        EXPECT_EQ(store->url(s), expected);
    }
}

// ---- the real tools, offline against the loopback stand-in of their APIs ----

TEST_F(StoreResume, TheRealToolsResumeTheirConversationsInTheTerminal)
{
    const QString claude = RealTools::dir() + QStringLiteral("/claude");
    const QString codex = RealTools::dir() + QStringLiteral("/codex");
    if (!QFile::exists(claude) || !QFile::exists(codex))
        GTEST_SKIP() << "the AI command-line tools are not installed in " << RealTools::dir().toStdString();
    ModelStandIn api;
    ASSERT_GT(api.port(), 0);
    if (!api.reachable())
        GTEST_SKIP() << "the loopback interface does not answer";

    // The login shell finds the real tools (and node) first.
    const QString home = Paths::home();
    writeFile(home + QLatin1String("/.bash_profile"),
              ("export PATH='" + RealTools::dir() + "':'" + QFileInfo(QStringLiteral("/usr/bin/node")).absolutePath()
               + "':\"$PATH\"\nexport PS1='$ '\n")
                  .toUtf8());
    const QStringList env = RealTools::environment(api.port());
    RealTools::exportEnvironment(env);
    RealTools::writeCodexConfig(home + QStringLiteral("/.codex"), api.port());
    // A status line of the user's own, so the terminal does not add the
    // program's capture (in a test that would be the test executable).
    writeFile(Paths::claudeDir() + QLatin1String("/settings.json"),
              R"({"statusLine":{"type":"command","command":"true"}})");

    const QString codexFolder = Sandbox::current().root() + QLatin1String("/codex-proyecto");
    QDir().mkpath(codexFolder);
    const QString claudeId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A first run without a terminal creates a real conversation to resume. Its id is chosen here,
    // so the session can be looked up by it later; the Codex run gets none and is found by its
    // source.
    ProcessRun r = runProcess(
        claude,
        {QStringLiteral("--session-id"), claudeId, QStringLiteral("-p"), QStringLiteral("Hola desde la prueba")}, env,
        120000, folder);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    r = runProcess(codex,
                   {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"), QStringLiteral("Hola codex")}, env,
                   120000, codexFolder);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // What an interactive first start would ask once: done already.
    const QString stateFile = home + QLatin1String("/.claude.json");
    // The file is read and extended rather than replaced, which keeps what the tool's first run
    // stored in it.
    QJsonObject state = QJsonDocument::fromJson(readFile(stateFile)).object();
    state.insert(QStringLiteral("hasCompletedOnboarding"), true);
    state.insert(QStringLiteral("customApiKeyResponses"),
                 QJsonObject{{QStringLiteral("approved"), QJsonArray{QStringLiteral("sk-test")}},
                             {QStringLiteral("rejected"), QJsonArray{}}});
    QJsonObject projects = state.value(QStringLiteral("projects")).toObject();
    // Qt hands out JSON objects as copies, so a change at the inner level has to be put back into
    // projects, and projects back into the state, or it would be lost when the file is written.
    QJsonObject project = projects.value(folder).toObject();
    project.insert(QStringLiteral("hasTrustDialogAccepted"), true);
    projects.insert(folder, project);
    state.insert(QStringLiteral("projects"), projects);
    writeFile(stateFile, QJsonDocument(state).toJson());

    // The stand-ins were found at the start; a rescan serves the login
    // shell's answer from its cache, so the tools are looked for again, as
    // "Buscar de nuevo" does, and the real ones are what terminals start.
    store->setTools(ToolCheck::check(true));
    EXPECT_EQ(store->tools().claudePath, claude);
    EXPECT_EQ(store->tools().codexPath, codex);
    store->refresh();
    ASSERT_TRUE(waitForRescan(*store));
    EXPECT_EQ(store->tools().claudePath, claude);
    const SessionInfo* claudeSession = findSession(*store, claudeId);
    ASSERT_TRUE(claudeSession);
    const SessionInfo* codexSession = nullptr;
    for (const SessionInfo& s : store->sessions())
        if (s.source == Source::codex)
            codexSession = &s;
    ASSERT_TRUE(codexSession);
    EXPECT_EQ(store->resumeCommand(*claudeSession),
              QStringLiteral("cd '%1' && claude --resume '%2'").arg(folder, claudeId));

    // Claude Code comes back with the conversation on screen.
    store->resume(*claudeSession);
    TerminalSession* t = store->terminals().value(claudeId);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(shows(*t, QStringLiteral("Respuesta de prueba del modelo."), 90000)) << qPrintable(screenText(*t));
    EXPECT_TRUE(screenText(*t).contains(QLatin1String("Hola desde la prueba")));
    EXPECT_TRUE(t->busy());
    // The tool still runs: resuming again only shows it.
    store->resume(*claudeSession);
    EXPECT_EQ(store->terminals().value(claudeId), t);

    // A mention typed into its prompt waits there until the user sends it.
    ASSERT_TRUE(store->insertInChat(folder, QStringLiteral("Segunda pregunta")));
    ASSERT_TRUE(shows(*t, QStringLiteral("Segunda pregunta"), 30000)) << qPrintable(screenText(*t));
    const QString log = store->url(*claudeSession);
    // Gives the tool a second in which a message sent too early would reach its log, so the check
    // that follows means something.
    waitFor([] { return false; }, 1000);
    EXPECT_FALSE(readFile(log).contains("Segunda pregunta"));
    // Return sends the waiting text, and the conversation's own file is the proof that it went out
    // as a message.
    t->sendText(QStringLiteral("\r"));
    EXPECT_TRUE(waitFor([&] { return readFile(log).contains("Segunda pregunta"); }, 60000))
        << qPrintable(screenText(*t));

    // Codex, in a second terminal beside it.
    store->openInSplit(*codexSession);
    TerminalSession* x = store->terminals().value(codexSession->id);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(ws()->layout().count, 2);
    ASSERT_TRUE(shows(*x, QStringLiteral("Respuesta de prueba del modelo."), 90000)) << qPrintable(screenText(*x));
    EXPECT_TRUE(screenText(*x).contains(QLatin1String("Hola codex")));
}
