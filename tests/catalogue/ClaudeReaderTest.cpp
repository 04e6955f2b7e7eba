// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>

#include <QDir>
#include <QFileInfo>

#include "ReaderTestSupport.h"
#include "catalogue/Scanner.h"

namespace {

// The content is pasted as JSON, so plain text needs its own quotes. The extra text starts with a
// comma and lands at the top level of the record, beside type, where isMeta, origin and cwd are
// looked for.
std::string user(const std::string& content, const std::string& extra = {})
{
    return R"({"type":"user","timestamp":"2025-03-01T10:00:00Z","message":{"role":"user","content":)" + content + "}"
           + extra + "}";
}

// Same layout as user(), stamped five seconds later. The parts are normally a JSON list, but any
// JSON value can be passed, as the case with a bare string does.
std::string assistant(const std::string& parts, const std::string& extra = {})
{
    return R"({"type":"assistant","timestamp":"2025-03-01T10:00:05Z","message":{"role":"assistant","content":)" + parts
           + "}" + extra + "}";
}

// The folder name "-p" is also what the tests hand to scanClaude() as the project, so both must
// change together.
QString projectFile(const QString& name)
{
    return Sandbox::current().home() + QStringLiteral("/.claude/projects/-p/") + name;
}

} // namespace

// Checks which user lines count as typed. A tool result anywhere in the list drops the line, and
// so does a non-object in it. Text whose first visible character is "<" is taken for markup unless
// origin.kind is "human"; any other kind drops the line, while an origin without kind changes
// nothing. The skill prefix is matched within one piece of text, so the same words split over two
// pieces count as a prompt.
TEST(ClaudeReaderTest, TypedTextCountsAndShows)
{
    // Makes an assistant line long enough to take a different path in the scan: with a tool result
    // quoted in it the line is not counted, while the transcript still shows all 5000 characters.
    const std::string longText(5000, 'q');
    const LogCase cases[] = {
        {"text with a tool result",
         {user(R"([{"type":"text","text":"hola"},{"type":"tool_result","content":"x"}])")},
         0,
         0,
         {},
         {}},
        {"tool markup", {user(R"("<command-name>/clear</command-name>")")}, 0, 0, {}, {}},
        {"tool markup typed by a human",
         {user(R"("<b>negrita</b>")", R"(,"origin":{"kind":"human"})")},
         1,
         0,
         qsl({"<b>negrita</b>"}),
         qsl({"user:<b>negrita</b>"})},
        {"origin of another kind", {user(R"("hola")", R"(,"origin":{"kind":"task-notification"})")}, 0, 0, {}, {}},
        {"origin without kind",
         {user(R"("hola")", R"(,"origin":{"source":"x"})")},
         1,
         0,
         qsl({"hola"}),
         qsl({"user:hola"})},
        {"image", {user(R"([{"type":"image","source":{}}])")}, 1, 0, qsl({"[imagen]"}), qsl({"user:[imagen]"})},
        {"text and image",
         {user(R"([{"type":"text","text":"mira"},{"type":"image"},{"type":"other"}])")},
         1,
         0,
         qsl({"mira\n[imagen]"}),
         qsl({"user:mira\n[imagen]"})},
        {"list with a non-object", {user(R"([{"type":"text","text":"mira"},"suelto"])")}, 0, 0, {}, {}},
        {"blanks", {user(R"("  \n\t ")")}, 0, 0, {}, {}},
        {"blanks beyond ASCII", {user(R"("\u00a0\u2003 ")")}, 0, 0, {}, {}},
        {"markup after blanks beyond ASCII", {user(R"("\u00a0 \u3000<x>")")}, 0, 0, {}, {}},
        {"text after blanks beyond ASCII", {user(R"("\u2003hola")")}, 1, 0, qsl({"hola"}), qsl({"user:hola"})},
        {"markup after a blank piece",
         {user(R"([{"type":"text","text":" \n"},{"type":"text","text":"<x>"}])")},
         0,
         0,
         {},
         {}},
        {"image after a blank piece",
         {user(R"([{"type":"text","text":"\u00a0"},{"type":"image"}])")},
         1,
         0,
         qsl({"[imagen]"}),
         qsl({"user:[imagen]"})},
        {"not text", {user("42"), user(R"([{"type":"text"}])")}, 0, 0, {}, {}},
        {"skill text after blanks", {user(R"(" \tBase directory for this skill: /x")")}, 0, 0, {}, {}},
        {"skill words across pieces",
         {user(R"([{"type":"text","text":"Base directory for this"},{"type":"text","text":" skill"}])")},
         1,
         0,
         qsl({"Base directory for this\n skill"}),
         qsl({"user:Base directory for this\n skill"})},
        {"trimmed", {user(R"(" palabra \n")")}, 1, 0, qsl({"palabra"}), qsl({"user:palabra"})},
        {"meta", {user(R"("hola")", R"(,"isMeta":true)")}, 0, 0, {}, {}},
        {"skill text", {user(R"("Base directory for this skill: /x")")}, 0, 0, {}, {}},
        {"side chain",
         {user(R"("hola")", R"(,"isSidechain":true)"),
          assistant(R"([{"type":"text","text":"a"}])", R"(,"isSidechain":true)")},
         0,
         0,
         {},
         {}},
        {"assistant tool call only",
         {assistant(R"([{"type":"tool_use","name":"Bash","input":{"command":"ls -la","description":"Lista"}}])")},
         0,
         1,
         {},
         qsl({"tool:Bash  Lista"})},
        {"assistant empty text", {assistant(R"([{"type":"text","text":"  "}])")}, 0, 1, {}, {}},
        {"assistant text kept untrimmed",
         {assistant(R"([{"type":"text","text":" hola \n"},{"type":"thinking"}])")},
         0,
         1,
         {},
         qsl({"assistant: hola \n"})},
        {"assistant text content", {assistant(R"("texto")")}, 0, 1, {}, {}},
        {"tool call details",
         {assistant(R"([{"type":"tool_use","name":"Bash","input":{"command":3,"file_path":"/x"}},)"
                    R"({"type":"tool_use","input":{"pattern":"*.cpp"}},)"
                    R"({"type":"tool_use","name":"Read","input":"plain"},)"
                    R"({"type":"tool_use","name":"Web","input":{"url":"https://a","query":"q"}}])")},
         0,
         1,
         {},
         qsl({"tool:Bash  ", "tool:herramienta  *.cpp", "tool:Read  ", "tool:Web  https://a"})},
        {"long assistant line quoting a tool result",
         {assistant(R"([{"type":"text","text":")" + longText + R"("},{"type":"tool_result","content":"x"}])")},
         0,
         0,
         {},
         QStringList{QStringLiteral("assistant:") + QString(5000, u'q')}},
        {"record types that are not messages",
         {R"({"type":"api-request-blob","message":{"role":"user","content":[{"type":"text","text":"ctx"}]}})",
          R"({"type":"queue-operation","operation":"enqueue","content":"hola"})",
          R"({"type":"attachment","attachment":{"type":"text"}})", R"({"type":"last-prompt","lastPrompt":"hola"})",
          R"({"type":"cost-state","costUSD":0})", R"({"type":"summary","summary":"x"})"},
         0,
         0,
         {},
         {}},
        {"records told by their first type",
         {R"({ "type" : "user" ,"timestamp":"2025-03-01T10:00:00Z", "message":{"content":"con blancos"}})",
          R"({"type":"attachment","type":"user","message":{"content":"segundo tipo"}})",
          R"({"typ\u0065":"user","message":{"content":"escapado"}})",
          R"({"attachment":{"type":"user","content":"}\"{"},"type":"attachment","message":{"content":"x"}})",
          R"({"message":{"content":"antes del tipo"},"type":"user"})",
          R"({"type":"user","message":{"content":"cortado")",
          R"({"type":"user","isSidechain":false,"isSidechain":true,"message":{"content":"primer valor"}})"},
         4,
         0,
         qsl({"con blancos", "escapado", "antes del tipo", "primer valor"}),
         qsl({"user:con blancos", "user:escapado", "user:antes del tipo", "user:primer valor"})},
        {"broken lines",
         {"not json", "[1,2]", R"({"type":3})", R"({"message":{}})", user(R"("ok")")},
         1,
         0,
         qsl({"ok"}),
         qsl({"user:ok"})},
    };
    // Fixes the project name so that the helpers need to supply only the path and the depth.
    const auto scan = [](const QString& path, Scanner::Depth depth) {
        return Scanner::scanClaude(path, QStringLiteral("-p"), depth);
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file, so nothing from the case before can leak into the
        // counts.
        const QString path = writeLines(projectFile(QStringLiteral("s.jsonl")), c.lines);
        // Called without a depth, which is the full read that the listing read is compared with
        // below.
        expectScan(Scanner::scanClaude(path, QStringLiteral("-p")), c.users, c.assistants, c.prompts);
        EXPECT_EQ(transcriptOf(Source::claude, path), c.transcript);
        expectListingAgrees(path, scan);
        expectCountedAfterPrompts(c, user(R"("primero")"), projectFile(QStringLiteral("after.jsonl")), scan);
    }
}

// A read for one listing line leaves the answers after the first unparsed
// once the folder is known: what it gives is the full read's record (as
// expectListingAgrees() compares them) wherever the folder and the first
// countable answer come.
TEST(ClaudeReaderTest, ListingLineSkipsLaterAnswers)
{
    const std::string text = R"([{"type":"text","text":"ok"}])";
    // A long answer placed after the folder is known. It carries a different cwd, "/b", which must
    // not replace "/a".
    const std::string longText = R"([{"type":"text","text":")" + std::string(6000, 'r') + R"("}])";
    // Starts with a comma because it is passed as the extra text of user() or assistant().
    const std::string folder = R"(,"cwd":"/a","gitBranch":"main")";
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        // The folder expected from the listing read. An empty string means that this case does not
        // check it.
        const char* cwd;
    };
    // The first non-empty folder wins, so in the second case two answers without one must not end
    // the search before "/z" on the third. An empty cwd does not count as known. Broken and side
    // answers must not be taken for the first countable one, or the listing would stop looking too
    // early. A tool output adds no message but still gives its folder, hence "/t". The lines with
    // message or content given twice check that both depths settle on the same value.
    const std::vector<Case> cases = {
        {"folder first, then many answers",
         {user(R"("uno")", folder), assistant(text), assistant(longText, R"(,"cwd":"/b")"),
          R"({"type":"assistant","message":)", assistant(text, R"(,"isSidechain":true)"), user(R"("dos")"),
          R"({"type":"ai-title","aiTitle":"Título"})", assistant(text), user(R"("tres")")},
         "/a"},
        {"the folder only on a later answer",
         {assistant(text), assistant(text), assistant(text, R"(,"cwd":"/z")"), assistant(text, R"(,"cwd":"/y")"),
          user(R"("uno")")},
         "/z"},
        {"an empty folder first",
         {assistant(text, R"(,"cwd":"")"), assistant(text, R"(,"cwd":"/c")"), assistant(text)},
         "/c"},
        {"broken and side answers before the first counted one",
         {user(R"("uno")", folder), R"({"type":"assistant","message":{)", assistant(text, R"(,"isSidechain":true)"),
          assistant(text, R"(,"cwd":"/no")"), assistant(text)},
         "/a"},
        {"only broken and side answers", {R"({"type":"assistant"})", assistant(text, R"(,"isSidechain":true)")}, ""},
        {"tool outputs before and after the folder",
         {user(R"([{"type":"tool_result","content":"x"}])", R"(,"cwd":"/t")"),
          user(R"([{"type":"tool_result","content":"y"}])", R"(,"cwd":"/u")"), user(R"("uno")"),
          user(R"([ {"type":"tool_result"}])"), user(R"([{"type":"text","text":"hola"},{"type":"tool_result"}])"),
          user(R"([{"type":"tool_result"},{"type":"text","text":"escapado"}])"),
          user(R"([{"type":"tool_result"},{"type":"text","text":"escapado"}])"),
          user(R"([{"type":"tool_result"},"texto"])"), R"({"type":"user","message":{"content":[{"type":"tool_result"})",
          R"({"type":"user","message":{"content":"primer mensaje"},"message":{"content":[{"type":"tool_result"}]}})",
          R"({"type":"user","message":{"content":[{"type":"tool_result"}]},"message":{"content":"segundo"}})",
          R"({"message":{"content":"antes"},"type":"user","message":{"content":[{"type":"tool_result"}]}})",
          R"({"type":"user","message":{"content":[{"type":"text","text":"a"}],"content":[{"type":"tool_result"}]}})",
          R"({"type":"user","message":{"content":[{"type":"tool_result","type":"text","text":"b"}]}})"},
         "/t"},
    };
    const auto scan = [](const QString& path, Scanner::Depth depth) {
        return Scanner::scanClaude(path, QStringLiteral("-p"), depth);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeLines(projectFile(QStringLiteral("line.jsonl")), c.lines);
        expectListingAgrees(path, scan);
        const auto line = scan(path, Scanner::Depth::line);
        // Tests the first character, which is the terminator for an empty string.
        if (*c.cwd) {
            // Falls back to an empty string when the scan gives no session, so the check fails
            // with a readable difference instead of reading an empty optional.
            EXPECT_EQ(line ? line->cwd : QString(), QString::fromUtf8(c.cwd));
        }
    }
}

TEST(ClaudeReaderTest, FolderBranchTitlesAndSpan)
{
    // Each line tries to spoil one rule. The side chain comes first, with its own folder, branch
    // and an earlier time, and none of them may be used. The tool result adds no user message but
    // has the earliest valid time. The attachment is dated 2030 and must not stretch the span.
    const QString path = writeLines(
        projectFile(QStringLiteral("abc.jsonl")),
        {
            R"({"type":"user","isSidechain":true,"cwd":"/side","gitBranch":"side","timestamp":"2025-01-01T00:00:00Z","message":{"content":"x"}})",
            R"({"type":"user","cwd":"/a","gitBranch":"main","timestamp":"2025-03-01T10:00:00Z","message":{"content":"uno"}})",
            R"({"type":"ai-title","aiTitle":"Primero"})",
            R"({"type":"user","cwd":"/b","gitBranch":"","timestamp":"2025-03-01T09:00:00Z","message":{"content":[{"type":"tool_result"}]}})",
            R"({"type":"assistant","cwd":"/c","timestamp":"2025-03-01T11:00:00.500Z","message":{"content":[]}})",
            R"({"type":"custom-title","customTitle":"Mío"})",
            R"({"type":"ai-title","aiTitle":"Segundo"})",
            R"({"type":"attachment","timestamp":"2030-01-01T00:00:00Z"})",
        });
    auto info = Scanner::scanClaude(path, QStringLiteral("-p"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, QStringLiteral("abc"));
    EXPECT_EQ(info->source, Source::claude);
    EXPECT_EQ(info->projectDir, QStringLiteral("-p"));
    // The first folder stays, although later lines say "/b" and "/c".
    EXPECT_EQ(info->cwd, QStringLiteral("/a"));
    // The branch follows the latest non-empty value: the empty one on the tool result does not
    // erase "main". The rewrite further down shows "dev" replacing "main".
    EXPECT_EQ(info->gitBranch, QStringLiteral("main"));
    // The last generated title replaces the earlier one, and the custom title is kept apart from
    // it, so neither overwrites the other.
    EXPECT_EQ(info->aiTitle, QStringLiteral("Segundo"));
    EXPECT_EQ(info->customTitle, QStringLiteral("Mío"));
    // The start is the earliest time, not the first one read: the line at 09:00 comes after the
    // line at 10:00.
    EXPECT_EQ(info->start, parseDate(QStringView(u"2025-03-01T09:00:00Z")));
    EXPECT_EQ(info->end, parseDate(QStringView(u"2025-03-01T11:00:00.500Z")));
    // Only "uno" counts. The side chain and the tool result are user records too, but neither is a
    // typed message.
    EXPECT_EQ(info->userCount, 1);
    // The answer has an empty content list and counts all the same.
    EXPECT_EQ(info->assistantCount, 1);
    EXPECT_EQ(info->size, QFileInfo(path).size());
    // A direct scan knows nothing of where the file was found, so these keep their defaults;
    // ReadAllKeepsTheOrderOfTheReferences checks that read() takes them from the reference.
    EXPECT_TRUE(info->relPath.isEmpty());
    EXPECT_TRUE(info->inOrigin);
    EXPECT_FALSE(info->archived);

    writeLines(path, {R"({"type":"user","gitBranch":"main","message":{"content":"a"}})",
                      R"({"type":"user","gitBranch":"dev","message":{"content":"b"}})"});
    EXPECT_EQ(Scanner::scanClaude(path, QStringLiteral("-p"))->gitBranch, QStringLiteral("dev"));

    // A generated title is enough to make a session, with both counts at zero. The same file with
    // just a custom title, written further down, gives none.
    writeLines(path, {R"({"type":"ai-title","aiTitle":"Solo título"})"});
    info = Scanner::scanClaude(path, QStringLiteral("-p"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->userCount + info->assistantCount, 0);
    EXPECT_EQ(info->aiTitle, QStringLiteral("Solo título"));

    writeLines(path, {R"({"type":"custom-title","customTitle":"Solo mío"})"});
    EXPECT_FALSE(Scanner::scanClaude(path, QStringLiteral("-p")));
    EXPECT_FALSE(Scanner::scanClaude(projectFile(QStringLiteral("missing.jsonl")), QStringLiteral("-p")));
}

TEST(ClaudeReaderTest, LongMessagesKeepTheirLimits)
{
    // 700 characters pass the limits of the scan, which are 600 for a prompt, 500 for the first
    // prompt and 80 for the title shown, but stay below the transcript's own limit, so there the
    // text comes back whole.
    const std::string seven(700, 'm');
    // Goes past the transcript limit: of 25000 characters the first 20000 stay, followed by a
    // marker on a line of its own.
    const std::string huge(25000, 'h');
    const QString path =
        writeLines(projectFile(QStringLiteral("long.jsonl")), {user('"' + seven + '"'), user('"' + huge + '"')});
    const auto info = Scanner::scanClaude(path, QStringLiteral("-p"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->prompts.value(0), QString(600, u'm'));
    EXPECT_EQ(info->firstPrompt, QString(500, u'm'));
    EXPECT_EQ(info->displayTitle(), QString(80, u'm'));
    const auto entries = Scanner::transcript(*info, path);
    // Stops the test here on a wrong size, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].text, QString(700, u'm'));
    EXPECT_EQ(entries[1].text, QString(20000, u'h') + QStringLiteral("\n…(recortado)"));
    EXPECT_EQ(entries[0].time, parseDate(QStringView(u"2025-03-01T10:00:00Z")));
}

TEST(ClaudeReaderTest, LongLinesArePreFilteredByBytes)
{
    // A tool result of 300 KB is dropped unparsed; a long typed message is
    // counted; a long line of another record type is ignored.
    const std::string big(300000, 'x');
    // The tool result and the typed message have the same length and the same type, so length
    // alone cannot decide what is dropped. The long answer has no tool result in it and must still
    // be counted, unlike the quoting one in TypedTextCountsAndShows.
    const QString path = writeLines(projectFile(QStringLiteral("big.jsonl")),
                                    {
                                        user(R"([{"type":"tool_result","content":")" + big + R"("}])"),
                                        user('"' + big + '"'),
                                        R"({"type":"progress","data":")" + big + R"("})",
                                        assistant(R"([{"type":"text","text":")" + big + R"("}])"),
                                    });
    const auto info = Scanner::scanClaude(path, QStringLiteral("-p"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->userCount, 1);
    EXPECT_EQ(info->assistantCount, 1);
    // The message is counted whole but stored cut, so a listing does not carry 300 KB of text.
    EXPECT_EQ(info->prompts.value(0).size(), 600);
}

TEST(ClaudeReaderTest, FileNamesThatCannotNameASessionAreSkipped)
{
    // Without the extension these leave an empty name, "." and "..". The line inside is a valid
    // prompt, so the name is the sole reason for the refusal.
    for (const char* name : {".jsonl", "..jsonl", "...jsonl"}) {
        const QString path = writeLines(projectFile(QString::fromLatin1(name)), {user(R"("hola")")});
        EXPECT_FALSE(Scanner::scanClaude(path, QStringLiteral("-p"))) << name;
    }
    // Only the last extension is taken off, so a dot inside the name stays in the id.
    const QString ok = writeLines(projectFile(QStringLiteral("a.b.jsonl")), {user(R"("hola")")});
    EXPECT_EQ(Scanner::scanClaude(ok, QStringLiteral("-p"))->id, QStringLiteral("a.b"));
}

TEST(ClaudeReaderTest, RealToolTranscripts)
{
    // Written by the real tool (tests/tools/make-fixtures.sh), found by
    // their first prompt: the file names change with every regeneration.
    struct Expect
    {
        const char* first;
        int users;
        // Counts assistant records, tool calls included: in the second fixture one call and two
        // answers make 3, though the transcript shows just two answers.
        int assistants;
        // An empty string stands for a session that was never renamed.
        const char* customTitle;
        QStringList prompts;
        QStringList transcript;
    };
    const QString answer = QStringLiteral("assistant:Respuesta de prueba del modelo.");
    const Expect expected[] = {
        {"Hola, ¿qué hace este proyecto?", 1, 1, "", qsl({"Hola, ¿qué hace este proyecto?"}),
         QStringList{QStringLiteral("user:Hola, ¿qué hace este proyecto?"), answer}},
        {"Lista los ficheros [[tool:ls]]", 2, 3, "", qsl({"Lista los ficheros [[tool:ls]]", "Gracias, ahora resume"}),
         QStringList{QStringLiteral("user:Lista los ficheros [[tool:ls]]"),
                     QStringLiteral("tool:Bash  Ejecuta la orden"), answer,
                     QStringLiteral("user:Gracias, ahora resume"), answer}},
        // Interactive: typed messages carry origin "human", so one that
        // starts with "<" counts; the rename leaves a meta reminder that
        // does not.
        {"Explícame el módulo de facturación", 3, 4, "Facturación",
         qsl({"Explícame el módulo de facturación", "Y ahora los tests [[tool:ls]]", "<div> no se ve en la factura"}),
         QStringList{QStringLiteral("user:Explícame el módulo de facturación"), answer,
                     QStringLiteral("user:Y ahora los tests [[tool:ls]]"),
                     QStringLiteral("tool:Bash  Ejecuta la orden"), answer,
                     QStringLiteral("user:<div> no se ve en la factura"), answer}},
    };
    const QDir dir(QStringLiteral(QV_TEST_DATA "/catalogue/real/claude"));
    const QStringList files = dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files);
    // A fixture added or removed without touching the table fails here, before the search by first
    // prompt can pass over it.
    ASSERT_EQ(files.size(), qsizetype(std::size(expected)));
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.first);
        const auto found = fixtureByFirstPrompt(dir, QString::fromUtf8(e.first), [](const QString& path) {
            return Scanner::scanClaude(path, QStringLiteral("-tmp-quorvantel-fixtures-home-proyecto"));
        });
        // The result is dereferenced on the next line, so the test has to stop here if no file has
        // that prompt.
        ASSERT_TRUE(found);
        const auto& [path, scanned] = *found;
        const std::optional<SessionInfo> info = scanned;
        // The file name is not known in advance, so the id is checked against whichever file was
        // found.
        EXPECT_EQ(info->id + QStringLiteral(".jsonl"), QFileInfo(path).fileName());
        EXPECT_EQ(info->cwd, QStringLiteral("/tmp/quorvantel-fixtures/home/proyecto"));
        EXPECT_EQ(info->gitBranch, QStringLiteral("main"));
        EXPECT_EQ(info->customTitle, QString::fromUtf8(e.customTitle));
        EXPECT_EQ(info->userCount, e.users);
        EXPECT_EQ(info->assistantCount, e.assistants);
        EXPECT_EQ(info->prompts, e.prompts);
        // Both ends are optional, and the comparison below reads their values.
        ASSERT_TRUE(info->start && info->end);
        EXPECT_LE(*info->start, *info->end);
        EXPECT_EQ(describe(Scanner::transcript(*info, path)), e.transcript);
    }
}

TEST(ClaudeReaderTest, ReadAllKeepsTheOrderOfTheReferences)
{
    QList<FileRef> refs;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("s%1.jsonl").arg(i);
        // Even references are marked as still in the origin and odd ones are not, so a result that
        // lands in the wrong slot by one shows in this flag as well.
        FileRef ref{Source::claude, projectFile(name), QStringLiteral("-p/") + name, QStringLiteral("-p"), i % 2 == 0};
        // Every fifth file, starting with 4, is never written: 32 of the 40 references can be read
        // and 8 cannot.
        if (i % 5 != 4)
            writeLines(ref.path, {user('"' + std::to_string(i) + '"')});
        refs.append(ref);
    }
    // Atomic so that the count stays right if the callback runs on several threads at once.
    std::atomic<int> started{0};
    const auto results = Scanner::readAll(refs, 4, [&](qsizetype) { ++started; });
    // The callback also runs for the 8 files that do not exist, so the count is 40 and not 32.
    EXPECT_EQ(started.load(), 40);
    ASSERT_EQ(results.size(), 40);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        // A file that cannot be read leaves an empty result in its own place; dropping it would
        // shift all later ones.
        ASSERT_EQ(results[i].has_value(), i % 5 != 4);
        if (!results[i])
            continue;
        // The prompt of each file is its own number, which ties the result to its reference
        // whatever order the reads finish in.
        EXPECT_EQ(results[i]->firstPrompt, QString::number(i));
        EXPECT_EQ(results[i]->relPath, refs[i].relPath);
        EXPECT_EQ(results[i]->inOrigin, refs[i].inOrigin);
        // Reading in bulk must give the same record as reading that reference alone, in all that
        // the comparison covers.
        EXPECT_EQ(*results[i], *Scanner::read(refs[i]));
    }
}
