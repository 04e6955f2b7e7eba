// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QDir>
#include <QFile>

#include "catalogue/JsonHead.h"
#include "catalogue/JsonLine.h"
#include "catalogue/ScannerSteps.h"

using JsonHead::Reader;
using JsonHead::Verdict;
using namespace std::string_view_literals;

namespace {

// What the head says of the first top-level "type": "=text", "not text",
// "absent" or "unknown".
std::string headType(std::string_view json)
{
    Reader head(json.data(), json.size());
    switch (JsonHead::find(head, "type"sv)) {
    case Reader::Step::end:
        return "absent";
    case Reader::Step::unknown:
        return "unknown";
    case Reader::Step::member:
        break;
    }
    if (head.kind() != Reader::Kind::string)
        return "not text";
    std::string_view text;
    return head.string(text) ? "=" + std::string(text) : "unknown";
}

// What the scans do with a record, told from a parse: a line that is no
// record, a record they ignore, one they read.
enum class Parsed { noRecord, ignored, read };

Parsed claudeParsed(const std::string& line)
{
    const auto record = JsonLine::parseRecord(line.data(), line.size());
    if (!record)
        return Parsed::noRecord;
    const auto type = JsonLine::text(*record, "type"sv);
    const bool read =
        type && (*type == "user"sv || *type == "assistant"sv || *type == "ai-title"sv || *type == "custom-title"sv);
    return read ? Parsed::read : Parsed::ignored;
}

Parsed codexParsed(const std::string& line)
{
    const auto record = JsonLine::parseRecord(line.data(), line.size());
    if (!record)
        return Parsed::noRecord;
    const auto type = JsonLine::text(*record, "type"sv);
    if (type == "session_meta"sv)
        return Parsed::read;
    if (type != "response_item"sv)
        return Parsed::ignored;
    const auto payload = JsonLine::objectField(*record, "payload"sv);
    return payload && JsonLine::text(*payload, "type"sv) == "message"sv ? Parsed::read : Parsed::ignored;
}

// Whether a line is a Codex record whose payload's first role is a text
// other than "user"; nothing for a line that is no record.
std::optional<bool> codexOtherRole(const std::string& line)
{
    const auto record = JsonLine::parseRecord(line.data(), line.size());
    if (!record)
        return std::nullopt;
    if (JsonLine::text(*record, "type"sv) != "response_item"sv)
        return false;
    const auto payload = JsonLine::objectField(*record, "payload"sv);
    if (!payload)
        return false;
    const auto role = JsonLine::text(*payload, "role"sv);
    return role && *role != "user"sv;
}

// A head's verdict never contradicts the parse of a line that is a record.
void expectAgrees(Verdict verdict, Parsed parsed, const std::string& line)
{
    if (parsed == Parsed::noRecord || verdict == Verdict::unknown)
        return;
    EXPECT_EQ(verdict == Verdict::read, parsed == Parsed::read) << line;
}

std::vector<std::string> fixtureLines(const char* folder)
{
    std::vector<std::string> lines;
    const QDir dir(QString::fromUtf8(folder));
    for (const QString& name : dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
    }
    return lines;
}

// After `line`, up to four members drawn from the lists, then blanks and
// `tail`; one line in ten is cut short and one has a character replaced by
// a delimiter (or a NUL).
std::string randomRecord(std::mt19937& rng, std::string line, std::span<const char* const> keys,
                         std::span<const char* const> values, std::span<const char* const> blanks, const char* tail)
{
    const auto pick = [&](std::span<const char* const> list) { return list[rng() % list.size()]; };
    const int members = int(rng() % 5);
    for (int m = 0; m < members; ++m) {
        if (m > 0)
            line += std::string(pick(blanks)) + ",";
        line += std::string(pick(blanks)) + '"' + pick(keys) + '"' + pick(blanks) + ':' + pick(blanks) + pick(values);
    }
    line += std::string(pick(blanks)) + tail;
    switch (rng() % 10) {
    case 0:
        line.resize(rng() % (line.size() + 1));
        break;
    case 1: {
        static constexpr char delimiters[] = "}\",:{";
        line[rng() % line.size()] = delimiters[rng() % std::size(delimiters)];
        break;
    }
    default:
        break;
    }
    return line;
}

} // namespace

TEST(JsonHeadTest, FirstTypeOfARecord)
{
    const struct
    {
        const char* json;
        const char* type;
    } cases[] = {
        {R"({"type":"user","type":"assistant"})", "=user"},
        {" \t{ \"a\" : 1 , \"b\" : \"x\\\"y\\\\\" , \"c\":true,\"d\":null, \"type\" :\r\"assistant\" }", "=assistant"},
        {R"({"parentUuid":null,"cwd":"/a b","timestamp":"2026-01-01T00:00:00Z","type":"user","message":{})", "=user"},
        {R"({"type":"queue-operation","content":"cut short)", "=queue-operation"},
        {R"({"type":""})", "="},
        {R"({"type":3})", "not text"},
        {R"({"type":{"type":"user"}})", "not text"},
        {R"({"type":["user"]})", "not text"},
        {R"({})", "absent"},
        {R"({"a":-1.5e3,"b":"type"})", "absent"},
        {R"({"ty\u0070e":"user"})", "unknown"},
        {R"({"type":"us\u0065r"})", "unknown"},
        {R"({"a":{"type":"user","b":["}",{"c":"]\\\""}]},"type":"x"})", "=x"},
        {R"({"a":[1,[2,{}]],"type":"x"})", "=x"},
        {R"({"a":{"b":[1],"type":"x"})", "unknown"},
        {R"({"a":"unterminated)", "unknown"},
        {R"({"a" "type":"x"})", "unknown"},
        {R"({"a":1 "type":"x"})", "unknown"},
        {R"([{"type":"user"}])", "unknown"},
        {"", "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(headType(c.json), c.type);
    }
}

TEST(JsonHeadTest, ScansSkipOnlyWhatTheParseIgnores)
{
    // Records made of members in any order, with blanks, escapes, repeated
    // keys, nested values, and some cut short or broken: whatever the head
    // decides, the parse of a record agrees, and the head of a line's start
    // agrees with the whole line's.
    const char* const keys[] = {"type",      "type", "type",       "payload", "payload",
                                "timestamp", "x",    "ty\\u0070e", "message"};
    const char* const values[] = {
        "\"user\"",
        "\"assistant\"",
        "\"ai-title\"",
        "\"attachment\"",
        "\"response_item\"",
        "\"response_item\"",
        "\"session_meta\"",
        "\"event_msg\"",
        "\"message\"",
        "\"us\\u0065r\"",
        "\"a\\\"b\\\\\"",
        "\"\"",
        "3",
        "-1.5e3",
        "true",
        "null",
        "[1,{\"type\":\"user\"}]",
        "{\"type\":\"message\",\"role\":\"user\"}",
        "{\"type\":\"message\",\"role\":\"user\"}",
        "{\"role\":\"user\",\"type\":\"reasoning\"}",
        "{\"type\":\"function_call_output\",\"output\":\"\\\"message\\\"\"}",
        "{\"type\":\"mess\\u0061ge\"}",
        "{\"type\":3}",
        "{}",
    };
    const char* const blanks[] = {"", "", "", " ", "\t", " \r "};
    std::mt19937 rng(20261219);
    const auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
    int decided = 0;
    int records = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string line = randomRecord(rng, pick(blanks) + std::string("{"), keys, values, blanks, "}");
        const Verdict claude = Scanner::claudeHead(line.data(), line.size());
        const Verdict codex = Scanner::codexHead(line.data(), line.size());
        const Parsed claudeParse = claudeParsed(line);
        expectAgrees(claude, claudeParse, line);
        expectAgrees(codex, codexParsed(line), line);
        // Asked for the role, the head gives the same verdict, and a role it
        // tells apart is the parse's.
        bool otherRole = false;
        EXPECT_EQ(Scanner::codexHead(line.data(), line.size(), &otherRole), codex) << line;
        if (otherRole) {
            EXPECT_NE(codexOtherRole(line), std::optional<bool>(false)) << line;
        }
        // The start of a line tells what the whole line tells, or nothing.
        const size_t start = rng() % (line.size() + 1);
        const Verdict claudeStart = Scanner::claudeHead(line.data(), start);
        const Verdict codexStart = Scanner::codexHead(line.data(), start);
        EXPECT_TRUE(claudeStart == Verdict::unknown || claudeStart == claude) << line << " cut at " << start;
        EXPECT_TRUE(codexStart == Verdict::unknown || codexStart == codex) << line << " cut at " << start;
        bool otherRoleStart = false;
        EXPECT_EQ(Scanner::codexHead(line.data(), start, &otherRoleStart), codexStart) << line << " cut at " << start;
        EXPECT_TRUE(!otherRoleStart || otherRole) << line << " cut at " << start;
        decided += claude != Verdict::unknown && codex != Verdict::unknown;
        records += claudeParse != Parsed::noRecord;
    }
    // Both paths are taken often.
    EXPECT_GT(decided, 5000);
    EXPECT_GT(records, 5000);
}

TEST(JsonHeadTest, CodexRolesAgreeWithTheParse)
{
    // Response items whose payloads hold types and roles in any order,
    // repeated, escaped, not text, nested, some cut short or broken: a role
    // the head tells apart is the parse's first, the verdict is the one
    // given without asking, and the start of a line tells what the whole
    // line tells, or nothing.
    const char* const keys[] = {"type", "type", "role", "role", "role", "content", "rol\\u0065", "t\\u0079pe", "x"};
    const char* const values[] = {
        "\"message\"",
        "\"message\"",
        "\"reasoning\"",
        "\"user\"",
        "\"user\"",
        "\"assistant\"",
        "\"developer\"",
        "\"us\\u0065r\"",
        "\"\"",
        "null",
        "3",
        "[{\"role\":\"user\"}]",
        "{\"role\":\"assistant\"}",
    };
    const char* const heads[] = {
        R"({"timestamp":"t","type":"response_item","payload":)",
        R"({ "type" : "response_item" , "payload" : )",
        R"({"type":"response_item","x":{"role":"user"},"payload":)",
    };
    const char* const blanks[] = {"", "", "", " ", "\t"};
    std::mt19937 rng(20261220);
    const auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
    int told = 0;
    int records = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string line = randomRecord(rng, pick(heads) + std::string("{"), keys, values, blanks, "}}");
        bool otherRole = false;
        const Verdict verdict = Scanner::codexHead(line.data(), line.size(), &otherRole);
        EXPECT_EQ(verdict, Scanner::codexHead(line.data(), line.size())) << line;
        expectAgrees(verdict, codexParsed(line), line);
        const std::optional<bool> parsed = codexOtherRole(line);
        if (otherRole) {
            EXPECT_NE(parsed, std::optional<bool>(false)) << line;
        }
        const size_t start = rng() % (line.size() + 1);
        bool otherRoleStart = false;
        const Verdict verdictStart = Scanner::codexHead(line.data(), start, &otherRoleStart);
        EXPECT_TRUE(verdictStart == Verdict::unknown || verdictStart == verdict) << line << " cut at " << start;
        EXPECT_TRUE(!otherRoleStart || otherRole) << line << " cut at " << start;
        told += otherRole;
        records += parsed.has_value();
    }
    // Roles are told often, and most lines are records.
    EXPECT_GT(told, 2000);
    EXPECT_GT(records, 5000);
}

TEST(JsonHeadTest, FirstRoleOfACodexPayload)
{
    // The head of a response item tells the payload's first role where it
    // can: before or after its type, with blanks, among repeated keys; an
    // escape in the role or in a key before it, a role that is no text or a
    // line cut before it leave it to the parse.
    const struct
    {
        const char* json;
        Verdict verdict;
        bool otherRole;
    } cases[] = {
        {R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":[]}})", Verdict::read,
         true},
        {R"({"type":"response_item","payload":{"type":"message","role":"user","content":[]}})", Verdict::read, false},
        {R"({"type":"response_item","payload":{"role":"developer","type":"message"}})", Verdict::read, true},
        {R"({"type":"response_item","payload":{"role":"user","type":"message","role":"assistant"}})", Verdict::read,
         false},
        {R"({"type":"response_item","payload":{"type":"message","role":"assistant","role":"user"}})", Verdict::read,
         true},
        {R"({"type":"response_item","payload":{"content":[{"role":"user"}],"type":"message","role":"system"}})",
         Verdict::read, true},
        {R"({"type":"response_item","payload":{"content":[{"role":"assistant"}],"type":"message","role":"user"}})",
         Verdict::read, false},
        {" { \"type\" : \"response_item\" , \"payload\" : { \"role\" :\t\"assistant\" , \"type\" : \"message\" } }",
         Verdict::read, true},
        {R"({"type":"response_item","payload":{"type":"message","role":"us\u0065r","role":"assistant"}})",
         Verdict::read, false},
        {R"({"type":"response_item","payload":{"type":"message","rol\u0065":"user","role":"assistant"}})",
         Verdict::read, false},
        {R"({"type":"response_item","payload":{"role":"assistant","t\u0079pe":"message"}})", Verdict::unknown, true},
        {R"({"type":"response_item","payload":{"role":"assistant","type":"mess\u0061ge"}})", Verdict::unknown, true},
        {R"({"type":"response_item","payload":{"type":"message","role":null,"role":"assistant"}})", Verdict::read,
         false},
        {R"({"type":"response_item","payload":{"type":"message","role":["assistant"]}})", Verdict::read, false},
        {R"({"type":"response_item","payload":{"type":"message","content":[]}})", Verdict::read, false},
        {R"({"type":"response_item","payload":{"type":"message","content":[{"text":"cut)", Verdict::read, false},
        {R"({"type":"response_item","payload":{"role":"assistant","content":"cut)", Verdict::unknown, true},
        {R"({"type":"response_item","payload":{"role":"assistant","type":"reasoning"}})", Verdict::skip, true},
        {R"({"type":"event_msg","payload":{"type":"message","role":"assistant"}})", Verdict::skip, false},
        {R"({"payload":{"type":"message","role":"assistant"},"type":"response_item"})", Verdict::unknown, false},
        {R"({"type":"session_meta","payload":{"role":"assistant"}})", Verdict::read, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string_view json = c.json;
        bool otherRole = !c.otherRole;
        EXPECT_EQ(Scanner::codexHead(json.data(), json.size(), &otherRole), c.verdict);
        EXPECT_EQ(otherRole, c.otherRole);
        EXPECT_EQ(Scanner::codexHead(json.data(), json.size()), c.verdict);
    }
}

TEST(JsonHeadTest, TheToolsOwnLogsAreToldByTheirHeads)
{
    // Every record the real tools wrote that a scan ignores is skipped from
    // its head; none that it reads is.
    const struct
    {
        const char* folder;
        Verdict (*head)(const char*, size_t);
        Parsed (*parsed)(const std::string&);
    } tools[] = {
        {QV_TEST_DATA "/catalogue/real/claude", &Scanner::claudeHead, &claudeParsed},
        {QV_TEST_DATA "/catalogue/real/codex",
         [](const char* data, size_t size) { return Scanner::codexHead(data, size); }, &codexParsed},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.folder);
        const std::vector<std::string> lines = fixtureLines(tool.folder);
        ASSERT_GT(lines.size(), 10u);
        int skipped = 0;
        for (const std::string& line : lines) {
            const Verdict verdict = tool.head(line.data(), line.size());
            const Parsed parsed = tool.parsed(line);
            ASSERT_NE(parsed, Parsed::noRecord) << line;
            EXPECT_EQ(verdict == Verdict::skip, parsed == Parsed::ignored) << line;
            skipped += verdict == Verdict::skip;
        }
        EXPECT_GT(skipped, 5);
    }
}
