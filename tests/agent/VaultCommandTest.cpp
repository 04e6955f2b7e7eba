// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

#include <QDir>
#include <QProcess>

#include "AgentServerSupport.h"
#include "agent/AgentSocket.h"
#include "agent/VaultAgentServer.h"
#include "agent/VaultCLI.h"
#include "Sandbox.h"

using namespace AgentServerSupport;

namespace {

// Six bullets whatever the secret's length: the 18-character secret in RunAgainstTheServer comes
// back as these six, so the output does not give its length away.
const QString kMask = QString(6, QChar(0x2022));
// Compared byte for byte with the command's error output, final newline included. Three different
// situations must end in this same text: nobody listening, a socket path that is too long, and a
// reply that cannot be decoded.
const QByteArray kNoAnswer =
    "No hay respuesta. Abre Quorvantel AI Pro y, en la bóveda, activa el acceso para agentes.\n";

QStringList words(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

// Runs the program's vault command while this thread's event loop keeps a
// server in this process answering.
ProcessRun boveda(const QStringList& args, const QStringList& extraEnv = {})
{
    QProcess p;
    p.setProgram(QStringLiteral(QV_PROGRAM));
    p.setArguments(QStringList{QStringLiteral("boveda")} + args);
    // Starts from the sandbox's environment, so that the command looks for its files there and not
    // in the real user's folders.
    QStringList env = Sandbox::current().environment();
    for (const QString& e : extraEnv) {
        // The key keeps its "=", so "LC_ALL=es_ES.UTF-8" gives "LC_ALL=" and removes that variable
        // alone, not one whose name merely begins the same way. Removing before appending leaves a
        // single entry per name.
        const QString key = e.section(u'=', 0, 0) + u'=';
        env.removeIf([&](const QString& x) { return x.startsWith(key); });
        env.append(e);
    }
    p.setEnvironment(env);
    p.setWorkingDirectory(Sandbox::current().root());
    // A command that reads its standard input gets end of file at once instead of waiting on the
    // terminal of the test run.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(10000))
        return {};
    // QProcess::waitForFinished would block this thread without turning its event loop, and a
    // server living here could not answer the very command being waited for.
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // A process ended by a signal has no valid exit code, so it is reported as -1, a value that no
    // normal exit gives.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Servers in these tests are bound here by hand, while the command is given just its environment
// and has to arrive at the same path by itself.
QString socketPath()
{
    return Sandbox::current().support() + QLatin1String("/agentes.sock");
}

// A stand-in application that answers the next request with `reply`
// (written as it stands) and gives the request line it read.
struct CannedServer
{
    std::thread thread;
    // Written by the thread and read after the join in finish(). Reading it earlier would be a
    // data race.
    QByteArray request;
    explicit CannedServer(const QByteArray& reply)
    {
        QDir().mkpath(Sandbox::current().support());
        // Listening starts in the constructor, before the thread does, so a command launched right
        // afterwards can connect even if the thread has not reached accept yet.
        const std::optional<int> fd = AgentSocket::listen(socketPath());
        EXPECT_TRUE(fd);
        thread = std::thread([this, listenFd = fd.value_or(-1), reply] {
            // Serves one connection and then closes both descriptors. The thread stays in accept
            // until a client comes, so a test has to run a command before it finishes or destroys
            // this object.
            if (const std::optional<int> c = AgentSocket::accept(listenFd)) {
                request = AgentSocket::readLine(*c, AgentSocket::requestLimit).value_or(QByteArray());
                // The canned replies carry no final newline; closing the connection just after the
                // write is what marks their end.
                AgentSocket::write(*c, reply);
                ::close(*c);
            }
            ::close(listenFd);
        });
    }
    // The request line, once the exchange is over.
    QByteArray finish()
    {
        // The check lets a test call finish() itself and the destructor call it again, since
        // joining a thread twice is an error.
        if (thread.joinable())
            thread.join();
        return request;
    }
    // Destroying a std::thread that is still joinable ends the whole process. The thread also uses
    // this object through its captured pointer, so it must be over before the members go.
    ~CannedServer() { finish(); }
};

} // namespace

// Calls the parser directly, with no process or socket. The folder is passed in and must come back
// unchanged in the request, and the Spanish and English words must give equal requests.
TEST(VaultCommand, ParseFollowsTheGrammar)
{
    const QString cwd = QStringLiteral("/carpeta/actual");
    AgentRequest list;
    list.command = QStringLiteral("list");
    list.cwd = cwd;
    EXPECT_EQ(VaultCLI::parse(words({"lista"}), cwd), list);
    EXPECT_EQ(VaultCLI::parse(words({"list"}), cwd), list);

    AgentRequest psql;
    psql.command = QStringLiteral("run");
    psql.item = QStringLiteral("demo-db");
    psql.envName = QStringLiteral("PGPASSWORD");
    // "x -- y" is a single argument, so the dashes inside it do not count as the separator; that
    // has to be a whole word.
    psql.argv = words({"psql", "-c", "x -- y"});
    psql.cwd = cwd;
    EXPECT_EQ(VaultCLI::parse(words({"usar", "demo-db", "--env", "PGPASSWORD", "--", "psql", "-c", "x -- y"}), cwd),
              psql);
    // The program's own "--" stays with it.
    psql.argv = words({"psql", "--", "-x"});
    EXPECT_EQ(VaultCLI::parse(words({"use", "demo-db", "--env", "PGPASSWORD", "--", "psql", "--", "-x"}), cwd), psql);

    // With neither --env nor --stdin the words still parse. Refusing that is left to the
    // application, as RunAgainstTheServer shows.
    AgentRequest bare;
    bare.command = QStringLiteral("run");
    bare.item = QStringLiteral("demo-db");
    bare.argv = words({"true"});
    bare.cwd = cwd;
    EXPECT_EQ(VaultCLI::parse(words({"run", "demo-db", "--", "true"}), cwd), bare);
    // Both ways of delivery together also pass the parser and are refused later by the
    // application.
    AgentRequest both = bare;
    both.stdin = true;
    both.envName = QStringLiteral("A");
    EXPECT_EQ(VaultCLI::parse(words({"usar", "demo-db", "--stdin", "--env", "A", "--", "true"}), cwd), both);
    // --field and --campo set the same value and the later one wins: A, then B, leaves B.
    AgentRequest field = bare;
    field.field = QStringLiteral("B");
    EXPECT_EQ(VaultCLI::parse(words({"usar", "demo-db", "--field", "A", "--campo", "B", "--", "true"}), cwd), field);
    // NAME is taken as it stands, even when it looks like an option.
    AgentRequest dashed = bare;
    dashed.item = QStringLiteral("--stdin");
    EXPECT_EQ(VaultCLI::parse(words({"usar", "--stdin", "--", "true"}), cwd), dashed);

    // The rows cover an extra word after the list command, wrong case, a missing name, a missing
    // separator, an unknown option, no program after the separator, an option without its value
    // and an unknown command.
    const std::initializer_list<const char*> bad[] = {
        {"lista", "x"},
        {"Lista"},
        {"usar"},
        {"usar", "demo-db", "psql"},
        {"usar", "demo-db", "--otra", "--", "x"},
        {"usar", "--", "psql"},
        {"usar", "demo-db", "--"},
        {"usar", "demo-db", "--env", "--", "true"},
        {"usar", "demo-db", "--campo"},
        {"USAR", "demo-db", "--stdin", "--", "true"},
        {"borrar", "demo-db", "--", "true"},
    };
    for (const auto& b : bad)
        EXPECT_FALSE(VaultCLI::parse(words(b), cwd)) << words(b).join(u' ').toStdString();
    // No words at all is no request either, although the program answers that case with its usage
    // text and exit status 0.
    EXPECT_FALSE(VaultCLI::parse({}, cwd));
}

TEST(VaultCommand, UsageTextsAndWhereTheyGo)
{
    const QString spanish = VaultCLI::usage(false);
    EXPECT_EQ(
        spanish.split(u'\n'),
        (QStringList{QStringLiteral("Bóveda de Quorvantel AI: usar un secreto sin verlo. La app debe estar abierta."),
                     QString(), QStringLiteral("  boveda lista"),
                     QStringLiteral("  boveda usar \"NOMBRE\" --env VARIABLE -- programa [argumentos]"),
                     QStringLiteral("  boveda usar \"NOMBRE\" --stdin -- programa [argumentos]"),
                     QStringLiteral("      [--campo \"Etiqueta\"]   si el elemento tiene varios campos secretos"),
                     QString(),
                     QStringLiteral("El usuario ve el comando y lo aprueba con su huella. El programa no es "
                                    "interactivo y no pasa por una shell.")}));
    const QString english = VaultCLI::usage(true);
    EXPECT_EQ(
        english.split(u'\n'),
        (QStringList{QStringLiteral("Quorvantel AI vault: use a secret without seeing it. The app must be open."),
                     QString(), QStringLiteral("  vault list"),
                     QStringLiteral("  vault use \"NAME\" --env VARIABLE -- program [arguments]"),
                     QStringLiteral("  vault use \"NAME\" --stdin -- program [arguments]"),
                     QStringLiteral("      [--field \"Label\"]   if the item has several secret fields"), QString(),
                     QStringLiteral("The user sees the command and approves it with their fingerprint. The "
                                    "program is not interactive and does not go through a shell.")}));

    // Asking for nothing counts as asking for help: status 0 and text on standard output. The
    // usage text has no final newline of its own, so the program adds one. LC_ALL takes precedence
    // over the other locale variables, which makes it enough to pick the language.
    ProcessRun r = boveda({}, {QStringLiteral("LC_ALL=es_ES.UTF-8")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, spanish.toUtf8() + '\n');
    EXPECT_TRUE(r.err.isEmpty());

    r = boveda({}, {QStringLiteral("LC_ALL=en_US.UTF-8")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, english.toUtf8() + '\n');

    // Words that do not parse never connect: even with a server listening.
    FakeUser user;
    FakeVault vault;
    VaultAgentServer server(socketPath(), user.approver(), vault.unlock());
    server.start();
    ASSERT_TRUE(server.listening());
    const std::initializer_list<const char*> bad[] = {
        {"lista", "x"},         {"usar", "demo-db", "psql"}, {"usar", "demo-db", "--otra", "--", "x"},
        {"usar", "--", "psql"}, {"usar", "demo-db", "--"},   {"usar", "demo-db", "--env", "--", "true"},
    };
    for (const auto& b : bad) {
        r = boveda(words(b), {QStringLiteral("LC_ALL=es_ES.UTF-8")});
        // Words that do not parse give status 2 and put the usage on error output, leaving
        // standard output empty for a caller that captures it.
        EXPECT_EQ(r.exitCode, 2) << words(b).join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err, spanish.toUtf8() + '\n');
    }
    // Six bad command lines ran against a listening server, and the zero shows that none got as
    // far as a question to the user.
    EXPECT_EQ(user.asked, 0);
}

TEST(VaultCommand, NoApplicationMeansNoAnswer)
{
    // No server has been started in this test, so there is nothing to connect to at the sandbox's
    // socket path.
    ProcessRun r = boveda(words({"lista"}));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, kNoAnswer);

    // A support folder whose socket path would be too long.
    const QString deep = Sandbox::current().root() + u'/' + QString(110, u'd');
    r = boveda(words({"usar", "x", "--stdin", "--", "true"}), {QStringLiteral("QUORVANTEL_SUPPORT=") + deep});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, kNoAnswer);

    // An application that answers with something that is no reply.
    {
        // Valid JSON, but the status is a string where a number belongs. The inner block ends the
        // canned server, and joins its thread, before the checks.
        CannedServer canned("{\"status\":\"cero\"}");
        r = boveda(words({"lista"}));
    }
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, kNoAnswer);
}

TEST(VaultCommand, PrintsWhatTheReplyCarries)
{
    // The order: output, error output, error text; a missing final newline
    // is added, one that is there is kept single; the low 8 bits of the
    // status are the exit status.
    QByteArray request;
    ProcessRun r;
    {
        // In the raw string \n stays a JSON escape and becomes a newline when the reply is
        // decoded. Then "fin" gains its missing newline, "aviso" keeps its single one, and the
        // error text follows on error output.
        CannedServer canned(R"({"error":"Fallo del programa.","status":300,"out":"línea 1\nfin","err":"aviso\n"})");
        r = boveda(words({"usar", "demo-db", "--stdin", "--", "programa", "uno dos"}));
        // finish() waits for the thread, so the request is complete when copied, and the copy
        // outlives the server.
        request = canned.finish();
    }
    // 300 is 256 + 44, so the process exits with 44.
    EXPECT_EQ(r.exitCode, 300 & 0xFF);
    EXPECT_EQ(r.out, QByteArray("línea 1\nfin\n"));
    EXPECT_EQ(r.err, QByteArray("aviso\nFallo del programa.\n"));
    // The request line as the application reads it, from the command's folder.
    const std::optional<AgentRequest> sent = AgentRequests::decode(request);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, QStringLiteral("run"));
    EXPECT_EQ(sent->item, QStringLiteral("demo-db"));
    EXPECT_TRUE(sent->stdin);
    EXPECT_EQ(sent->argv, words({"programa", "uno dos"}));
    // The folder is not among the arguments: it is the working directory that boveda() gave the
    // process.
    EXPECT_EQ(sent->cwd, Sandbox::current().root());
    EXPECT_TRUE(request.endsWith('\n'));
    // The newline is what ends a request, so the one at the end must be the only one.
    EXPECT_EQ(request.count('\n'), 1);
}

TEST(VaultCommand, ListAgainstTheServer)
{
    FakeUser user;
    FakeVault vault;
    // The expected A, C, b is code point order, capitals before small letters; ignoring case would
    // give A, b, C. The card is left out although its flag is true, and "Oculto" because its flag
    // is false.
    vault.items = {
        element(VaultItem::Kind::login, QStringLiteral("b"), true),
        element(VaultItem::Kind::login, QStringLiteral("A"), true),
        element(VaultItem::Kind::credential, QStringLiteral("C"), true),
        element(VaultItem::Kind::card, QStringLiteral("Tarjeta"), true),
        element(VaultItem::Kind::login, QStringLiteral("Oculto"), false),
    };
    VaultAgentServer server(socketPath(), user.approver(), vault.unlock());
    server.start();
    ASSERT_TRUE(server.listening());

    ProcessRun r = boveda(words({"lista"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("A\nC\nb\n"));
    EXPECT_TRUE(r.err.isEmpty());

    // The running server sees the new contents on the next request. An empty list is still a
    // success, so its message goes to standard output with status 0.
    vault.items = {element(VaultItem::Kind::login, QStringLiteral("Oculto"), false)};
    r = boveda(words({"list"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("No hay elementos marcados para agentes.\n"));

    user.mode = FakeUser::Mode::refuse;
    r = boveda(words({"lista"}));
    // A refusal gives status 1, distinct from 2 for words that do not parse and 3 for no answer.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, QByteArray("El usuario rechazó la petición. No la repitas sin que te lo pida.\n"));
}

TEST(VaultCommand, RunAgainstTheServer)
{
    const QString secret = QStringLiteral("s3cr3t-del-comando");
    FakeUser user;
    FakeVault vault;
    // Two secret fields of different length, 18 characters in A and 20 in B, so a length alone
    // tells which one was delivered.
    VaultItem db = element(VaultItem::Kind::login, QStringLiteral("demo-db"), true, secret, QStringLiteral("A"));
    db.fields.append(
        VaultField{QUuid::createUuid(), QStringLiteral("B"), QStringLiteral("otra-clave-mas-larga"), true});
    vault.items = {db};
    VaultAgentServer server(socketPath(), user.approver(), vault.unlock());
    server.start();
    ASSERT_TRUE(server.listening());

    // One script checks four things at once: masking on standard output, masking on error output,
    // the folder the program runs in, and its exit status 7 coming through as the command's own.
    ProcessRun r =
        boveda(words({"usar", "demo-db", "--env", "DEMO_TOKEN", "--", "sh", "-c",
                      "printf 'tok=%s\\n' \"$DEMO_TOKEN\"; pwd; printf '%s\\n' \"$DEMO_TOKEN\" >&2; exit 7"}));
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("tok=") + kMask + u'\n' + Sandbox::current().root() + u'\n');
    EXPECT_EQ(QString::fromUtf8(r.err), kMask + u'\n');
    EXPECT_FALSE(r.out.contains(secret.toUtf8()));
    EXPECT_FALSE(r.err.contains(secret.toUtf8()));

    // The last field option counts; the secret on standard input.
    r = boveda(words({"usar", "demo-db", "--stdin", "--field", "A", "--campo", "B", "--", "sh", "-c",
                      "read -r v; printf 'len=%s\\n' \"${#v}\""}));
    EXPECT_EQ(r.exitCode, 0);
    // Printing the length avoids the mask, which would hide whichever value arrived. 20 is field
    // B, so --campo B overrode --field A.
    EXPECT_EQ(r.out, QByteArray("len=20\n"));

    // The application's rule messages for requests the grammar lets through.
    const std::initializer_list<const char*> refusedWords[] = {
        {"usar", "demo-db", "--", "true"},
        {"usar", "demo-db", "--stdin", "--env", "A", "--", "true"},
    };
    for (const auto& w : refusedWords) {
        r = boveda(words(w));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err, QByteArray("Indica --env VARIABLE o --stdin (solo una de las dos).\n"));
    }
    r = boveda(words({"usar", "demo-db", "--stdin", "--", "no-existe-este-programa"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QByteArray("No se encontró el programa.\n"));
}
