// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QAbstractButton>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include "AgentServerSupport.h"
#include "Palettes.h"
#include "Sandbox.h"
#include "agent/AgentRules.h"
#include "agent/widgets/AgentApproval.h"
#include "agent/widgets/AgentApprovalView.h"

using namespace AgentServerSupport;
using namespace Qt::StringLiterals;

namespace {

// Gives null both when there is no window and when the window holds no view, so it can be polled
// at any time.
AgentApprovalView* shownView()
{
    QWidget* w = AgentApproval::window();
    return w ? w->findChild<AgentApprovalView*>() : nullptr;
}

// A server on the sandbox's socket whose approver is the real window and
// whose vault is a fake that opens with one element.
struct Fixture
{
    // Declared before the server because members are built in this order and destroyed in reverse:
    // the server's constructor takes vault.unlock(), and the vault must still exist while the
    // server is being destroyed.
    FakeVault vault;
    VaultAgentServer server;

    Fixture() : server(Sandbox::current().support() + u"/agentes.sock"_s, AgentApproval::approver(), vault.unlock())
    {
        vault.items = {element(VaultItem::Kind::login, u"demo"_s, true, u"s3cr3t"_s)};
        // The expiry is a static setting that outlasts a test, and some tests shorten it to 400
        // ms. Each fixture puts back a long one, so a test wanting a short expiry has to set it
        // after building the fixture.
        AgentApproval::setExpiryMs(90000);
        server.start();
        EXPECT_TRUE(server.listening());
    }
    // Sends `request`; `whileShown` runs once on the main thread when the
    // window is up.
    std::optional<AgentReply> ask(const AgentRequest& request, std::function<void(AgentApprovalView*)> whileShown = {})
    {
        // The window appears while exchange() is waiting for the reply, so the test can act on it
        // only from something that the event loop runs, here a timer.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, whileShown] {
            if (AgentApprovalView* view = shownView()) {
                // Stopped before the callback, which may turn the event loop itself, as the Escape
                // case does while waiting for the window. A timer still running could then call it
                // a second time.
                poll->stop();
                if (whileShown)
                    whileShown(view);
            }
        });
        poll->start(10);
        auto reply = exchange(server.path(), request);
        // Also ends the polling when no window was ever shown, so the timer cannot catch the
        // window of a later request.
        delete poll;
        return reply;
    }
};

// Starts its clock when the first approval view is shown.
struct ShownClock : QObject
{
    QElapsedTimer clock;
    // Installed on the application, it sees the events of every widget on the main thread, hence
    // the cast to pick out the view. An already valid clock is not restarted, and returning false
    // lets the event go on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !clock.isValid() && qobject_cast<AgentApprovalView*>(watched))
            clock.start();
        return false;
    }
};

// Looks the program up rather than fixing its path, since systems differ on whether a tool is
// found in /usr/bin or /bin. A program that is not found gives an empty string.
QString program(const char* name)
{
    return AgentRules::executable(QString::fromLatin1(name), QDir::rootPath(), u"/usr/bin:/bin"_s).value_or(QString());
}

} // namespace

TEST(AgentApproval, ListShowsTheNamesHeadingAndAllowsItself)
{
    Fixture f;
    QString heading, notice;
    // The clock starts as the view is shown, not when the poll below first
    // sees it, which on a busy machine can be a good while later.
    ShownClock shown;
    qApp->installEventFilter(&shown);
    // Stays at -1 if the vault is never opened, which makes the 550 ms check below fail instead of
    // passing by accident.
    qint64 allowedAfter = -1;
    // Runs as the vault is being opened, which comes after the yes, so the time it notes is an
    // upper bound for how long the view was up before it allowed itself.
    f.vault.during = [&] { allowedAfter = shown.clock.elapsed(); };
    const auto reply = f.ask(listRequest(), [&](AgentApprovalView* view) {
        EXPECT_TRUE(shown.clock.isValid());
        heading = view->heading()->text();
        notice = view->notice()->text();
        EXPECT_EQ(view->window()->size(), QSize(560, 460));
        EXPECT_EQ(view->window()->windowTitle(), u"Petición de un agente"_s);
        EXPECT_TRUE(view->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // There is no button to press and the test presses nothing, so the yes can only come from
        // the view itself.
        EXPECT_EQ(view->allowButton(), nullptr);
    });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0);
    EXPECT_EQ(reply->items, QStringList{u"demo"_s});
    EXPECT_EQ(heading, u"Un agente quiere ver los nombres de tus secretos"_s);
    EXPECT_EQ(notice, u"Solo verá los nombres de los elementos que marcaste para agentes. Ningún valor."_s);
    EXPECT_GE(allowedAfter, 550); // never before the view has been up a moment
    EXPECT_EQ(AgentApproval::window(), nullptr);
    EXPECT_FALSE(AgentApproval::withdrawn());
}

TEST(AgentApproval, RiskyRunWaitsForTheClickAndExpiresAsNo)
{
    Fixture f;
    // Set after the fixture, whose constructor has just chosen 90 seconds. Nobody clicks in this
    // test, so this expiry is what ends the request.
    AgentApproval::setExpiryMs(400);
    bool hadButton = false;
    QString warning;
    const auto reply = f.ask(runRequest(u"demo"_s, {u"cat"_s}), [&](AgentApprovalView* view) {
        // A risky program gets a button and no waiting row; a harmless one gets the reverse, as
        // the test with "true" checks.
        hadButton = view->allowButton() != nullptr && view->waitingRow() == nullptr;
        warning = view->notice()->text();
        EXPECT_TRUE(view->risky());
        EXPECT_EQ(view->programValue()->text(), program("cat"));
    });
    ASSERT_TRUE(reply);
    EXPECT_TRUE(hadButton);
    EXPECT_EQ(warning,
              u"Cuidado: este programa puede mostrar, guardar o enviar el secreto. Léelo todo antes de permitir."_s);
    EXPECT_EQ(reply->error, u"El usuario rechazó la petición. No la repitas sin que te lo pida."_s);
    // An expired question must not have opened the vault at all, not merely have withheld the
    // result.
    EXPECT_EQ(f.vault.unlocks, 0);
    EXPECT_EQ(AgentApproval::window(), nullptr);
}

TEST(AgentApproval, EscapeAndTheCloseButtonAnswerNo)
{
    Fixture f;
    // Three ways to say no, all through one server and one fixture. Checking after each that the
    // window is gone keeps one case from answering the next one's question.
    const std::function<void(AgentApprovalView*)> dismissals[] = {
        // Escape is the window's shortcut: it only reaches the window once
        // the window is the active one, which can come a while after it shows.
        [](AgentApprovalView* view) {
            QWidget* window = view->window();
            window->activateWindow();
            // Inside a lambda ASSERT_TRUE leaves just the lambda, not the test. The request would
            // then stay open until its expiry.
            ASSERT_TRUE(QTest::qWaitForWindowActive(window, 20000));
            // Keys go to the widget with the focus, as they would for a user, or to the window
            // itself when nothing has it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        },
        [](AgentApprovalView* view) { view->window()->close(); },
        [](AgentApprovalView* view) { view->refuseButton()->click(); },
    };
    for (const auto& dismiss : dismissals) {
        const auto reply = f.ask(runRequest(u"demo"_s, {u"cat"_s}), dismiss);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->error, u"El usuario rechazó la petición. No la repitas sin que te lo pida."_s);
        EXPECT_EQ(AgentApproval::window(), nullptr);
    }
    EXPECT_EQ(f.vault.unlocks, 0);
}

TEST(AgentApproval, RefusingAfterTheYesCancelsAndTheNextAskStartsClean)
{
    Fixture f;
    // A slow fingerprint: it waits, on the server's thread, until the user
    // has pressed "Rechazar", which the test does once it is asked for.
    std::atomic<bool> fingerprintAsked{false}, refused{false}, fingerprintDone{false};
    f.vault.during = [&] {
        fingerprintAsked = true;
        // At most 3000 waits of 10 ms, about 30 seconds, so that a refusal that never comes fails
        // the test instead of holding the server's thread for good.
        for (int i = 0; i < 3000 && !refused; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fingerprintDone = true;
    };
    bool waitingRow = false;
    const auto reply = f.ask(runRequest(u"demo"_s, {u"true"_s}), [&](AgentApprovalView* view) {
        waitingRow = view->waitingRow() != nullptr && view->allowButton() == nullptr;
        QPointer<AgentApprovalView> v = view;
        // A child of the view, so it goes when the view does. The QPointer turns null in that case
        // too, instead of being left dangling.
        auto* press = new QTimer(view);
        // Does nothing until the fingerprint has been asked for. This places the refusal after the
        // automatic yes but before the vault has opened, the one moment this test is about.
        QObject::connect(press, &QTimer::timeout, view, [v, press, &fingerprintAsked, &refused] {
            if (!fingerprintAsked)
                return;
            // Stopped before the click, because the click can take the view away and this timer
            // with it.
            press->stop();
            ASSERT_TRUE(v);
            v->refuseButton()->click();
            EXPECT_TRUE(AgentApproval::withdrawn());
            refused = true;
        });
        press->start(10);
    });
    ASSERT_TRUE(reply);
    EXPECT_TRUE(waitingRow);
    // A different text from a plain refusal: the yes had already been given, so the request is
    // cancelled and not rejected.
    EXPECT_EQ(reply->error, u"La petición se canceló."_s);
    EXPECT_EQ(f.vault.unlocks, 1);
    // It was true just after the click, so by the time the reply has arrived the flag has been put
    // back.
    EXPECT_FALSE(AgentApproval::withdrawn());

    // The next question starts with withdrawn false and runs to its end.
    // The fingerprint's thread is out of `during` before it is replaced.
    ASSERT_TRUE(waitFor([&] { return fingerprintDone.load(); }, 30000));
    f.vault.during = {};
    bool cleanStart = true;
    const auto next = f.ask(runRequest(u"demo"_s, {u"true"_s}),
                            [&](AgentApprovalView*) { cleanStart = !AgentApproval::withdrawn(); });
    ASSERT_TRUE(next);
    EXPECT_TRUE(cleanStart);
    EXPECT_EQ(next->status, 0);
}

TEST(AgentApproval, AnEarlierExpiryLeavesALaterWindowAlone)
{
    // These tests talk to the window directly, with no server. The automatic yes at 100 ms comes
    // well before the expiry at 400 ms, whose timer is the one that must not touch the second
    // window.
    AgentApprovalView::setAutoAllowMs(100);
    AgentApproval::setExpiryMs(400);
    // Optional, so that "not answered yet" can be told from an answer of no.
    std::optional<bool> first, second;
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    AgentApproval::ask(runRequest(u"demo"_s, {u"true"_s}), program("true"), [&](bool a) { first = a; });
    // The auto-allow is due before the expiry, so it answers first however
    // late the loop turns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 20000));
    // Also a static setting, raised again here so that the short delay does not carry over into
    // later tests.
    AgentApprovalView::setAutoAllowMs(600);
    ASSERT_EQ(first, true);
    AgentApproval::end();
    AgentApproval::setExpiryMs(90000);
    // "cat" is risky and waits for a click, so the second question cannot be answered by the
    // automatic yes and stays open until the test answers it.
    AgentApproval::ask(runRequest(u"demo"_s, {u"cat"_s}), program("cat"), [&](bool a) { second = a; });
    // Well past the first question's expiry, and one more turn of the loop
    // so that its timer has surely run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sinceFirst.elapsed() > 1000; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(second);
    EXPECT_NE(AgentApproval::window(), nullptr);
    AgentApproval::answer(false);
    // Checked without turning the event loop: answer() has to call back before it returns.
    EXPECT_EQ(second, false);
    EXPECT_EQ(AgentApproval::window(), nullptr);
    // One answer only: later answers find no question.
    AgentApproval::answer(true);
    EXPECT_EQ(second, false);
}

namespace {

// Returns while the command is still running, so a test can act in the meantime. The caller owns
// the process; both uses put it in a unique_ptr.
QProcess* boveda(const QStringList& args)
{
    auto* p = new QProcess;
    p->setProgram(QStringLiteral(QV_PROGRAM));
    p->setArguments(QStringList{u"boveda"_s} + args);
    p->setEnvironment(Sandbox::current().environment());
    p->setWorkingDirectory(Sandbox::current().root());
    p->setStandardInputFile(QProcess::nullDevice());
    p->start();
    // EXPECT and not ASSERT, since ASSERT needs a function that returns nothing.
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
}

} // namespace

TEST(AgentApproval, TheRealCommandGetsItsNamesAndAKilledOneIsCancelled)
{
    Fixture f;
    std::unique_ptr<QProcess> list(boveda({u"lista"_s}));
    // The server answers from this process, so the wait has to keep the event loop turning rather
    // than block on the command.
    ASSERT_TRUE(waitFor([&] { return list->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(list->exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(list->readAllStandardOutput()).contains(u"demo"_s));

    // A risky run waits for the click; its command is killed meanwhile.
    const int unlocks = f.vault.unlocks;
    std::unique_ptr<QProcess> run(boveda({u"usar"_s, u"demo"_s, u"--stdin"_s, u"--"_s, u"cat"_s}));
    ASSERT_TRUE(waitFor([] { return shownView() != nullptr; }, 30000));
    run->kill();
    // A blocking wait is fine here, because a killed process needs nothing more from the server.
    ASSERT_TRUE(run->waitForFinished(10000));
    // The yes arrives when the command that asked is already gone. The unchanged count of unlocks
    // shows that it opened nothing.
    static_cast<QAbstractButton*>(shownView()->allowButton())->click();
    ASSERT_TRUE(waitFor([] { return AgentApproval::window() == nullptr; }, 10000));
    EXPECT_FALSE(f.server.busy());
    EXPECT_EQ(f.vault.unlocks, unlocks);
}

TEST(AgentApprovalView, CommandTextQuotesWhatAShellWouldSplit)
{
    // Arguments with spaces, newlines or quotes go inside single quotes, and an empty one shows as
    // ''. A single quote cannot stand inside single quotes, so it's is written as 'it', an escaped
    // quote, and 's'.
    const std::pair<QStringList, QString> cases[] = {
        {{u"psql"_s, u"-c"_s, u"x -- y"_s}, u"psql -c 'x -- y'"_s},
        {{u"echo"_s, u"it's"_s}, u"echo 'it'\\''s'"_s},
        {{u"a"_s, QString()}, u"a ''"_s},
        {{u"a"_s, u"say \"hi\""_s}, u"a 'say \"hi\"'"_s},
        {{u"a"_s, u"two\nlines"_s}, u"a 'two\nlines'"_s},
        {{u"a"_s, u"tab\there"_s}, u"a tab\there"_s},
    };
    for (const auto& [argv, text] : cases)
        EXPECT_EQ(AgentApprovalView::commandText(argv), text) << argv.join(u'|').toStdString();
}

TEST(AgentApprovalView, ShowsTheRequestAsPlainText)
{
    AgentRequest r = runRequest(u"demo-db"_s, {u"psql"_s, u"-c"_s, u"x -- y"_s});
    r.field = u"Clave"_s;
    r.envName = u"PGPASSWORD"_s;
    // Built from the real home folder so that the view can shorten it to "~" on whatever machine
    // runs the test.
    r.cwd = QDir::homePath() + u"/proyecto"_s;
    AgentApprovalView view(r, u"/usr/bin/psql"_s, [](bool) {});
    EXPECT_EQ(view.secretValue()->text(), u"demo-db · Clave"_s);
    EXPECT_TRUE(view.secretValue()->font().bold());
    EXPECT_EQ(view.deliveryValue()->text(), u"$PGPASSWORD"_s);
    EXPECT_EQ(view.folderValue()->text(), u"~/proyecto"_s);
    EXPECT_EQ(view.command()->toPlainText(), u"psql -c 'x -- y'"_s);
    EXPECT_TRUE(view.command()->isReadOnly());

    // What the agent chose never becomes rich text.
    AgentRequest rich = runRequest(u"<b>demo</b>"_s, {u"<i>x</i>"_s});
    // Leaves standard input as the single way of delivery, which the view shows as "stdin" instead
    // of a variable with its dollar sign.
    rich.envName.reset();
    rich.stdin = true;
    AgentApprovalView plain(rich, std::nullopt, [](bool) {});
    EXPECT_EQ(plain.deliveryValue()->text(), u"stdin"_s);
    // With no resolved path the view shows a dash, not an empty row.
    EXPECT_EQ(plain.programValue()->text(), u"—"_s);
    // A QLabel guesses its format by default and would draw these tags as bold or italic, so the
    // plain format has to be set explicitly.
    for (QLabel* label : {plain.secretValue(), plain.folderValue(), plain.programValue()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(plain.secretValue()->text(), u"<b>demo</b>"_s);
}

// The three kinds of request, light and dark, into QV_RENDER_DIR when set.
TEST(AgentApprovalView, Renders)
{
    const QString dir = qEnvironmentVariable("QV_RENDER_DIR");
    // A fixed style keeps the pictures from depending on the desktop the tests run on.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    AgentRequest nonRisky = runRequest(u"demo-db"_s, {u"psql"_s, u"-c"_s, u"select 1 -- prueba"_s});
    nonRisky.field = u"Clave"_s;
    nonRisky.envName = u"PGPASSWORD"_s;
    const AgentRequest risky = runRequest(u"demo-db"_s, {u"cat"_s, u"/etc/hosts"_s});
    const std::tuple<const char*, AgentRequest, std::optional<QString>> requests[] = {
        {"list", listRequest(), std::nullopt},
        {"run", nonRisky, program("true")},
        {"risky", risky, program("cat")},
    };
    for (const auto& [kind, request, executable] : requests) {
        for (const auto& [name, palette] :
             {std::pair{"light", Palettes::light()}, std::pair{"dark", Palettes::dark()}}) {
            AgentApprovalView view(request, executable, [](bool) {});
            view.setPalette(palette);
            view.setAutoFillBackground(true);
            const QImage image = view.grab().toImage();
            // A grab is in device pixels: at a ratio of 2 it measures 1120 by 920, which divides
            // back to 560 by 460.
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(560, 460));
            // Without a folder the six views are still built, drawn and measured; just the saving
            // is skipped. With one, a file is called, for example, agent-approval-risky-dark.png.
            if (!dir.isEmpty()) {
                EXPECT_TRUE(image.save(
                    QDir(dir).filePath(u"agent-approval-%1-%2.png"_s.arg(QLatin1String(kind), QLatin1String(name)))));
            }
        }
    }
}
