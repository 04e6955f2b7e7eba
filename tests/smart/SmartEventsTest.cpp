// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "smart/SmartEventLines.h"
#include "smart/SmartEvents.h"
#include "smart/SmartSession.h"

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(QV_TEST_DATA "/smart/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QJsonObject event(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// A session with one running turn per engine given.
SmartSession sessionWith(std::initializer_list<Source> turns)
{
    SmartSession s;
    s.cwd = QStringLiteral("/tmp/proyecto");
    for (Source source : turns) {
        SmartTurn t;
        t.prompt = QStringLiteral("hola");
        t.engine = {source, QString()};
        s.turns << t;
    }
    return s;
}

// Folds a captured stream into the turn at `index`, as the runner does.
void fold(SmartSession& s, const char* name, Source source, qsizetype index)
{
    SmartEventLines lines;
    for (const QJsonObject& e : lines.feed(fixture(name)))
        EXPECT_TRUE(SmartEvents::handle(s, e, source, index));
    EXPECT_EQ(lines.pending(), 0) << name;
}

// ---- What the real tools print ----------------------------------------------

TEST(SmartEvents, ClaudeRunsThenAResumedRunWithATool)
{
    SmartSession s = sessionWith({Source::claude, Source::claude});
    fold(s, "claude-answer.jsonl", Source::claude, 0);
    const QString id = QStringLiteral("2827e196-2dfa-40d4-b612-049118a2f451");
    EXPECT_EQ(s.claudeSessionIds, QStringList{id});
    const SmartTurn& first = s.turns.at(0);
    EXPECT_EQ(first.output, QStringLiteral("Respuesta de prueba del modelo."));
    EXPECT_TRUE(first.tools.isEmpty());
    ASSERT_TRUE(first.cost);
    EXPECT_DOUBLE_EQ(*first.cost, 0.0037875);
    EXPECT_EQ(first.usage, (TurnUsage{700, 40, 3000, 50}));
    EXPECT_FALSE(first.tokens);
    EXPECT_FALSE(first.failed);
    EXPECT_FALSE(first.finished); // closing is the end of the process, not an event

    // The tool reports totals of the whole conversation it resumed; the turn
    // gets its own share.
    fold(s, "claude-resumed-tool.jsonl", Source::claude, 1);
    EXPECT_EQ(s.claudeSessionIds, QStringList{id});
    const SmartTurn& second = s.turns.at(1);
    EXPECT_EQ(second.tools, QStringList{QStringLiteral("Bash  Ejecuta la orden")});
    EXPECT_EQ(second.output, QStringLiteral("Respuesta de prueba del modelo."));
    ASSERT_TRUE(second.cost);
    EXPECT_NEAR(*second.cost, 0.007575, 1e-12);
    EXPECT_EQ(second.usage, (TurnUsage{1400, 80, 6000, 100}));
    ASSERT_TRUE(s.claudeTotals);
    EXPECT_EQ(s.claudeTotals->usage, (TurnUsage{2100, 120, 9000, 150}));
    EXPECT_EQ(s.turns.at(0), first); // another turn is never touched
}

TEST(SmartEvents, ClaudeApiErrorKeepsItsTextAndFails)
{
    SmartSession s = sessionWith({Source::claude});
    fold(s, "claude-api-error.jsonl", Source::claude, 0);
    const SmartTurn& t = s.turns.at(0);
    EXPECT_TRUE(t.failed);
    EXPECT_EQ(t.output, QStringLiteral("API Error: 400 The model `nada-9` does not exist"));
    ASSERT_TRUE(t.cost);
    EXPECT_EQ(*t.cost, 0.0);
    EXPECT_EQ(t.usage, TurnUsage{});
    EXPECT_EQ(s.claudeSessionIds, QStringList{QStringLiteral("3bcce77c-c404-4eed-8467-ce6d7feb7148")});
}

TEST(SmartEvents, CodexRunsThenAResumedRun)
{
    SmartSession s = sessionWith({Source::codex, Source::chatgpt});
    fold(s, "codex-answer.jsonl", Source::codex, 0);
    EXPECT_EQ(s.codexThreadId, QStringLiteral("01a28b5c-1a59-7161-b015-1b151e007566"));
    const SmartTurn& first = s.turns.at(0);
    // The tool's own "error" item (missing model metadata) is not an error
    // of the turn.
    EXPECT_FALSE(first.failed);
    EXPECT_EQ(first.output, QStringLiteral("Respuesta de prueba del modelo."));
    EXPECT_EQ(first.tokens, 960);
    EXPECT_EQ(first.usage, (TurnUsage{500, 60, 400, 0}));
    EXPECT_FALSE(first.cost);

    fold(s, "codex-resumed.jsonl", Source::chatgpt, 1);
    const SmartTurn& second = s.turns.at(1);
    EXPECT_EQ(second.tokens, 1920);
    EXPECT_EQ(second.usage, (TurnUsage{1000, 120, 800, 0}));
    EXPECT_EQ(s.codexTotals, (RunningTotals{0, {2700, 180, 1200, 0}}));
    EXPECT_FALSE(second.cost);
}

TEST(SmartEvents, CodexCommandBecomesAToolLine)
{
    SmartSession s = sessionWith({Source::codex});
    fold(s, "codex-command.jsonl", Source::codex, 0);
    const SmartTurn& t = s.turns.at(0);
    // Only the completed item counts, not the one that started.
    EXPECT_EQ(t.tools, QStringList{QStringLiteral("Bash  /bin/bash -lc ls")});
    EXPECT_EQ(t.output, QStringLiteral("Respuesta de prueba del modelo."));
}

TEST(SmartEvents, CodexFailuresMarkTheTurn)
{
    SmartSession s = sessionWith({Source::codex, Source::codex});
    fold(s, "codex-turn-failed.jsonl", Source::codex, 0);
    // The tool sends the message as an "error" event and again nested in
    // "turn.failed"; the user reads it once.
    EXPECT_TRUE(s.turns.at(0).failed);
    EXPECT_EQ(s.turns.at(0).output, QStringLiteral("\nThe model `nada-9` does not exist"));
    EXPECT_FALSE(s.turns.at(0).tokens);

    fold(s, "codex-reconnecting.jsonl", Source::codex, 1);
    const QString line =
        QStringLiteral("\nReconnecting... waiting for network (Connection failed: error sending request)");
    EXPECT_TRUE(s.turns.at(1).failed);
    EXPECT_EQ(s.turns.at(1).output, line + line + line + line + line);
}

TEST(SmartEvents, CodexTurnThatCompletesAfterReconnectingHasNotFailed)
{
    SmartSession s = sessionWith({Source::codex});
    fold(s, "codex-reconnected.jsonl", Source::codex, 0);
    const SmartTurn& t = s.turns.at(0);
    EXPECT_FALSE(t.failed);
    EXPECT_TRUE(t.output.startsWith(QStringLiteral("\nReconnecting... 1/3 ")));
    EXPECT_TRUE(
        t.output.endsWith(QStringLiteral("3/3 (stream disconnected before completion: error sending request)\n\n"
                                         "Respuesta de prueba del modelo.")));
    EXPECT_EQ(t.tokens, 960);
}

// ---- Claude rules -------------------------------------------------------------

TEST(SmartEvents, ClaudeUsageSumsModelsElseUsage)
{
    EXPECT_EQ(SmartEvents::claudeUsage(event(R"({"type":"result","modelUsage":{
                  "a":{"inputTokens":3,"outputTokens":5,"cacheReadInputTokens":7,"cacheCreationInputTokens":11},
                  "b":{"inputTokens":1,"outputTokens":2}},
                  "usage":{"input_tokens":100}})")),
              (TurnUsage{4, 7, 7, 11}));
    const char* usage =
        R"("usage":{"input_tokens":1,"output_tokens":2,"cache_read_input_tokens":3,"cache_creation_input_tokens":4})";
    EXPECT_EQ(SmartEvents::claudeUsage(event(QByteArray(R"({"modelUsage":{},)") + usage + "}")),
              (TurnUsage{1, 2, 3, 4}));
    // A model entry that is not an object sends the reading to "usage".
    EXPECT_EQ(
        SmartEvents::claudeUsage(event(QByteArray(R"({"modelUsage":{"a":{"inputTokens":9},"b":7},)") + usage + "}")),
        (TurnUsage{1, 2, 3, 4}));
    EXPECT_EQ(SmartEvents::claudeUsage(event(R"({"type":"result"})")), TurnUsage{});
    // Counts that are not integral numbers count nothing.
    EXPECT_EQ(SmartEvents::claudeUsage(
                  event(R"({"usage":{"input_tokens":"5","output_tokens":2.5,"cache_read_input_tokens":6}})")),
              (TurnUsage{0, 0, 6, 0}));
}

TEST(SmartEvents, ClaudeCostIsTheShareOfTheTurn)
{
    SmartSession s = sessionWith({Source::claude, Source::claude, Source::claude, Source::claude});
    const auto result = [](double cost, int input) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("result")},
                           {QStringLiteral("total_cost_usd"), cost},
                           {QStringLiteral("usage"), QJsonObject{{QStringLiteral("input_tokens"), input}}}};
    };
    SmartEvents::handle(s, result(0.05, 10), Source::claude, 0);
    EXPECT_DOUBLE_EQ(*s.turns.at(0).cost, 0.05);
    SmartEvents::handle(s, result(0.08, 15), Source::claude, 1);
    EXPECT_NEAR(*s.turns.at(1).cost, 0.03, 1e-12);
    EXPECT_EQ(s.turns.at(1).usage, (TurnUsage{5, 0, 0, 0}));
    // A lower report: the tool started a new conversation.
    SmartEvents::handle(s, result(0.02, 4), Source::claude, 2);
    EXPECT_DOUBLE_EQ(*s.turns.at(2).cost, 0.02);
    EXPECT_EQ(s.turns.at(2).usage, (TurnUsage{4, 0, 0, 0}));
    // Without a cost figure the turn has no cost; the report counts as cost
    // 0, lower than before, so its usage is taken whole.
    s.turns[3].cost = 1.0;
    SmartEvents::handle(s, event(R"({"type":"result","usage":{"input_tokens":9}})"), Source::claude, 3);
    EXPECT_FALSE(s.turns.at(3).cost);
    EXPECT_EQ(s.turns.at(3).usage, (TurnUsage{9, 0, 0, 0}));
    EXPECT_FALSE(s.turns.at(3).tokens);
}

TEST(SmartEvents, ClaudeAnswerBlocksAndToolLines)
{
    SmartSession s = sessionWith({Source::claude});
    SmartEvents::handle(s, event(R"({"type":"assistant","message":{"content":[
        {"type":"text","text":"uno"},
        {"type":"tool_use","name":"Bash","input":{"description":5,"command":"ls"}},
        {"type":"tool_use","input":{"pattern":"*.cpp","file_path":"/a/b.cpp"}},
        {"type":"tool_use","name":"Read"},
        {"type":"thinking","thinking":"…"},
        {"type":"text","text":7},
        "not a block",
        {"type":"text","text":"dos"}]}})"),
                        Source::claude, 0);
    const SmartTurn& t = s.turns.at(0);
    EXPECT_EQ(t.output, QStringLiteral("uno\n\ndos"));
    EXPECT_EQ(t.tools,
              (QStringList{QStringLiteral("Bash  "), QStringLiteral("tool  /a/b.cpp"), QStringLiteral("Read  ")}));

    // Details are cut at 120 characters, never inside one.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString long130;
    for (int i = 0; i < 130; ++i)
        long130 += family;
    QJsonObject block{{QStringLiteral("type"), QStringLiteral("tool_use")},
                      {QStringLiteral("name"), QStringLiteral("Edit")},
                      {QStringLiteral("input"), QJsonObject{{QStringLiteral("file_path"), long130}}}};
    QJsonObject message{{QStringLiteral("content"), QJsonArray{block}}};
    SmartEvents::handle(
        s, QJsonObject{{QStringLiteral("type"), QStringLiteral("assistant")}, {QStringLiteral("message"), message}},
        Source::claude, 0);
    EXPECT_EQ(s.turns.at(0).tools.constLast(), QStringLiteral("Edit  ") + long130.left(120 * family.size()));
}

TEST(SmartEvents, ClaudeSessionIdsAndErrors)
{
    SmartSession s = sessionWith({Source::claude, Source::claude});
    s.claudeSessionIds = {QStringLiteral("viejo")};
    for (const char* e :
         {R"({"type":"system","session_id":"s1"})", R"({"type":"user","session_id":"s1"})",
          R"({"type":"assistant","session_id":"s1","message":{"content":[{"type":"text","text":"hecho"}]}})",
          R"({"type":"result","session_id":"s1","is_error":true,"result":"fallo"})",
          R"({"type":"result","session_id":5})"})
        SmartEvents::handle(s, event(e), Source::claude, 0);
    EXPECT_EQ(s.claudeSessionIds, (QStringList{QStringLiteral("viejo"), QStringLiteral("s1")}));
    // An error after answer text keeps the text.
    EXPECT_TRUE(s.turns.at(0).failed);
    EXPECT_EQ(s.turns.at(0).output, QStringLiteral("hecho"));

    SmartEvents::handle(s, event(R"({"type":"result","session_id":"s2","is_error":true})"), Source::claude, 1);
    EXPECT_EQ(s.claudeSessionIds.constLast(), QStringLiteral("s2"));
    EXPECT_TRUE(s.turns.at(1).failed);
    EXPECT_EQ(s.turns.at(1).output, QString());
    // "is_error" must be true itself, not just present.
    SmartSession t = sessionWith({Source::claude});
    SmartEvents::handle(t, event(R"({"type":"result","is_error":"true","result":"x"})"), Source::claude, 0);
    EXPECT_FALSE(t.turns.at(0).failed);
}

// ---- Codex rules --------------------------------------------------------------

TEST(SmartEvents, CodexTokensOnAFreshSessionAndWithinOneRun)
{
    SmartSession s = sessionWith({Source::codex});
    SmartEvents::handle(
        s,
        event(
            R"({"type":"turn.completed","usage":{"input_tokens":1000,"cached_input_tokens":800,"output_tokens":50}})"),
        Source::codex, 0);
    EXPECT_EQ(s.turns.at(0).tokens, 1050);
    EXPECT_EQ(s.turns.at(0).usage, (TurnUsage{200, 50, 800, 0}));
    // A second report in the same run replaces the figures with its own share.
    SmartEvents::handle(
        s,
        event(
            R"({"type":"turn.completed","usage":{"input_tokens":1500,"cached_input_tokens":1000,"output_tokens":70}})"),
        Source::codex, 0);
    EXPECT_EQ(s.turns.at(0).tokens, 520);
    EXPECT_EQ(s.turns.at(0).usage, (TurnUsage{300, 20, 200, 0}));
    // More cached than input tokens never gives a negative count.
    SmartSession t = sessionWith({Source::codex});
    SmartEvents::handle(t, event(R"({"type":"turn.completed","usage":{"input_tokens":10,"cached_input_tokens":30}})"),
                        Source::codex, 0);
    EXPECT_EQ(t.turns.at(0).usage, (TurnUsage{0, 0, 30, 0}));
    // Without "usage" nothing changes.
    SmartEvents::handle(t, event(R"({"type":"turn.completed"})"), Source::codex, 0);
    EXPECT_EQ(t.turns.at(0).tokens, 10);
}

TEST(SmartEvents, CodexItemsAndErrors)
{
    SmartSession s = sessionWith({Source::codex, Source::codex});
    s.codexThreadId = QStringLiteral("antiguo");
    for (const char* e : {
             R"({"type":"thread.started","thread_id":"nuevo"})",
             R"({"type":"thread.started","thread_id":3})",
             R"({"type":"error","message":"se cortó"})",
             R"({"type":"item.completed","item":{"type":"agent_message","text":"uno"}})",
             R"({"type":"item.completed","item":{"type":"agent_message"}})",
             R"({"type":"item.completed","item":{"type":"command_execution"}})",
             R"({"type":"item.completed","item":{"type":"file_change"}})",
             R"({"type":"item.completed","item":{"type":"file_change","changes":[{"path":"/p/src/a.cpp","kind":"add"},
                {"path":"docs/"},{"kind":"delete"},{"path":7},"b",{"path":"raiz.txt"}]}})",
             R"({"type":"item.completed","item":{"type":"reasoning","text":"pienso"}})",
             R"({"type":"item.started","item":{"type":"agent_message","text":"no"}})",
             R"({"type":"item.completed","item":"no es objeto"})",
             R"({"type":"turn.failed"})",
             R"({"session_id":"no es de Codex","type":"item.completed","item":{"type":"agent_message","text":"dos"}})",
         })
        SmartEvents::handle(s, event(e), Source::codex, 0);
    EXPECT_EQ(s.codexThreadId, QStringLiteral("nuevo"));
    EXPECT_TRUE(s.claudeSessionIds.isEmpty());
    const SmartTurn& t = s.turns.at(0);
    EXPECT_TRUE(t.failed);
    EXPECT_EQ(t.output, QStringLiteral("\nse cortó\n\nuno\nError\n\ndos"));
    EXPECT_EQ(t.tools, (QStringList{QStringLiteral("Bash  "), QStringLiteral("Edit  "),
                                    QStringLiteral("Edit  a.cpp, docs, raiz.txt")}));

    // An error on a turn without output starts it with a line feed.
    SmartEvents::handle(s, event(R"({"type":"error"})"), Source::codex, 1);
    EXPECT_EQ(s.turns.at(1).output, QStringLiteral("\nError"));
    // A failed turn whose nested message was not yet shown shows it.
    SmartEvents::handle(s, event(R"({"type":"turn.failed","error":{"message":"sin red"}})"), Source::codex, 1);
    EXPECT_EQ(s.turns.at(1).output, QStringLiteral("\nError\nsin red"));
}

TEST(SmartEvents, AnEventForAMissingTurnChangesNothing)
{
    SmartSession s = sessionWith({Source::claude});
    const SmartSession before = s;
    EXPECT_FALSE(
        SmartEvents::handle(s, event(R"({"type":"result","session_id":"x","total_cost_usd":1})"), Source::claude, 1));
    EXPECT_FALSE(SmartEvents::handle(s, event(R"({"type":"thread.started","thread_id":"t"})"), Source::codex, -1));
    EXPECT_EQ(s, before);
}

// ---- Lines of the stream ----------------------------------------------------------

TEST(SmartEventLines, OnlyWholeLinesOfOneObjectCount)
{
    const QByteArray data = fixture("stream-edges.jsonl");
    const auto types = [](const QList<QJsonObject>& events) {
        QStringList out;
        for (const QJsonObject& e : events)
            out << e.value(QStringLiteral("type")).toString();
        return out;
    };
    const QStringList expected = {QStringLiteral("thread.started"), QStringLiteral("item.completed"),
                                  QStringLiteral("turn.started")};
    SmartEventLines whole;
    const QList<QJsonObject> all = whole.feed(data);
    EXPECT_EQ(types(all), expected);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(1).value(QStringLiteral("item")).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("línea con ñ y emoji 👩‍👩‍👧"));
    // The last line has no line feed: it waits, and is lost if the stream ends.
    EXPECT_GT(whole.pending(), 0);

    // Byte by byte, a multi-byte character split across reads included.
    SmartEventLines bytes;
    QList<QJsonObject> collected;
    for (char c : data)
        collected += bytes.feed(QByteArrayView(&c, 1));
    EXPECT_EQ(collected, all);
    EXPECT_EQ(bytes.pending(), whole.pending());
    // Its line feed arriving later completes it.
    EXPECT_EQ(types(bytes.feed("\n")), QStringList{QStringLiteral("turn.completed")});
    EXPECT_EQ(bytes.pending(), 0);
}

TEST(SmartEventLines, ALongLineArrivingInPieces)
{
    QByteArray text(1 << 20, 'x');
    const QByteArray line = R"({"type":"item.completed","item":{"type":"agent_message","text":")" + text + R"("}})";
    SmartEventLines lines;
    QList<QJsonObject> events;
    for (qsizetype at = 0; at < line.size(); at += 4096)
        events += lines.feed(QByteArrayView(line).sliced(at, std::min<qsizetype>(4096, line.size() - at)));
    EXPECT_TRUE(events.isEmpty());
    events += lines.feed("\n{\"type\":\"turn.started\"}\n");
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).value(QStringLiteral("item")).toObject().value(QStringLiteral("text")).toString().size(),
              text.size());
}

} // namespace
