// SPDX-License-Identifier: GPL-3.0-or-later
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "catalogue/ToolCheck.h"
#include "smart/SmartRunner.h"

// The runner with stand-in tools: small shell scripts installed where the
// tool lookup finds them, which print what a tool would print, fail, hang or
// ignore the terminate request.

namespace {

QString binDir()
{
    return Paths::home() + QStringLiteral("/.local/bin");
}

void installTool(const QString& name, const QByteArray& body)
{
    const QString path = binDir() + u'/' + name;
    ASSERT_TRUE(writeFile(path, "#!/bin/sh\n" + body));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString project()
{
    const QString p = Paths::home() + QStringLiteral("/proyecto");
    QDir().mkpath(p);
    return p;
}

SmartSession session(Source simple = Source::claude, Source complex = Source::claude)
{
    SmartSession s;
    s.id = QStringLiteral("S1");
    s.cwd = project();
    s.simple = Engine{simple, QString()};
    s.complex = Engine{complex, QStringLiteral("M")};
    s.autoVersion = false;
    return s;
}

std::optional<SmartSession> stored(const QString& id = QStringLiteral("S1"))
{
    return decodeSmartSession(readFile(SmartRunner::folder() + u'/' + id + QLatin1String(".json")));
}

bool idle(const SmartRunner& r)
{
    return !r.session().turns.isEmpty() && r.session().turns.constLast().finished && !r.running();
}

QString quoted(const QString& s)
{
    return u'\'' + s + u'\'';
}

// Whether a process of this id exists (a zombie counts as gone).
bool alive(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

} // namespace

TEST(SmartRunnerArguments, VectorsOfBothTools)
{
    struct Case
    {
        Engine engine;
        bool autonomous;
        QStringList claudeIds;
        std::optional<QString> thread;
        QStringList expected;
    };
    const QString P = QStringLiteral("P");
    const QList<Case> cases = {
        {{Source::claude, QString()},
         true,
         {},
         std::nullopt,
         {"-p", "P", "--output-format", "stream-json", "--verbose", "--permission-mode", "bypassPermissions"}},
        {{Source::claude, QStringLiteral("M")},
         true,
         {"A", "B"},
         QStringLiteral("T"),
         {"-p", "P", "--output-format", "stream-json", "--verbose", "--permission-mode", "bypassPermissions", "--model",
          "M", "--resume", "B"}},
        {{Source::claude, QStringLiteral(" ")},
         false,
         {},
         std::nullopt,
         {"-p", "P", "--output-format", "stream-json", "--verbose", "--permission-mode", "acceptEdits", "--model",
          " "}},
        {{Source::codex, QStringLiteral("M")},
         true,
         {"A"},
         std::nullopt,
         {"exec", "--json", "--skip-git-repo-check", "-s", "danger-full-access", "-m", "M", "P"}},
        {{Source::codex, QString()},
         false,
         {},
         std::nullopt,
         {"exec", "--json", "--skip-git-repo-check", "-s", "workspace-write", "P"}},
        {{Source::chatgpt, QString()},
         true,
         {},
         QStringLiteral("T"),
         {"exec", "resume", "--json", "--skip-git-repo-check", "-c", "sandbox_mode=\"danger-full-access\"", "T", "P"}},
        {{Source::codex, QStringLiteral("M")},
         false,
         {},
         QStringLiteral("T"),
         {"exec", "resume", "--json", "--skip-git-repo-check", "-c", "sandbox_mode=\"workspace-write\"", "-m", "M", "T",
          "P"}},
    };
    for (const Case& c : cases) {
        SmartSession s;
        s.autonomous = c.autonomous;
        s.claudeSessionIds = c.claudeIds;
        s.codexThreadId = c.thread;
        SmartRunner r(s);
        EXPECT_EQ(r.arguments(P, c.engine), c.expected) << c.expected.join(u' ').toStdString();
    }
    SmartSession s;
    s.simple = Engine{Source::codex, QStringLiteral("a")};
    s.complex = Engine{Source::claude, QStringLiteral("b")};
    SmartRunner r(s);
    EXPECT_EQ(r.engine(Route::simple), s.simple);
    EXPECT_EQ(r.engine(Route::complex), s.complex);
}

TEST(SmartRunnerSend, BlankTextDoesNothing)
{
    SmartRunner r(session());
    r.send(QStringLiteral("  \n\t \n"));
    EXPECT_TRUE(r.session().turns.isEmpty());
    EXPECT_FALSE(QFile::exists(SmartRunner::folder()));
}

TEST(SmartRunnerSend, MissingToolClosesTheTurnAtOnce)
{
    if (ToolCheck::findBinary(QStringLiteral("codex")))
        GTEST_SKIP() << "codex is installed where the lookup finds it";
    SmartRunner r(session(Source::codex, Source::chatgpt));
    QList<bool> seenRunning;
    QObject::connect(&r, &SmartRunner::runningChanged, [&] { seenRunning << r.running(); });
    r.send(QStringLiteral("  hola  "), Route::complex);
    // The turn is recorded before the tool is looked for.
    ASSERT_EQ(r.session().turns.size(), 1);
    ASSERT_TRUE(stored());
    EXPECT_FALSE(stored()->turns.at(0).finished);
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
    const SmartTurn& t = r.session().turns.at(0);
    EXPECT_EQ(t.prompt, QStringLiteral("hola"));
    EXPECT_EQ(t.route, Route::complex);
    EXPECT_EQ(t.reason, QStringLiteral("elegido por ti"));
    EXPECT_TRUE(t.failed);
    EXPECT_EQ(t.output, QStringLiteral("ChatGPT no está instalado en este equipo."));
    // Running while the tool was looked for, then no more.
    EXPECT_EQ(seenRunning, (QList<bool>{true, false}));
    EXPECT_EQ(stored(), r.session());
}

TEST(SmartRunnerSend, FoldsTheStreamInOrderAndClosesTheTurn)
{
    const QString log = Paths::home() + QStringLiteral("/llamada");
    installTool(
        QStringLiteral("claude"),
        "printf '%s\\n' \"$@\" > " + quoted(log).toUtf8()
            + "\n"
              "pwd >> "
            + quoted(log).toUtf8()
            + "\n"
              "echo \"env=$CLAUDE_CODE_FORCE_SESSION_PERSISTENCE\" >> "
            + quoted(log).toUtf8()
            + "\n"
              "if read line; then echo stdin-had-data >> "
            + quoted(log).toUtf8()
            + "; fi\n"
              "echo '{\"type\":\"system\",\"session_id\":\"C1\"}'\n"
              "echo 'esto no es JSON'\n"
              "echo '[1,2]'\n"
              "echo "
              "'{\"type\":\"assistant\",\"session_id\":\"C1\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":"
              "\"Uno\"},"
              "{\"type\":\"tool_use\",\"name\":\"Bash\",\"input\":{\"command\":\"ls\"}}]}}'\n"
              "echo 'aviso' >&2\n"
              "echo '{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"Dos\"}]}}'\n"
              "echo "
              "'{\"type\":\"result\",\"session_id\":\"C1\",\"total_cost_usd\":0.25,\"usage\":{\"input_tokens\":10,"
              "\"output_tokens\":4}}'\n"
              "printf "
              "'{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"perdido\"}]}}'\n");
    SmartRunner r(session());
    QList<bool> seenRunning;
    QObject::connect(&r, &SmartRunner::runningChanged, [&] { seenRunning << r.running(); });
    int changes = 0;
    QObject::connect(&r, &SmartRunner::sessionChanged, [&] { ++changes; });
    r.send(QStringLiteral("Corrige el error"), Route::simple);
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
    EXPECT_EQ(seenRunning, (QList<bool>{true, false}));
    const SmartTurn& t = r.session().turns.at(0);
    EXPECT_TRUE(t.finished);
    EXPECT_FALSE(t.failed);
    EXPECT_EQ(t.output, QStringLiteral("Uno\n\nDos"));
    EXPECT_EQ(t.tools, QStringList{QStringLiteral("Bash  ls")});
    EXPECT_EQ(t.cost, 0.25);
    EXPECT_EQ(t.usage, (TurnUsage{10, 4, 0, 0}));
    EXPECT_EQ(r.session().claudeSessionIds, QStringList{QStringLiteral("C1")});
    EXPECT_GE(changes, 6); // the new turn, each folded event, the close
    EXPECT_EQ(stored(), r.session());

    const QStringList call = QString::fromUtf8(readFile(log)).split(u'\n');
    ASSERT_GE(call.size(), 10);
    EXPECT_EQ(call.mid(0, 7), (QStringList{"-p", "Corrige el error", "--output-format", "stream-json", "--verbose",
                                           "--permission-mode", "acceptEdits"}));
    EXPECT_EQ(call.at(7), project());
    EXPECT_EQ(call.at(8), QStringLiteral("env=1"));
    EXPECT_FALSE(call.contains(QStringLiteral("stdin-had-data")));

    // The next turn resumes the conversation the tool reported.
    r.send(QStringLiteral("Otra cosa"), Route::simple);
    ASSERT_TRUE(waitFor([&] { return r.session().turns.size() == 2 && idle(r); }, 20000));
    const QStringList second = QString::fromUtf8(readFile(log)).split(u'\n');
    EXPECT_EQ(second.mid(7, 2), (QStringList{"--resume", "C1"}));
}

TEST(SmartRunnerSend, OneTurnAtATime)
{
    installTool(QStringLiteral("claude"), "sleep 1\n");
    SmartRunner r(session());
    r.send(QStringLiteral("Primero"));
    r.send(QStringLiteral("Segundo"));
    ASSERT_TRUE(waitFor([&] { return r.running(); }, 20000));
    r.send(QStringLiteral("Tercero"));
    r.retryStronger();
    EXPECT_EQ(r.session().turns.size(), 1);
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
    EXPECT_EQ(r.session().turns.size(), 1);
    EXPECT_FALSE(r.session().turns.at(0).failed);
    EXPECT_TRUE(r.session().turns.at(0).output.isEmpty());
}

TEST(SmartRunnerSend, AStartingRunCountsAsRunningAndCanBeStopped)
{
    installTool(QStringLiteral("claude"), "sleep 30\n");
    SmartRunner r(session());
    EXPECT_FALSE(r.send(QStringLiteral("   ")));
    EXPECT_FALSE(r.retryStronger()); // nothing to repeat yet
    // No event has been handled yet: the tool cannot have started.
    ASSERT_TRUE(r.send(QStringLiteral("Primero")));
    EXPECT_TRUE(r.running());
    EXPECT_FALSE(r.send(QStringLiteral("Segundo")));
    EXPECT_FALSE(r.retryStronger());
    EXPECT_EQ(r.session().turns.size(), 1);
    r.stop();
    // Ended by the request: the tool itself would sleep longer than this.
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
    EXPECT_TRUE(r.session().turns.at(0).finished);
}

TEST(SmartRunnerSend, FailedRunKeepsTheEndOfItsErrorOutput)
{
    struct Case
    {
        QByteArray body;
        QString output;
    };
    const QString tail = QString(1500, u'b');
    const QList<Case> cases = {
        {"exit 1\n", QStringLiteral("La herramienta terminó con un error.")},
        // The error stream fills its pipe long before the event stream ends.
        {"head -c 500 /dev/zero | tr '\\0' a >&2\nhead -c 300000 /dev/zero | tr '\\0' c >&2\n"
         "head -c 1500 /dev/zero | tr '\\0' b >&2\nexit 3\n",
         tail},
    };
    for (const Case& c : cases) {
        installTool(QStringLiteral("codex"), c.body);
        SmartSession s = session(Source::codex);
        s.id = SmartSession::newId();
        SmartRunner r(s);
        r.send(QStringLiteral("Renombra la variable"), Route::simple);
        ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
        const SmartTurn& t = r.session().turns.at(0);
        EXPECT_TRUE(t.failed);
        EXPECT_EQ(t.output, c.output);
    }
}

TEST(SmartRunnerSend, UnopenableFolderFailsTheLaunch)
{
    installTool(QStringLiteral("claude"), "echo '{\"type\":\"system\",\"session_id\":\"X\"}'\n");
    SmartSession s = session();
    s.cwd = Paths::home() + QStringLiteral("/no-existe");
    s.autoVersion.reset();
    SmartRunner r(s);
    QList<bool> seenRunning;
    QObject::connect(&r, &SmartRunner::runningChanged, [&] { seenRunning << r.running(); });
    bool versioned = false;
    QObject::connect(&r, &SmartRunner::versionFinished, [&] { versioned = true; });
    r.send(QStringLiteral("hola"));
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
    const SmartTurn& t = r.session().turns.at(0);
    EXPECT_TRUE(t.failed);
    EXPECT_TRUE(t.output.contains(s.cwd)) << t.output.toStdString();
    // Running while it tried to start, then no more.
    EXPECT_EQ(seenRunning, (QList<bool>{true, false}));
    EXPECT_TRUE(r.session().claudeSessionIds.isEmpty());
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(versioned);
    EXPECT_EQ(stored(), r.session());
}

TEST(SmartRunnerStop, StoppedRunKeepsItsAnswerAndEndsItsChildren)
{
    const QString pidFile = Paths::home() + QStringLiteral("/hijo");
    installTool(
        QStringLiteral("claude"),
        "sleep 60 &\necho $! > " + quoted(pidFile).toUtf8()
            + "\n"
              "echo '{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"A medias\"}]}}'\n"
              "wait\n");
    SmartRunner r(session());
    r.send(QStringLiteral("Tarea larga"));
    ASSERT_TRUE(waitFor([&] { return !r.session().turns.at(0).output.isEmpty(); }, 20000));
    const qint64 child = readFile(pidFile).trimmed().toLongLong();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(r.running());
    r.stop();
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
    const SmartTurn& t = r.session().turns.at(0);
    EXPECT_FALSE(t.failed);
    EXPECT_EQ(t.output, QStringLiteral("A medias"));
    EXPECT_TRUE(waitFor([&] { return !alive(child); }, 20000));
}

TEST(SmartRunnerStop, ToolThatIgnoresTheRequestIsKilled)
{
    installTool(QStringLiteral("claude"), "trap '' TERM\nwhile :; do sleep 0.1; done\n");
    SmartRunner r(session());
    r.setKillDelay(300);
    r.send(QStringLiteral("Tarea"));
    // Asked at once, before the tool may even have started.
    r.stop();
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
    const SmartTurn& t = r.session().turns.at(0);
    EXPECT_TRUE(t.failed);
    EXPECT_EQ(t.output, QStringLiteral("La herramienta terminó con un error."));
}

TEST(SmartRunnerStop, ProgramLeftBehindDoesNotHoldTheTurn)
{
    // The tool ends, but a program it started keeps the pipes open.
    installTool(QStringLiteral("codex"),
                "(sleep 30) &\n"
                "echo '{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"Hecho\"}}'\n");
    SmartRunner r(session(Source::codex));
    r.send(QStringLiteral("Haz algo"), Route::simple);
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 15000));
    EXPECT_EQ(r.session().turns.at(0).output, QStringLiteral("Hecho"));
    EXPECT_FALSE(r.session().turns.at(0).failed);
}

TEST(SmartRunnerStop, ReleasedRunnerLeavesItsToolRunning)
{
    const QString pidFile = Paths::home() + QStringLiteral("/herramienta");
    installTool(QStringLiteral("claude"), "echo $$ > " + quoted(pidFile).toUtf8()
                                              + "\necho '{\"type\":\"system\",\"session_id\":\"C\"}'\nsleep 1\n");
    auto* r = new SmartRunner(session());
    r->send(QStringLiteral("hola"));
    ASSERT_TRUE(waitFor([&] { return r->running(); }, 20000));
    ASSERT_TRUE(waitFor([&] { return !readFile(pidFile).isEmpty(); }, 20000));
    const qint64 pid = readFile(pidFile).trimmed().toLongLong();
    delete r;
    EXPECT_TRUE(alive(pid));
    // Its events and its end reach nobody.
    waitFor([] { return false; }, 1800);
    EXPECT_FALSE(stored()->turns.at(0).finished);
}

TEST(SmartRunnerRetry, RepeatsTheSimpleRequestOnTheStrongModel)
{
    const QString log = Paths::home() + QStringLiteral("/llamada");
    installTool(
        QStringLiteral("claude"),
        "printf '%s\\n' \"$@\" > " + quoted(log).toUtf8()
            + "\n"
              "echo '{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"ok\"}]}}'\n");
    SmartRunner r(session());
    r.retryStronger();
    EXPECT_TRUE(r.session().turns.isEmpty());
    r.send(QStringLiteral("Renombra x"), Route::simple);
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
    r.retryStronger();
    ASSERT_EQ(r.session().turns.size(), 2);
    const QString repeat = QStringLiteral(
        "(Repite la tarea anterior con más cuidado: revisa lo que se hizo y corrígelo si hace falta.)\n\nRenombra x");
    EXPECT_EQ(r.session().turns.at(1).prompt, repeat);
    EXPECT_EQ(r.session().turns.at(1).route, Route::complex);
    EXPECT_EQ(r.session().turns.at(1).reason, QStringLiteral("elegido por ti"));
    ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
    EXPECT_TRUE(QString::fromUtf8(readFile(log)).contains(QStringLiteral("--model\nM\n")));
    // After a complex turn there is nothing to repeat.
    r.retryStronger();
    EXPECT_EQ(r.session().turns.size(), 2);
    EXPECT_EQ(r.session().turns.at(0).route, Route::simple);
}

TEST(SmartRunnerVersions, EveryTurnEndsWithAVersionUnlessTurnedOff)
{
    installTool(QStringLiteral("claude"), "date +%N >> resultado.txt\nexit 2\n");
    for (const std::optional<bool> autoVersion : {std::optional<bool>(), std::optional<bool>(false)}) {
        SmartSession s = session();
        s.id = SmartSession::newId();
        s.cwd = Paths::home() + (autoVersion ? QStringLiteral("/sin") : QStringLiteral("/con"));
        QDir().mkpath(s.cwd);
        s.autoVersion = autoVersion;
        SmartRunner r(s);
        QList<bool> made;
        QObject::connect(&r, &SmartRunner::versionFinished, [&](bool m) { made << m; });
        r.send(QStringLiteral("Crea\nel archivo"), Route::simple);
        ASSERT_TRUE(waitFor([&] { return idle(r); }, 20000));
        EXPECT_TRUE(r.session().turns.at(0).failed); // a failed turn is versioned too
        if (autoVersion) {
            waitFor([] { return false; }, 500);
            EXPECT_TRUE(made.isEmpty());
            EXPECT_FALSE(QFile::exists(s.cwd + QStringLiteral("/.git")));
            continue;
        }
        // The first version of the folder starts its repository and holds
        // what the first turn wrote; the next turn's change is its own.
        ASSERT_TRUE(waitFor([&] { return made.size() == 1; }, 30000));
        r.send(QStringLiteral("Otra línea"), Route::simple);
        ASSERT_TRUE(waitFor([&] { return made.size() == 2; }, 30000));
        EXPECT_EQ(made, (QList<bool>{false, true}));
        const ProcessRun git = runProcess(
            QStringLiteral("git"), {QStringLiteral("-C"), s.cwd, QStringLiteral("log"), QStringLiteral("--format=%s")});
        const QStringList subjects = QString::fromUtf8(git.out).trimmed().split(u'\n');
        ASSERT_EQ(subjects.size(), 2) << git.out.toStdString();
        EXPECT_TRUE(subjects.first().startsWith(QStringLiteral("Iteración 2: Otra línea ("))) << git.out.toStdString();
        EXPECT_EQ(subjects.last(), QStringLiteral("Inicio de la sesión"));
    }
}
