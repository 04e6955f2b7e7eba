// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "Palettes.h"
#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "message/widgets/MessageText.h"
#include "smart/SmartRunner.h"
#include "smart/widgets/EngineLabel.h"
#include "smart/widgets/MiniSwitch.h"
#include "smart/widgets/SmartConversation.h"
#include "smart/widgets/SmartLook.h"
#include "smart/widgets/SmartSessionView.h"
#include "smart/widgets/TurnView.h"
#include "ui/widgets/Accessibility.h"
#include "ui/widgets/Prompter.h"

// The smart session view over a real runner whose tools are stand-in
// scripts in the sandbox's ~/.local/bin. A script that has to pause waits
// for a file the test creates, so no step depends on how fast anything runs.

using namespace Qt::StringLiterals;

namespace {

// Sends drafts through the session view and follows them to the end: the runner starts a tool,
// reads the JSON lines it prints into the session, and the view redraws from that session. Tests
// install the tool before sending, then compare the widgets with the runner's session. What
// happens outside the click itself is awaited with waitFor, with this constant as the upper limit,
// so a passing test doesn't spend it. Tests about layout and updates skip the tool and hand the
// runner a changed session instead.
constexpr int patience = 30000;

QString binDir()
{
    return Paths::home() + u"/.local/bin"_s;
}

QString gate(const QString& name)
{
    return Paths::home() + u"/puerta-"_s + name;
}

// The assertion leaves only this helper, not the test. If writing failed, the script would go on
// waiting and the test's next wait would time out.
void open(const QString& name)
{
    ASSERT_TRUE(writeFile(gate(name), "1"));
}

void installTool(const QString& name, const QByteArray& body)
{
    const QString path = binDir() + u'/' + name;
    ASSERT_TRUE(writeFile(path, "#!/bin/sh\n" + body));
    // A file that was just written is not executable, and the script could not be started by its
    // path without this.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Looks for the file every 0.05 seconds. Like the other script pieces it ends with a newline, so
// pieces can be joined with + in the order they should run.
QByteArray waitGate(const QString& name)
{
    return "while [ ! -f '" + gate(name).toUtf8() + "' ]; do sleep 0.05; done\n";
}

// One assistant line as the tool would print it. The text goes unescaped into JSON inside a
// single-quoted shell string, so it must hold no quotes of either kind and no backslashes.
QByteArray text(const QByteArray& t)
{
    return "echo "
           "'{\"type\":\"assistant\",\"session_id\":\"C1\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\""
           + t + "\"}]}}'\n";
}

// The closing line of a run, with the cost given and fixed token counts. It carries the same
// session id as the text lines, so both belong to one conversation.
QByteArray result(double cost)
{
    return "echo '{\"type\":\"result\",\"session_id\":\"C1\",\"total_cost_usd\":" + QByteArray::number(cost)
           + ",\"usage\":{\"input_tokens\":10,\"output_tokens\":4}}'\n";
}

// Both routes use Claude but with different models. One script named claude therefore serves
// either route, and a test can tell them apart by the model name.
SmartSession session(SmartMode mode = SmartMode::ahorro)
{
    SmartSession s;
    s.id = u"S1"_s;
    s.name = u"Tienda"_s;
    s.cwd = Paths::home() + u"/proyecto"_s;
    QDir().mkpath(s.cwd);
    s.mode = mode;
    s.complex = Engine{Source::claude, u"claude-opus-4-1"_s};
    s.simple = Engine{Source::claude, u"claude-haiku-5-5"_s};
    s.autoVersion = false;
    return s;
}

// The check for an empty list must come before constLast(), which needs an element. A session
// without turns doesn't count as idle, so a wait can't succeed before anything was sent.
bool idle(const SmartRunner& r)
{
    return !r.running() && !r.session().turns.isEmpty() && r.session().turns.constLast().finished;
}

// Holds one runner and the view built on it, and answers the questions the view asks: each message
// is added to asked, and the button index in answer is returned.
class View : public ::testing::Test
{
protected:
    void SetUp() override
    {
        answers = std::make_shared<Prompter::Answers>();
        // Reads answer when the question comes, not when this is installed, so a test can change
        // its reply between two clicks.
        answers->button = [this](const QString& message, const QStringList&) {
            asked << message;
            return answer;
        };
        Prompter::install(answers);
    }
    // The order matters: the view goes before the runner it was built on, a running tool is
    // stopped and awaited before its runner goes, and the answers, which point back to this
    // fixture, are taken out at the end.
    void TearDown() override
    {
        view.reset();
        if (runner && runner->running()) {
            runner->stop();
            waitFor([&] { return !runner->running(); }, patience);
        }
        runner.reset();
        Prompter::install(nullptr);
    }
    // Assigning the new runner destroys the previous one while a previous view would still be
    // standing on it, so a test that calls this twice must reset the view first.
    SmartSessionView* make(const SmartSession& s)
    {
        runner = std::make_unique<SmartRunner>(s);
        runner->setKillDelay(2000);
        view = std::make_unique<SmartSessionView>(*runner);
        view->resize(900, 700);
        // Needed by the isVisible() checks: a child of a window that isn't shown is never visible,
        // whereas isHidden() tells only whether the child itself was hidden.
        view->show();
        return view.get();
    }
    void draft(const QString& t) { view->draftEditor()->setPlainText(t); }
    // Can be null until the turn has been built, so tests wait for it before they use it.
    TurnView* turn(qsizetype i) { return view->conversation()->showTurn(i); }

    std::unique_ptr<SmartRunner> runner;
    std::unique_ptr<SmartSessionView> view;
    std::shared_ptr<Prompter::Answers> answers;
    QStringList asked;
    // Button 1 is "Cancelar" in the question about the autonomous mode, so a test has to ask for
    // the "yes" with 0.
    int answer = 1;
};

TEST_F(View, WorkingThenTheFirstTextThenTheEnd)
{
    // The gates stop the script before its text and before its result, which leaves three states
    // to look at: working, first text and finished.
    installTool(u"claude"_s, waitGate(u"1"_s) + text("Primera parte") + waitGate(u"2"_s) + result(0.25));
    make(session());
    EXPECT_FALSE(view->conversation()->emptyState()->isHidden());
    draft(u"Corrige el error"_s);
    view->routePicker()->setCurrentIndex(1); // "Simple"
    view->sendButton()->click();
    // The draft went into a turn: empty again, back to "Auto".
    EXPECT_TRUE(view->draftEditor()->toPlainText().isEmpty());
    EXPECT_EQ(view->routePicker()->currentIndex(), 0);
    EXPECT_TRUE(view->stopButton()->isVisible());
    EXPECT_FALSE(view->sendButton()->isVisible());
    ASSERT_TRUE(waitFor([&] { return turn(0) != nullptr; }, patience));
    EXPECT_TRUE(turn(0)->workingRow()->isVisible());
    EXPECT_TRUE(turn(0)->shownAnswer().isEmpty());

    open(u"1"_s);
    ASSERT_TRUE(waitFor([&] { return turn(0)->shownAnswer() == u"Primera parte"_s; }, patience));
    // The text is on screen while the turn is still open, so it didn't wait for the result line.
    EXPECT_FALSE(runner->session().turns[0].finished);
    EXPECT_FALSE(turn(0)->workingRow()->isVisible());
    EXPECT_FALSE(turn(0)->retryButton()->isVisible());

    open(u"2"_s);
    ASSERT_TRUE(waitFor([&] { return idle(*runner); }, patience));
    ASSERT_TRUE(waitFor([&] { return turn(0)->retryButton()->isVisible(); }, patience));
    EXPECT_TRUE(view->sendButton()->isVisible());
    // The same 0.25 is written with four decimals on the turn and with three in the header.
    EXPECT_EQ(turn(0)->costLabel()->text(), u"US$ 0.2500"_s);
    EXPECT_EQ(view->costLabel()->text(), u"· US$ 0.250"_s);
    EXPECT_FALSE(view->costLabel()->isHidden());
    EXPECT_EQ(view->countsLabel()->text(), u"1 simples · 0 complejas"_s);
    EXPECT_FALSE(turn(0)->answerFailedLook());
}

TEST_F(View, StopEndsTheRunAndTheTurnKeepsItsText)
{
    // The script waits for a child that sleeps 60 seconds, twice the patience, so the runner can
    // become idle in time only through the stop button.
    installTool(u"claude"_s, text("A medias") + "sleep 60 &\nwait\n");
    make(session());
    draft(u"Tarea larga"_s);
    view->sendButton()->click();
    ASSERT_TRUE(waitFor([&] { return turn(0) && turn(0)->shownAnswer() == u"A medias"_s; }, patience));
    view->stopButton()->click();
    ASSERT_TRUE(waitFor([&] { return idle(*runner); }, patience));
    const SmartTurn& t = runner->session().turns[0];
    EXPECT_EQ(t.output, u"A medias"_s);
    // Stopping by hand doesn't count as a failure.
    EXPECT_FALSE(t.failed);
    EXPECT_TRUE(waitFor([&] { return view->sendButton()->isVisible(); }, patience));
    EXPECT_FALSE(turn(0)->answerFailedLook());
}

TEST_F(View, AFailedTurnIsRedWithTheEndOfItsErrors)
{
    // Prints nothing on standard output and exits with 3, so the text shown later can come only
    // from its error output.
    installTool(u"claude"_s, "echo 'algo salió mal: sin red' >&2\nexit 3\n");
    make(session());
    draft(u"Haz algo"_s);
    view->routePicker()->setCurrentIndex(1);
    view->sendButton()->click();
    ASSERT_TRUE(waitFor([&] { return idle(*runner); }, patience));
    ASSERT_TRUE(waitFor([&] { return turn(0) && turn(0)->answerFailedLook(); }, patience));
    EXPECT_TRUE(runner->session().turns[0].failed);
    EXPECT_TRUE(turn(0)->shownAnswer().contains(u"algo salió mal: sin red"_s));
    ASSERT_FALSE(turn(0)->answerPieces().isEmpty());
    // The colour is read from the text block itself. The limits below accept any clear red instead
    // of one exact shade.
    const QColor ink = turn(0)->answerPieces().first()->blockViews().first()->palette().color(QPalette::Text);
    EXPECT_GT(ink.red(), 200);
    EXPECT_LT(ink.green(), 120);
    // A failed simple turn still offers the repeat.
    EXPECT_TRUE(turn(0)->retryButton()->isVisible());
}

TEST_F(View, RetryOnlyOnTheLastSimpleTurnWhileIdleAndItRunsComplex)
{
    const QString log = Paths::home() + u"/llamadas"_s;
    // Appends each argument of each call to one log, one per line. The simple route uses the haiku
    // model, so finding the opus name at the end shows that the repeat ran on the complex engine.
    installTool(u"claude"_s, "printf '%s\\n' \"$@\" >> '" + log.toUtf8() + "'\n" + text("Hecho") + result(0.0));
    make(session());
    draft(u"Sigue"_s);
    view->routePicker()->setCurrentIndex(1);
    view->sendButton()->click();
    ASSERT_TRUE(waitFor([&] { return idle(*runner); }, patience));
    ASSERT_TRUE(waitFor([&] { return turn(0)->retryButton()->isVisible(); }, patience));
    turn(0)->retryButton()->click();
    // The script has no gate, so the second run may already be over when this wait returns; the
    // check made during the run therefore depends on running().
    ASSERT_TRUE(waitFor([&] { return runner->session().turns.size() == 2; }, patience));
    EXPECT_EQ(runner->session().turns[1].route, Route::complex);
    // While it runs no turn offers the repeat.
    if (runner->running()) {
        EXPECT_FALSE(turn(0)->retryButton()->isVisible());
    }
    ASSERT_TRUE(waitFor([&] { return idle(*runner); }, patience));
    // The runner can be idle before the view has handled its last change.
    QApplication::processEvents();
    // Not the earlier turn, and a complex last turn shows none.
    EXPECT_FALSE(turn(0)->retryButton()->isVisible());
    EXPECT_FALSE(turn(1)->retryButton()->isVisible());
    EXPECT_TRUE(QString::fromUtf8(readFile(log)).contains(u"claude-opus-4-1"_s));
}

TEST_F(View, ThePreviewFollowsThePickerAndBlankDraftsCannotBeSent)
{
    installTool(u"claude"_s, text("Vale") + result(0.0));
    make(session());
    EXPECT_TRUE(view->previewRow()->isHidden());
    draft(u"   "_s);
    EXPECT_FALSE(view->previewRow()->isHidden());
    EXPECT_FALSE(view->sendButton()->isEnabled());
    // The shortcut doesn't pass through the disabled button, so it needs its own proof that a
    // blank draft is refused.
    QTest::keyClick(view->draftEditor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(runner->session().turns.isEmpty());

    draft(u"hola"_s);
    view->routePicker()->setCurrentIndex(2); // "Compleja"
    EXPECT_EQ(view->previewRoute()->text(), u"Tarea compleja"_s);
    EXPECT_EQ(view->previewReason()->text(), u"(elegido por ti) →"_s);
    EXPECT_EQ(view->previewEngine()->engine(), runner->session().complex);
    EXPECT_TRUE(view->previewContext()->isHidden());
    QTest::keyClick(view->draftEditor(), Qt::Key_Return, Qt::ControlModifier);
    // Checked without waiting: the turn is in the session by the time the key press returns.
    ASSERT_EQ(runner->session().turns.size(), 1);
    EXPECT_EQ(runner->session().turns[0].route, Route::complex);
    EXPECT_EQ(runner->session().turns[0].reason, u"elegido por ti"_s);
    EXPECT_EQ(view->routePicker()->currentIndex(), 0);
    EXPECT_TRUE(view->draftEditor()->toPlainText().isEmpty());

    // While a turn runs a new draft stays where it is.
    draft(u"otra"_s);
    // Called directly, since the send button is hidden while a turn runs.
    view->send();
    if (runner->running()) {
        EXPECT_EQ(view->draftEditor()->toPlainText(), u"otra"_s);
    }
    ASSERT_TRUE(waitFor([&] { return idle(*runner); }, patience));
}

TEST_F(View, TheContextLabelShowsOnlyWhenABlockWouldGo)
{
    SmartSession s = session(SmartMode::mixto);
    s.simple = Engine{Source::codex, u"m"_s};
    SmartTurn done;
    done.prompt = u"antes"_s;
    done.route = Route::simple;
    done.engine = s.simple;
    done.output = u"hecho"_s;
    done.finished = true;
    s.turns << done;
    make(s);
    // Without a draft there is no preview, and the context label would have nothing to describe.
    draft(u"x"_s);
    // Index 2 sends to Claude, which hasn't seen the turn Codex answered; index 1 below goes back
    // to Codex, which already has it.
    view->routePicker()->setCurrentIndex(2);
    EXPECT_FALSE(view->previewContext()->isHidden());
    view->routePicker()->setCurrentIndex(1);
    EXPECT_TRUE(view->previewContext()->isHidden());
}

TEST_F(View, AutonomousAsksBeforeTurningOnAndSavesAtOnce)
{
    make(session());
    // Puts the file on disk first, so that there are bytes to compare after the refusal.
    ASSERT_TRUE(runner->save());
    const QString file = SmartRunner::folder() + u"/S1.json"_s;
    const QByteArray before = readFile(file);

    answer = 1; // "Cancelar"
    view->autonomousSwitch()->click();
    ASSERT_TRUE(waitFor([&] { return asked.size() == 1; }, patience));
    EXPECT_EQ(asked[0], u"¿Activar el modo autónomo?"_s);
    // Gives the refusal time to take effect, so the checks below don't pass just because nothing
    // has happened yet.
    QApplication::processEvents();
    EXPECT_FALSE(view->autonomousSwitch()->isChecked());
    EXPECT_EQ(readFile(file), before);

    answer = 0; // "Activar"
    view->autonomousSwitch()->click();
    ASSERT_TRUE(waitFor([&] { return runner->session().autonomous; }, patience));
    // Read as soon as the session has the flag, with no wait, so the saving must be part of the
    // change.
    EXPECT_TRUE(readFile(file).contains("\"autonomous\":true"));
    EXPECT_TRUE(view->autonomousSwitch()->isChecked());

    // Off needs no question.
    view->autonomousSwitch()->click();
    EXPECT_FALSE(runner->session().autonomous);
    EXPECT_TRUE(readFile(file).contains("\"autonomous\":false"));
    // Two questions for the two attempts to switch on; switching off added none.
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(View, HeaderTextsPlainTextAndTheFolderWithTilde)
{
    SmartSession s = session();
    s.name = u"<b>negrita</b>"_s;
    SmartTurn t;
    // Markup in the name, prompt, reason and tools must come out as typed, so the labels are
    // checked for the plain text format as well as for their text.
    t.prompt = u"<img src=file:///etc/passwd>"_s;
    t.reason = u"<i>razón</i>"_s;
    t.output = u"Listo"_s;
    t.tools = {u"Bash  ls <b>x</b>"_s, u"Read  a.txt"_s, u"Edit  b.txt"_s};
    t.cost = 0.0;
    t.tokens = 7;
    t.finished = true;
    s.turns << t;
    make(s);
    EXPECT_EQ(view->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->nameLabel()->text(), s.name);
    EXPECT_EQ(view->folderLabel()->text(), u"~/proyecto"_s);
    EXPECT_TRUE(view->costLabel()->isHidden()); // the summed cost is 0
    ASSERT_TRUE(waitFor([&] { return turn(0) != nullptr; }, patience));
    TurnView* v = turn(0);
    EXPECT_EQ(v->promptLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(v->promptLabel()->text(), t.prompt);
    EXPECT_EQ(v->reasonLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(v->costLabel()->text(), u"US$ 0.0000"_s);
    EXPECT_FALSE(v->costLabel()->isHidden());
    EXPECT_EQ(v->tokensLabel()->text(), u"7 tokens"_s);
    EXPECT_EQ(v->actionsButton()->text(), u"3 acciones"_s);
    EXPECT_TRUE(v->actionsList()->isHidden());
    v->actionsButton()->click();
    EXPECT_FALSE(v->actionsList()->isHidden());
    EXPECT_EQ(v->actionsList()->children().size() - 1, 3); // the layout and three lines
    EXPECT_TRUE(v->contextLabel()->isHidden());
}

TEST_F(View, LongSessionsBuildOnlyTurnsInSightAndUpdateOnlyChangedOnes)
{
    SmartSession s = session();
    for (int i = 0; i < 300; ++i) {
        SmartTurn t;
        t.prompt = u"Petición %1"_s.arg(i);
        t.output = u"Respuesta %1"_s.arg(i);
        t.finished = true;
        s.turns << t;
    }
    make(s);
    ASSERT_TRUE(waitFor([&] { return view->conversation()->builtCount() > 0; }, patience));
    // With 300 turns in a window 700 pixels high, a count near 300 would mean that turns out of
    // sight were built too.
    EXPECT_LT(view->conversation()->builtCount(), 60);
    EXPECT_EQ(view->conversation()->verticalScrollBar()->value(), 0); // nothing scrolls at first
    TurnView* first = view->conversation()->viewAt(0);
    ASSERT_TRUE(first);
    const QList<MessageText*> pieces = first->answerPieces();

    // A copy in which only the last turn differs. The same view and the same pieces for turn 0
    // afterwards show that it was left alone and not rebuilt.
    SmartSession changed = runner->session();
    changed.turns.last().output = u"Otra respuesta"_s;
    runner->setSession(changed);
    QApplication::processEvents();
    EXPECT_EQ(view->conversation()->viewAt(0), first);
    EXPECT_EQ(first->answerPieces(), pieces);
    // The last turn's new output is followed to the bottom.
    ASSERT_TRUE(waitFor(
        [&] {
            QScrollBar* bar = view->conversation()->verticalScrollBar();
            // A bar with nothing to scroll also has its value at the maximum, 0 == 0, so the value
            // must be above zero too.
            return bar->value() > 0 && bar->value() == bar->maximum();
        },
        patience));
    ASSERT_TRUE(waitFor(
        [&] {
            TurnView* last = view->conversation()->viewAt(299);
            return last && last->shownAnswer() == u"Otra respuesta"_s;
        },
        patience));
}

// An answer that grows by far more than one draw lays out is drawn piece by
// piece over the next turns of the event loop and ends whole; each piece is
// as tall as its text and they stand 8 pixels apart; more text resizes no
// piece but the last; a finished turn is drawn at once.
TEST_F(View, AFastGrowingAnswerIsDrawnInPartsAndOnlyItsLastPieceChanges)
{
    // More than 43,000 characters, with inline markup in each paragraph.
    QString paragraphs;
    for (int i = 0; i < 800; ++i)
        paragraphs += u"Párrafo %1 de la respuesta con **énfasis** y `código`.\n\n"_s.arg(i);
    SmartSession s = session();
    SmartTurn t;
    t.prompt = u"Escribe mucho"_s;
    t.output = u"Empieza. "_s;
    s.turns << t;
    make(s);
    ASSERT_TRUE(waitFor([&] { return turn(0) && turn(0)->shownAnswer() == u"Empieza. "_s; }, patience));
    TurnView* v = turn(0);
    // Replaces the whole output of the turn through the runner, as a tool would by printing more,
    // but in one step and without a process.
    const auto grow = [&](const QString& output, bool finished) {
        SmartSession grown = runner->session();
        grown.turns[0].output = output;
        grown.turns[0].finished = finished;
        runner->setSession(grown);
    };
    const auto stacked = [&] {
        const QList<MessageText*> pieces = v->answerPieces();
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (pieces[i]->height() != pieces[i]->heightForWidth(pieces[i]->width()))
                return false;
            // QRect::bottom() is the last row inside the rectangle, hence the + 1. A piece at y 0
            // with height 100 has its bottom at 99, so the next one must start at 108.
            if (i > 0 && pieces[i]->y() != pieces[i - 1]->geometry().bottom() + 1 + 8)
                return false;
        }
        return true;
    };
    // Joined without a separator, the pieces must give back the output exactly, so a character
    // lost or doubled at a cut would show.
    const auto joined = [&] {
        QString text;
        for (const MessageText* piece : v->answerPieces())
            text += piece->text();
        return text;
    };

    QTest::qWait(60); // past the least time between two draws
    QString output = u"Empieza. "_s + paragraphs;
    grow(output, false);
    // "Empieza. " has 9 characters. More than that means grow() has already drawn a part, and less
    // than the whole output means the rest was left for the event loop.
    EXPECT_GT(v->shownAnswer().size(), 9);
    EXPECT_LT(v->shownAnswer().size(), output.size());
    EXPECT_TRUE(output.startsWith(v->shownAnswer()));
    ASSERT_TRUE(waitFor([&] { return v->shownAnswer() == output; }, patience));
    EXPECT_EQ(joined(), output);
    ASSERT_GT(v->answerPieces().size(), 4);
    ASSERT_TRUE(waitFor(stacked, patience));

    // Counts resize events and returns false, so the pieces still receive them and lay out as
    // usual.
    struct Resizes : QObject
    {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Resize ? 1 : 0;
            return false;
        }
    } resizes;
    // Kept to compare pointers later. The filter goes on all pieces but the last, which is the one
    // allowed to grow.
    const QList<MessageText*> before = v->answerPieces();
    for (qsizetype i = 0; i + 1 < before.size(); ++i)
        before[i]->installEventFilter(&resizes);
    output += u"Más texto al final.\n\nY otro párrafo."_s;
    grow(output, false);
    ASSERT_TRUE(waitFor([&] { return v->shownAnswer() == output; }, patience));
    ASSERT_TRUE(waitFor(stacked, patience));
    EXPECT_EQ(resizes.count, 0);
    EXPECT_EQ(v->answerPieces().mid(0, before.size() - 1), before.mid(0, before.size() - 1));

    // Replaces the tail added before and more than doubles the text. Since the turn is now
    // finished, the whole answer is expected right after the call, without a wait.
    output = u"Empieza. "_s + paragraphs + paragraphs + u"Fin."_s;
    grow(output, true);
    EXPECT_EQ(v->shownAnswer(), output);
    EXPECT_EQ(joined(), output);
    // The text is there at once, but heights and positions may need further turns of the event
    // loop.
    ASSERT_TRUE(waitFor(stacked, patience));
}

TEST_F(View, EmptyStatesOfBothModes)
{
    for (SmartMode mode : {SmartMode::ahorro, SmartMode::mixto}) {
        make(session(mode));
        EXPECT_FALSE(view->conversation()->emptyState()->isHidden());
        EXPECT_EQ(view->conversation()->count(), 0);
        EXPECT_EQ(view->modeCapsule()->text(),
                  mode == SmartMode::ahorro ? u"Modo ahorro (beta)"_s : u"Modo mixto (beta)"_s);
        // The view must go before its runner, and make() would replace the runner first on the
        // next pass.
        view.reset();
        runner.reset();
    }
}

} // namespace

TEST_F(View, TheAutonomousSwitchsAccessibleToggleIsAClick)
{
    // Done before the interface is queried, so the switch's interface is made with it in place.
    Accessibility::install();
    make(session());
    QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(view->autonomousSwitch());
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_EQ(toggle->text(QAccessible::Name), u"Autónomo"_s);
    EXPECT_FALSE(toggle->state().checked);

    // The same question as a click; on only once it is answered.
    answer = 0; // "Activar"
    // No mouse event is involved here, so the question must hang on the toggle itself and not on
    // the mouse.
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(waitFor([&] { return runner->session().autonomous; }, patience));
    EXPECT_EQ(asked, QStringList{u"¿Activar el modo autónomo?"_s});
    // The interface fetched at the start is asked again, so its state has to follow the switch and
    // not be a copy from the query.
    EXPECT_TRUE(toggle->state().checked);
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(runner->session().autonomous);
    EXPECT_FALSE(toggle->state().checked);
}
