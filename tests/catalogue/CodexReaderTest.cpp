// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

#include "ReaderTestSupport.h"
#include "catalogue/Paths.h"
#include "catalogue/Scanner.h"

namespace {

const std::string kHeader =
    R"({"timestamp":"2025-03-01T09:59:59Z","type":"session_meta","payload":{"id":"hdr-1","timestamp":"2025-03-01T09:00:00Z","cwd":"/w/app","git":{"branch":"main"}}})";

std::string item(const std::string& payload, const char* time = "2025-03-01T10:00:00Z")
{
    return std::string(R"({"timestamp":")") + time + R"(","type":"response_item","payload":)" + payload + "}";
}

std::string userMsg(const std::string& parts)
{
    return item(R"({"type":"message","role":"user","content":)" + parts + "}");
}

std::string assistantMsg(const std::string& parts)
{
    return item(R"({"type":"message","role":"assistant","content":)" + parts + "}");
}

QString logFile(const QString& name)
{
    return Sandbox::current().home() + QStringLiteral("/.codex/sessions/2025/03/01/") + name;
}

} // namespace

TEST(CodexReaderTest, MessagesToolCallsAndWhatIsNotShown)
{
    const LogCase cases[] = {
        {"markup and agents text",
         {userMsg(R"([{"type":"input_text","text":"<environment_context>x</environment_context>"}])"),
          userMsg(R"([{"type":"input_text","text":"  # AGENTS.md instructions"}])")},
         0,
         0,
         {},
         {}},
        {"markup beside typed text",
         {userMsg(R"([{"type":"input_text","text":"<user_instructions>x"},{"type":"input_text","text":" hola \n"}])")},
         1,
         0,
         qsl({"hola"}),
         qsl({"user:hola"})},
        {"image",
         {userMsg(R"([{"type":"input_image","image_url":"data:"}])")},
         1,
         0,
         qsl({"[imagen]"}),
         qsl({"user:[imagen]"})},
        {"text without text",
         {userMsg(R"([{"type":"input_text"},{"type":"input_text","text":"b"}])")},
         1,
         0,
         qsl({"b"}),
         qsl({"user:b"})},
        {"developer and system roles",
         {item(R"({"type":"message","role":"developer","content":[{"type":"input_text","text":"reglas"}]})"),
          item(R"({"type":"message","role":"system","content":[{"type":"input_text","text":"x"}]})")},
         0,
         0,
         {},
         {}},
        {"markup and agents text after blanks beyond ASCII",
         {userMsg(R"([{"type":"input_text","text":"\u00a0<x>"},{"type":"input_text","text":"\u2003# AGENTS.md"},)"
                  R"({"type":"input_text","text":"\u3000"}])")},
         0,
         0,
         {},
         {}},
        {"text after blanks beyond ASCII",
         {userMsg(R"([{"type":"input_text","text":" "},{"type":"input_text","text":"\u00a0hola"}])")},
         1,
         0,
         qsl({"hola"}),
         qsl({"user:hola"})},
        {"answer of blanks beyond ASCII",
         {assistantMsg(R"([{"type":"output_text","text":"\u00a0\u2003"}])")},
         0,
         0,
         {},
         {}},
        {"answer after blanks beyond ASCII",
         {assistantMsg(R"([{"type":"output_text","text":"\u00a0"},{"type":"output_text","text":"\u2003s\u00ed"}])")},
         0,
         1,
         {},
         qsl({"assistant:\u00a0\n\u2003s\u00ed"})},
        {"short lines beside a message",
         {item(R"({"type":"function_call_output","call_id":"c","output":"\u0022message\u0022"})"),
          userMsg(R"([{"type":"input_text","text":"hola"}])"),
          item(R"({"type":"\u006dessage","role":"assistant","content":[{"type":"output_text","text":"escapado"}]})")},
         1,
         1,
         qsl({"hola"}),
         qsl({"user:hola", "assistant:escapado"})},
        {"blank answer",
         {assistantMsg(R"([{"type":"output_text","text":"  "},{"type":"output_text","text":"\n"}])")},
         0,
         0,
         {},
         {}},
        {"answer keeps its blanks",
         {assistantMsg(
             R"([{"type":"output_text","text":" a "},{"type":"refusal","text":"r"},{"type":"output_text","text":"b"}])")},
         0,
         1,
         {},
         qsl({"assistant: a \nb"})},
        {"header and tool calls only",
         {kHeader,
          item(
              R"({"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"ls\"]}","call_id":"c"})"),
          item(R"({"type":"function_call_output","call_id":"c","output":"LEEME.txt"})"),
          item(R"({"type":"custom_tool_call","name":"apply_patch","input":"*** Begin Patch","call_id":"d"})"),
          item(
              R"({"type":"function_call","name":"exec","arguments":"{\"cmd\":[\"git\",\"status\"],\"path\":\"/x\"}"})"),
          item(R"({"type":"function_call","name":"read","arguments":"{\"path\":3}"})"),
          item(R"({"type":"function_call","name":"web","arguments":"no json","input":"texto"})"),
          item(R"({"type":"function_call","name":"none","arguments":"{\"other\":1}","input":"ignored"})"),
          item(R"({"type":"local_shell_call","arguments":"[1]"})"),
          item(R"({"type":"reasoning","summary":[],"encrypted_content":"zzz"})")},
         0,
         0,
         {},
         qsl({"tool:shell  [\"bash\",\"-lc\",\"ls\"]", "tool:apply_patch  *** Begin Patch",
              "tool:exec  [\"git\",\"status\"]", "tool:read  3", "tool:web  texto", "tool:none  ",
              "tool:local_shell_call  "})},
        {"records told by their first type",
         {R"({"payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"antes"}]},)"
          R"("type":"response_item"})",
          R"({"type":"event_msg","type":"response_item","payload":{"type":"message","role":"user","content":[]}})",
          R"({"type":"response_item","payload":{"type":"reasoning","type":"message","role":"user","content":[]}})",
          R"({ "type" : "response_item" , "payload" : { "type" : "mess\u0061ge", "role":"user", )"
          R"("content":[{"type":"input_text","text":"escapado"}]}})",
          R"({"type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text",)"
          R"("text":"cortado"}]})"},
         2,
         0,
         qsl({"antes", "escapado"}),
         qsl({"user:antes", "user:escapado"})},
        {"records that are not conversation",
         {R"({"type":"event_msg","payload":{"type":"user_message","message":"hola"}})",
          R"({"type":"world_state","payload":{"cwd":"/x"}})", R"({"type":"token_usage_record","payload":{}})",
          R"({"type":"turn_context","payload":{"cwd":"/x"}})", R"({"type":"response_item","payload":"text"})",
          "garbage"},
         0,
         0,
         {},
         {}},
    };
    const auto scan = [](const QString& path, Scanner::Depth depth) { return Scanner::scanCodex(path, depth); };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeLines(logFile(QStringLiteral("rollout-x.jsonl")), c.lines);
        expectScan(Scanner::scanCodex(path), c.users, c.assistants, c.prompts);
        EXPECT_EQ(transcriptOf(Source::codex, path), c.transcript);
        expectListingAgrees(path, scan);
        expectCountedAfterPrompts(c, userMsg(R"([{"type":"input_text","text":"primero"}])"),
                                  logFile(QStringLiteral("rollout-after.jsonl")), scan);
    }
}

TEST(CodexReaderTest, IdFolderBranchAndSpan)
{
    const std::string hello = userMsg(R"([{"type":"input_text","text":"hola"}])");
    struct Case
    {
        const char* file;
        std::vector<std::string> lines;
        const char* id;
    };
    const Case cases[] = {
        {"rollout-2026-11-20T10-00-00-demo0000-0000-0000-0000-000000000001.jsonl",
         {hello},
         "demo0000-0000-0000-0000-000000000001"},
        {"rollout-2026-11-20T10-00-00-demo0000-0000-0000-0000-000000000001.jsonl", {kHeader, hello}, "hdr-1"},
        {"abc.jsonl", {hello}, "abc"},
    };
    for (const Case& c : cases) {
        const auto info = Scanner::scanCodex(writeLines(logFile(QString::fromLatin1(c.file)), c.lines));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->id, QLatin1String(c.id));
    }

    const QString path = writeLines(
        logFile(QStringLiteral("two-headers.jsonl")),
        {
            item(R"({"type":"message","role":"user","content":[{"type":"input_text","text":"antes"}]})",
                 "2025-03-01T08:00:00Z"),
            kHeader,
            R"({"type":"session_meta","payload":{"id":"hdr-2","cwd":"/other","git":{"branch":"dev"},"timestamp":"2020-01-01T00:00:00Z"}})",
            assistantMsg(R"([{"type":"output_text","text":"respuesta"}])"),
            item(R"({"type":"function_call","name":"shell","arguments":"{}"})", "2030-01-01T00:00:00Z"),
        });
    const auto info = Scanner::scanCodex(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, QStringLiteral("hdr-1"));
    EXPECT_EQ(info->cwd, QStringLiteral("/w/app"));
    EXPECT_EQ(info->gitBranch, QStringLiteral("main"));
    EXPECT_EQ(info->source, Source::codex);
    EXPECT_TRUE(info->projectDir.isEmpty());
    EXPECT_EQ(info->start, parseDate(QStringView(u"2025-03-01T08:00:00Z")));
    EXPECT_EQ(info->end, parseDate(QStringView(u"2025-03-01T10:00:00Z")));
    EXPECT_EQ(info->userCount, 1);
    EXPECT_EQ(info->assistantCount, 1);

    for (const char* bad : {".jsonl", "..jsonl"})
        EXPECT_FALSE(Scanner::scanCodex(writeLines(logFile(QString::fromLatin1(bad)), {hello}))) << bad;
}

TEST(CodexReaderTest, LongLinesStillCount)
{
    // Headers carry long instructions and people paste long messages; tool
    // outputs and reasoning records of hundreds of KB count for nothing.
    const std::string big(200000, 'z');
    const QString path = writeLines(
        logFile(QStringLiteral("long.jsonl")),
        {
            R"({"type":"session_meta","payload":{"id":"long-1","cwd":"/w","base_instructions":{"text":")" + big
                + R"("}}})",
            item(R"({"type":"reasoning","summary":[],"encrypted_content":")" + big + R"("})"),
            item(R"({"type":"function_call_output","call_id":"c","output":"{\"type\":\"message\"})" + big + R"("})"),
            userMsg(R"([{"type":"input_text","text":")" + big + R"("}])"),
            assistantMsg(R"([{"type":"output_text","text":")" + big + R"("}])"),
        });
    const auto info = Scanner::scanCodex(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, QStringLiteral("long-1"));
    EXPECT_EQ(info->cwd, QStringLiteral("/w"));
    EXPECT_EQ(info->userCount, 1);
    EXPECT_EQ(info->assistantCount, 1);
    EXPECT_EQ(info->prompts.value(0), QString(600, u'z'));
}

TEST(CodexReaderTest, ThreadTitlesFromBothIndexes)
{
    const QString archiveIndex = Paths::archive() + QStringLiteral("/codex/session_index.jsonl");
    const QString toolIndex = Paths::codexDir() + QStringLiteral("/session_index.jsonl");
    const QString log = writeLines(
        logFile(QStringLiteral("rollout-t.jsonl")),
        {R"({"type":"session_meta","payload":{"id":"t1"}})", assistantMsg(R"([{"type":"output_text","text":"ok"}])")});
    writeLines(archiveIndex, {R"({"id":"t1","thread_name":"A"})", R"({"id":"t2","thread_name":"Solo archivo"})"});
    writeLines(toolIndex, {R"({"id":"t1","thread_name":"B0"})", R"({"id":"t1","thread_name":"B"})",
                           R"({"id":"t1","thread_name":""})", R"({"id":"t3"})", "not json"});
    Scanner::loadCodexTitles();
    EXPECT_EQ(Scanner::codexTitles().value(QStringLiteral("t1")), QStringLiteral("B"));
    EXPECT_EQ(Scanner::codexTitles().value(QStringLiteral("t2")), QStringLiteral("Solo archivo"));
    EXPECT_FALSE(Scanner::codexTitles().contains(QStringLiteral("t3")));
    EXPECT_EQ(Scanner::scanCodex(log)->aiTitle, QStringLiteral("B"));

    QFile::remove(toolIndex);
    Scanner::loadCodexTitles();
    EXPECT_EQ(Scanner::scanCodex(log)->aiTitle, QStringLiteral("A"));

    // A title alone does not list a session.
    writeLines(log, {R"({"type":"session_meta","payload":{"id":"t1"}})"});
    EXPECT_FALSE(Scanner::scanCodex(log));

    QFile::remove(archiveIndex);
    Scanner::loadCodexTitles();
    EXPECT_TRUE(Scanner::codexTitles().isEmpty());
}

TEST(CodexReaderTest, RealToolLogs)
{
    // Written by the real tool (tests/tools/make-fixtures.sh), found by
    // their first prompt. Each log also holds a developer message and an
    // <environment_context> user message, which count for nothing.
    struct Expect
    {
        const char* first;
        int users;
        int assistants;
        QStringList transcript;
    };
    const Expect expected[] = {
        {"Hola codex, ¿qué hace este proyecto?", 1, 1,
         qsl({"user:Hola codex, ¿qué hace este proyecto?", "assistant:Respuesta de prueba del modelo."})},
        {"Lista los ficheros [[tool:ls]]", 2, 2,
         qsl({"user:Lista los ficheros [[tool:ls]]", "tool:shell  [\"bash\",\"-lc\",\"ls\"]",
              "assistant:Respuesta de prueba del modelo.", "user:Gracias, ahora resume",
              "assistant:Respuesta de prueba del modelo."})},
    };
    const QDir dir(QStringLiteral(QV_TEST_DATA "/catalogue/real/codex"));
    const QStringList files = dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files);
    ASSERT_EQ(files.size(), qsizetype(std::size(expected)));
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.first);
        const auto found = fixtureByFirstPrompt(dir, QString::fromUtf8(e.first),
                                                [](const QString& path) { return Scanner::scanCodex(path); });
        ASSERT_TRUE(found);
        const auto& [path, scanned] = *found;
        const std::optional<SessionInfo> info = scanned;
        EXPECT_TRUE(path.endsWith(info->id + QStringLiteral(".jsonl")));
        EXPECT_EQ(info->cwd, QStringLiteral("/tmp/quorvantel-fixtures/home/proyecto"));
        EXPECT_EQ(info->gitBranch, QStringLiteral("main"));
        EXPECT_EQ(info->userCount, e.users);
        EXPECT_EQ(info->assistantCount, e.assistants);
        ASSERT_TRUE(info->start && info->end);
        EXPECT_LE(*info->start, *info->end);
        EXPECT_EQ(describe(Scanner::transcript(*info, path)), e.transcript);
    }
}

// A read for one listing line leaves the answers after the first counted
// one unparsed: what it gives is the full read's record (as
// expectListingAgrees() compares them), whatever the roles' order.
TEST(CodexReaderTest, ListingLineSkipsLaterAnswers)
{
    const std::string answer = assistantMsg(R"([{"type":"output_text","text":"ok"}])");
    const std::string hello = userMsg(R"([{"type":"input_text","text":"hola"}])");
    const std::vector<std::vector<std::string>> files = {
        {kHeader, hello, answer, answer, hello, answer, hello},
        {answer, kHeader, answer, hello},
        {answer, R"({"type":"session_meta","payload":{"role":"assistant","id":"hdr-2","cwd":"/w/b"}})", answer, hello},
        {kHeader, assistantMsg(R"([{"type":"output_text","text":" "}])"), answer, answer, hello},
        {kHeader, answer,
         item(R"({"type":"message","role":"assistant","role":"user","content":[{"type":"input_text","text":"no"}]})"),
         item(R"({"type":"message","role":"user","role":"assistant","content":[{"type":"input_text","text":"sí"}]})"),
         item(R"({"type":"message","rol\u0065":"user","content":[{"type":"input_text","text":"escapado"}]})"),
         R"({"type":"response_item","payload":{"type":"message","role":"assistant")",
         R"({"type":"event_msg","payload":{"type":"message","role":"assistant"}})",
         R"({"payload":{"role":"assistant"},"type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"segundo"}]}})",
         R"({"type":"response_item","payload":{"role":"assistant"},"payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"tercero"}]}})",
         R"({"type":"session_meta","payload":{"role":"assistant","id":"otro","cwd":"/otro"}})", hello},
        // The payload's first role wherever it stands, told from a parse
        // wherever an escape or a broken line hides it.
        {kHeader, answer,
         item(
             R"({"role":"user","type":"message","role":"assistant","content":[{"type":"input_text","text":"antes"}]})"),
         item(
             R"({"content":[{"type":"input_text","text":"contenido","role":"assistant"}],"type":"message","role":"user"})"),
         item(R"({"type":"message","content":[{"type":"input_text","text":"sin rol"}]})"),
         item(
             R"({"type":"message","role":"us\u0065r","role":"assistant","content":[{"type":"input_text","text":"e"}]})"),
         item(
             R"({"rol\u0065":"user","role":"assistant","type":"message","content":[{"type":"input_text","text":"clave"}]})"),
         item(
             R"({"role":"assistant","t\u0079pe":"message","role":"user","content":[{"type":"input_text","text":"x"}]})"),
         item(R"({"role":"assistant","type":"mess\u0061ge","content":[{"type":"input_text","text":"x"}]})"),
         item(R"({"role":null,"role":"user","type":"message","content":[{"type":"input_text","text":"nulo"}]})"),
         item(
             R"({"type":"message","type":"reasoning","role":"user","content":[{"type":"input_text","text":"dos tipos"}]})"),
         item(R"({"type":"reasoning","role":"user","type":"message","content":[{"type":"input_text","text":"no"}]})"),
         item(R"({ "role" : "user" , "type" : "message" , "content" : [ {"type":"input_text","text":"blancos"} ] })"),
         R"({"type":"response_item","payload":{"role":"assistant","type":"message","content":[{"type":"output_text")",
         R"({"type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"roto")",
         hello},
    };
    const auto scan = [](const QString& path, Scanner::Depth depth) { return Scanner::scanCodex(path, depth); };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const QString path = writeLines(logFile(QStringLiteral("rollout-line.jsonl")), files[i]);
        expectListingAgrees(path, scan);
    }
}
