// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "ModelStandIn.h"
#include "RealTools.h"
#include "Sandbox.h"

namespace {

// The printed lines, sorted (the listing has no defined order), one text.
std::string listLines(const QStringList& extraEnv = {})
{
    const ProcessRun r = runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--list")}, extraEnv);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList lines = QString::fromUtf8(r.out).split(u'\n');
    // "a\nb\n" splits into "a", "b" and an empty string, which is taken off here. It has to go
    // before the sort, which would move it to the front. Empty output splits into one empty
    // string, so the result is then an empty text.
    EXPECT_EQ(lines.takeLast(), QString()); // every line ends with a line feed
    lines.sort();
    return lines.join(u'\n').toStdString();
}

} // namespace

TEST(ListTest, HomeWrittenByTheRealTools)
{
    const QString claude = RealTools::dir() + QStringLiteral("/claude");
    const QString codex = RealTools::dir() + QStringLiteral("/codex");
    if (!QFile::exists(claude) || !QFile::exists(codex))
        GTEST_SKIP() << "the AI command-line tools are not installed in " << RealTools::dir().toStdString();
    ModelStandIn api;
    // The port goes into the Codex configuration and into the environment of both tools, so it has
    // to be a real one before either of them starts.
    ASSERT_GT(api.port(), 0);

    const QString home = Sandbox::current().home();
    // The project lies under the home folder, which is why the listing shows it as ~/dev/app. It
    // must exist before the tools run, since it is their working directory.
    const QString project = home + QStringLiteral("/dev/app");
    ASSERT_TRUE(QDir().mkpath(project));
    RealTools::writeCodexConfig(home + QStringLiteral("/.codex"), api.port());
    const QStringList env = RealTools::environment(api.port());
    ProcessRun r = runProcess(
        claude, {QStringLiteral("-p"), QStringLiteral("Revisa el analizador\ny los tests, por favor, con calma")}, env,
        120000, project);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    r = runProcess(codex,
                   {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"), QStringLiteral("Hola codex")}, env,
                   120000, project);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // An imported ChatGPT conversation lies only in the archive.
    writeFile(
        Sandbox::current().support() + QStringLiteral("/archivo/chatgpt/c1.json"),
        R"({"conversation_id":"c1","title":"Receta de pan","mapping":{"u":{"message":{"author":{"role":"user"},"content":{"content_type":"text","parts":["¿Cómo hago pan?"]}}}},"current_node":"u"})");

    // Written in sorted order, as listLines returns it. The Claude prompt shows both cuts: its
    // line break becomes a space, the title stops after 45 characters (ending in the space after
    // "favor,") and the prompt after 40 (ending in "por fa").
    const QStringList expected = {
        QStringLiteral("[ChatGPT] Receta de pan | 1 msj | ChatGPT | origen:false | ¿Cómo hago pan?"),
        QStringLiteral("[Claude] Revisa el analizador y los tests, por favor,  | 1 msj | ~/dev/app | origen:true | "
                       "Revisa el analizador y los tests, por fa"),
        QStringLiteral("[Codex] Hola codex | 1 msj | ~/dev/app | origen:true | Hola codex"),
    };
    EXPECT_EQ(listLines(), expected.join(u'\n').toStdString());

    // The pass copied the tools' files into the archive; once the tools
    // prune them, the archive copies are listed.
    QDir(home + QStringLiteral("/.claude/projects")).removeRecursively();
    QDir(home + QStringLiteral("/.codex/sessions")).removeRecursively();
    // Only the Claude and Codex lines, at 1 and 2, change. The ChatGPT line says origen:false from
    // the start, because that conversation never had a tool's file behind it.
    QStringList archived = expected;
    archived[1].replace(QStringLiteral("origen:true"), QStringLiteral("origen:false"));
    archived[2].replace(QStringLiteral("origen:true"), QStringLiteral("origen:false"));
    EXPECT_EQ(listLines(), archived.join(u'\n').toStdString());
}

TEST(ListTest, TitlesAndPromptsAreCutByCharacters)
{
    const QString home = Sandbox::current().home();
    // These logs carry no cwd, so the listed folder /srv/app comes from the name of this
    // directory.
    const QString dir = home + QStringLiteral("/.claude/projects/-srv-app/");
    const QString emoji = QStringLiteral("👩‍💻"); // one character of three code points
    // Fifty emoji go in and 45 whole ones are expected back. A cut at 45 code points would leave
    // only 15 of them. The custom title wins over the prompt, whose line breaks turn into spaces.
    writeFile(dir + QStringLiteral("a.jsonl"),
              (QStringLiteral(R"({"type":"custom-title","customTitle":")") + emoji.repeated(50)
               + QStringLiteral("\"}\n") + QStringLiteral(R"({"type":"user","message":{"content":"uno\ndos\ntres"}})")
               + u'\n')
                  .toUtf8());
    // With neither a title nor a prompt, the session is still listed: it is called "Sesión b"
    // after its file, with 0 messages and an empty last field.
    writeFile(dir + QStringLiteral("b.jsonl"), R"({"type":"assistant","message":{"content":[]}})");
    // The file name has nothing before its extension, so no line is expected for it even though
    // its message is good. The file that is not JSON gives no line either.
    writeFile(dir + QStringLiteral(".jsonl"), R"({"type":"user","message":{"content":"sin nombre"}})");
    writeFile(dir + QStringLiteral("c.jsonl"), "not json\n");
    // The pair \r\n counts as one break and gives one space, and so do the lone \r and the line
    // separator U+2028.
    writeFile(dir + QStringLiteral("d.jsonl"),
              R"({"type":"user","message":{"content":"cuatro\r\ncinco\rseis\u2028siete"}})");
    const QStringList expected = {
        QStringLiteral("[Claude] Sesión b | 0 msj | /srv/app | origen:true | "),
        QStringLiteral("[Claude] cuatro cinco seis siete | 1 msj | /srv/app | origen:true | cuatro cinco seis siete"),
        QStringLiteral("[Claude] ") + emoji.repeated(45)
            + QStringLiteral(" | 1 msj | /srv/app | origen:true | uno dos tres"),
    };
    EXPECT_EQ(listLines(), expected.join(u'\n').toStdString());
}

TEST(ListTest, EmptyHomePrintsNothing)
{
    EXPECT_EQ(listLines(), std::string());
    // A run that finds nothing to list still leaves the archive folder in place.
    EXPECT_TRUE(QDir(Sandbox::current().support() + QStringLiteral("/archivo")).exists());
}

TEST(ListTest, EveryFieldIsPrintedAsOneLineWithoutControlCharacters)
{
    // Hostile logs: a folder whose name holds a line break followed by a
    // forged session, and titles, prompts, an AI title and a Codex thread
    // name carrying escape sequences, a bell, a NUL, DEL and C1 controls.
    const QString home = Sandbox::current().home();
    const QString claude = home + QStringLiteral("/.claude/projects/-srv-app/");
    // The escapes stay as text in the raw string, so the JSON reader is what turns them into
    // control characters. The cwd tries to pass for a second line with fields of its own: its line
    // break must become a space and each "|" in it "\|", which keeps the real separators distinct.
    writeFile(
        claude + QStringLiteral("a.jsonl"),
        R"({"type":"user","cwd":"/srv/a\n[Claude] forged session | 99 msj | /etc | origen:true | x\u001b[2J","message":{"content":"hola\u001b]0;pwned\u0007 mundo\u0000!"}})"
        "\n");
    writeFile(claude + QStringLiteral("b.jsonl"),
              R"({"type":"ai-title","aiTitle":"ti\u001b[31mtulo\u007f\u009b1m\tIA"})"
              "\n"
              R"({"type":"user","cwd":"/srv/b\r\u000b\u000c\u0085\u2028\u2029c","message":{"content":"uno\r\ndos"}})"
              "\n");
    writeFile(claude + QStringLiteral("c.jsonl"),
              R"({"type":"custom-title","customTitle":"\u0001\u001f\u0080propio\u009f"})"
              "\n"
              R"({"type":"user","message":{"content":"p"}})"
              "\n");
    // The same id stands in the log's file name, in its session_meta line and in the session
    // index. That is what ties the thread name to this log.
    const QString id = QStringLiteral("01a28ac4-71f3-7a80-acc0-8b01bdf01c7d");
    writeFile(
        home + QStringLiteral("/.codex/sessions/2025/03/01/rollout-2025-03-01T10-00-00-") + id
            + QStringLiteral(".jsonl"),
        (R"({"timestamp":"2025-03-01T10:00:00Z","type":"session_meta","payload":{"id":")" + id.toUtf8()
         + R"(","cwd":"/srv/codex\u001bc"}})"
           "\n"
           R"({"timestamp":"2025-03-01T10:00:01Z","type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"hola codex"}]}})"
           "\n"));
    // The thread name from the index is the expected title, in place of the first prompt.
    writeFile(home + QStringLiteral("/.codex/session_index.jsonl"),
              R"({"id":")" + id.toUtf8()
                  + R"(","thread_name":"hilo\u001b[H\u0007\nfalso"})"
                    "\n");

    const QStringList expected = {
        QStringLiteral("[Claude] propio | 1 msj | /srv/app | origen:true | p"),
        QStringLiteral("[Claude] hola]0;pwned mundo! | 1 msj | /srv/a [Claude] forged session \\| 99 msj \\| /etc \\| "
                       "origen:true \\| x[2J"
                       " | origen:true | hola]0;pwned mundo!"),
        QStringLiteral("[Claude] ti[31mtulo1m IA | 1 msj | /srv/b      c | origen:true | uno dos"),
        QStringLiteral("[Codex] hilo[H falso | 1 msj | /srv/codexc | origen:true | hola codex"),
    };
    // The list above is not in sorted order, so it gets the same sort that listLines applies to
    // the printed lines.
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(listLines(), sorted.join(u'\n').toStdString());
}

TEST(ListTest, DirectionAndZeroWidthMarksAreWrittenOut)
{
    // A right-to-left override in a folder name and a title, zero-width
    // characters in a prompt: written out, so nothing reads reordered.
    const QString home = Sandbox::current().home();
    // Unlike the raw strings of the other tests, these literals are resolved by the compiler, so
    // the file holds the marks themselves in UTF-8 and not JSON escapes.
    writeFile(home + QStringLiteral("/.claude/projects/-srv-x/d.jsonl"),
              QString::fromUtf16(u"{\"type\":\"custom-title\",\"customTitle\":\"factura\u202Efdp.exe\"}\n"
                                 u"{\"type\":\"user\",\"cwd\":\"/srv/"
                                 u"proj\u202Etxt.exe\",\"message\":{\"content\":\"a\u200Bb\u2066c\uFEFFd\"}}\n")
                  .toUtf8());
    // The doubled backslashes make the expected marks plain text: a backslash, "u" and four
    // hexadecimal digits.
    EXPECT_EQ(
        listLines(),
        "[Claude] factura\\u202Efdp.exe | 1 msj | /srv/proj\\u202Etxt.exe | origen:true | a\\u200Bb\\u2066c\\uFEFFd");
}
