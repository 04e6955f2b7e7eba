// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "catalogue/Paths.h"
#include "catalogue/Scanner.h"

namespace {

// A conversation whose `mapping` holds `nodes` (already JSON text) and ends
// at `current`.
std::string conversation(const std::string& nodes, const std::string& current, const std::string& extra = {})
{
    // The extra text is pasted after the closing brace of the mapping, so it must be empty or
    // start with its own comma; its fields then sit beside title. The create_time ends in half a
    // second so that a test can see whether fractions survive.
    return R"({"title":"Charla","create_time":1740823200.5,"update_time":1740826800,"current_node":")" + current
           + R"(","mapping":{)" + nodes + "}" + extra + "}";
}

// Gives one member of the mapping, keyed by its id; callers join several with commas. An empty
// parent or message leaves the key out instead of writing an empty value, so node("r", "", "") is
// a root that says nothing.
std::string node(const std::string& id, const std::string& parent, const std::string& message)
{
    std::string n = '"' + id + R"(":{"id":")" + id + '"';
    if (!parent.empty())
        n += R"(,"parent":")" + parent + '"';
    if (!message.empty())
        n += R"(,"message":)" + message;
    return n + "}";
}

// The content must already be JSON. The extra text, with its own leading comma, lands inside the
// message beside content, which is where the metadata of a hidden message goes. Messages built
// here share one create_time, so the times cannot give the order of a branch.
std::string msg(const std::string& role, const std::string& content, const std::string& extra = {})
{
    return R"({"author":{"role":")" + role + R"("},"create_time":1740823300,"content":)" + content + extra + "}";
}

// The text is pasted without escaping, so a quote or backslash in it must already be written as
// JSON.
std::string textParts(const std::string& text)
{
    return R"({"content_type":"text","parts":[")" + text + R"("]})";
}

// Writes the whole conversation as a single line. Storing under a name already used replaces the
// earlier file.
QString stored(const QString& name, const std::string& json)
{
    return writeLines(Paths::archive() + QStringLiteral("/chatgpt/") + name, {json});
}

} // namespace

TEST(ChatGPTReaderTest, CurrentBranchAndWhatEachMessageGives)
{
    struct Case
    {
        const char* name;
        std::string json;
        // Both are counts the scan must give. The transcript can hold more than their sum, since
        // tool lines show there without raising either count.
        int users;
        int assistants;
        QStringList transcript;
    };
    const std::string root = node("r", "", "");
    // A long conversation whose every node has a dead side branch: only
    // the branch to current_node counts, in order.
    std::string longTree = root;
    QStringList longTranscript;
    std::string parent = "r";
    // Even numbers are user messages and odd ones answers, which makes 1000 of each. The loop
    // leaves parent at "m1999", the last node of the live branch, and that is passed as the
    // current node.
    for (int i = 0; i < 2000; ++i) {
        const std::string id = "m" + std::to_string(i);
        const bool isUser = i % 2 == 0;
        const std::string said = (isUser ? "pregunta " : "respuesta ") + std::to_string(i);
        longTree += "," + node(id, parent, msg(isUser ? "user" : "assistant", textParts(said)));
        // The side node hangs from the same parent as the node just added, so each step of the
        // branch has a sibling that must not be followed. It has the user role, so counting it by
        // mistake would raise the user count.
        longTree += "," + node("side" + std::to_string(i), parent, msg("user", textParts("descartada")));
        longTranscript.append(QString::fromStdString((isUser ? "user:" : "assistant:") + said));
        parent = id;
    }
    // The loop case has two nodes that name each other as parent: going up from "a" reaches "u"
    // and then "a" again, where the walk must stop with one message each. A mapping value that is
    // no object discards the whole conversation, even off the branch. Tool text is trimmed and
    // cut, here from 250 characters to 200, and code from the assistant shows as a tool line
    // without counting as an answer. The j delimiter is needed because print(1) is followed by a
    // quote, which would end a plain raw string.
    const Case cases[] = {
        {"two children, one branch",
         conversation(root + "," + node("u", "r", msg("user", textParts("hola"))) + ","
                          + node("a1", "u", msg("assistant", textParts("otra rama"))) + ","
                          + node("a2", "u", msg("assistant", textParts("esta"))),
                      "a2"),
         1, 1, qsl({"user:hola", "assistant:esta"})},
        {"a loop ends",
         conversation(node("u", "a", msg("user", textParts("pregunta"))) + ","
                          + node("a", "u", msg("assistant", textParts("respuesta"))),
                      "a"),
         1, 1, qsl({"user:pregunta", "assistant:respuesta"})},
        {"hidden, system and thoughts",
         conversation(root + ","
                          + node("h", "r",
                                 msg("user", textParts("oculto"),
                                     R"(,"metadata":{"is_visually_hidden_from_conversation":true})"))
                          + "," + node("s", "h", msg("system", textParts("sistema"))) + ","
                          + node("t", "s", msg("assistant", R"({"content_type":"thoughts","thoughts":[]})")) + ","
                          + node("c", "t", msg("assistant", R"({"content_type":"text","parts":["  "]})")),
                      "c"),
         0,
         0,
         {}},
        {"text and image",
         conversation(
             node(
                 "u", "",
                 msg("user",
                     R"({"content_type":"multimodal_text","parts":["mira",{"content_type":"image_asset_pointer"},{"content_type":"audio"},7]})")),
             "u"),
         1, 0, qsl({"user:mira\n[imagen]"})},
        {"tools and code",
         conversation(
             node("t1", "", msg("tool", R"({"content_type":"text","text":" salida "})")) + ","
                 + node(
                     "t2", "t1",
                     R"({"author":{"role":"tool","name":"python"},"content":{"content_type":"execution_output","text":")"
                         + std::string(250, 'x') + R"("}})")
                 + "," + node("c", "t2", msg("assistant", R"j({"content_type":"code","text":"print(1)"})j")) + ","
                 + node("o", "c", msg("critic", textParts("nota"))),
             "o"),
         0, 0,
         QStringList{QStringLiteral("tool:tool  salida"), QStringLiteral("tool:python  ") + QString(200, u'x'),
                     QStringLiteral("tool:tool  print(1)"), QStringLiteral("tool:nota")}},
        {"a long branch among side branches", conversation(longTree, parent), 1000, 1000, longTranscript},
        {"a node id given twice: the first counts",
         conversation(node("u", "", msg("user", textParts("primera"))) + ","
                          + node("u", "", msg("user", textParts("segunda"))),
                      "u"),
         1, 0, qsl({"user:primera"})},
        {"mapping with a non-object value",
         conversation(node("u", "", msg("user", textParts("hola"))) + R"(,"x":1)", "u"),
         0,
         0,
         {}},
        {"no current node",
         R"({"mapping":{"u":{"message":{"author":{"role":"user"},"content":{"parts":["a"]}}}}})",
         0,
         0,
         {}},
        {"not an object", "[1,2,3]", 0, 0, {}},
        {"not json", "{", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = stored(QStringLiteral("conv.json"), c.json);
        expectScan(Scanner::scanChatGPT(path), c.users, c.assistants, std::nullopt);
        EXPECT_EQ(transcriptOf(Source::chatgpt, path), c.transcript);
        // Runs the same file through the reader at the depth the helper asks for, so a shortcut
        // taken for listings cannot drift from the full read.
        expectListingAgrees(path,
                            [](const QString& p, Scanner::Depth depth) { return Scanner::scanChatGPT(p, depth); });
    }
}

TEST(ChatGPTReaderTest, IdTitleSpanAndLimits)
{
    // 700 characters exceed both the 600 kept for a prompt and the 500 kept for the first prompt,
    // so each cut shows separately.
    const std::string seven(700, 'p');
    const std::string body =
        node("u", "", msg("user", textParts(seven))) + "," + node("a", "u", msg("assistant", textParts("ok")));
    struct Case
    {
        const char* file;
        std::string extra;
        const char* id;
    };
    // conversation_id wins over id, and with neither the file name without its extension is used.
    // In f4 the conversation_id is a number: the reader goes straight to the file name and does
    // not try the valid id.
    const Case cases[] = {
        {"f1.json", R"(,"conversation_id":"conv-1","id":"other")", "conv-1"},
        {"f2.json", R"(,"id":"only-id")", "only-id"},
        {"f3.json", "", "f3"},
        {"f4.json", R"(,"conversation_id":5,"id":"x")", "f4"},
    };
    for (const Case& c : cases) {
        const auto info = Scanner::scanChatGPT(stored(QString::fromLatin1(c.file), conversation(body, "a", c.extra)));
        ASSERT_TRUE(info) << c.file;
        EXPECT_EQ(info->id, QLatin1String(c.id));
        EXPECT_EQ(info->aiTitle, QStringLiteral("Charla"));
        // 1740823200.5 seconds become 1740823200500 milliseconds. The span comes from the
        // conversation's own times, not from the messages, which carry 1740823300.
        EXPECT_EQ(info->start, QDateTime::fromMSecsSinceEpoch(1740823200500, Qt::UTC));
        EXPECT_EQ(info->end, QDateTime::fromMSecsSinceEpoch(1740826800000, Qt::UTC));
        EXPECT_EQ(info->prompts.value(0), QString(600, u'p'));
        EXPECT_EQ(info->firstPrompt, QString(500, u'p'));
        EXPECT_TRUE(info->cwd.isEmpty());
        EXPECT_EQ(info->projectName(), QStringLiteral("ChatGPT"));
        expectListingAgrees(stored(QString::fromLatin1(c.file), conversation(body, "a", c.extra)),
                            [](const QString& p, Scanner::Depth depth) { return Scanner::scanChatGPT(p, depth); });
    }
    const QString path = stored(QStringLiteral("f1.json"), conversation(body, "a"));
    // Only the source is filled in, as the transcript is read from the path given beside it.
    SessionInfo s;
    s.source = Source::chatgpt;
    const auto entries = Scanner::transcript(s, path);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].text, QString(700, u'p'));
    EXPECT_EQ(entries[0].time, QDateTime::fromMSecsSinceEpoch(1740823300000, Qt::UTC));

    // A title alone is not a session; neither is an id that names no file.
    EXPECT_FALSE(Scanner::scanChatGPT(stored(QStringLiteral("t.json"), conversation(node("r", "", ""), "r"))));
    // The messages are good, yet an id of ".." rejects the conversation; it does not fall back to
    // the file name as a conversation_id of the wrong type does.
    EXPECT_FALSE(Scanner::scanChatGPT(stored(QStringLiteral("d.json"), conversation(body, "a", R"(,"id":"..")"))));
    EXPECT_FALSE(Scanner::scanChatGPT(Paths::archive() + QStringLiteral("/chatgpt/missing.json")));
}

TEST(ChatGPTReaderTest, APipeInPlaceOfAConversationIsNotWaitedOn)
{
    const QString path = Paths::archive() + QStringLiteral("/chatgpt/pipe.json");
    std::optional<SessionInfo> info;
    // Starts with a marker so that an empty list at the end proves the assignment ran. As the scan
    // comes first in the lambda, it proves that the scan returned too.
    QStringList transcript{QStringLiteral("not read")};
    // Opening a pipe for reading normally blocks until someone opens it for writing, so a reader
    // that opens whatever bears the name would hang here.
    EXPECT_TRUE(returnsWithoutWaitingOnAPipe(path, [&] {
        info = Scanner::scanChatGPT(path);
        transcript = transcriptOf(Source::chatgpt, path);
    }));
    EXPECT_FALSE(info);
    EXPECT_TRUE(transcript.isEmpty());
}
