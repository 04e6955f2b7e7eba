// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "agent/AgentReply.h"
#include "agent/AgentRequest.h"

namespace {

AgentRequest runRequest()
{
    AgentRequest r;
    r.command = QStringLiteral("run");
    r.item = QStringLiteral("GitHub\ntoken \"prod\"");
    r.field = QStringLiteral("clave");
    r.envName = QStringLiteral("API_TOKEN");
    r.stdin = false;
    r.argv = {QStringLiteral("gh"), QStringLiteral("api"), QStringLiteral("línea\nsegunda / \\ ✓")};
    r.cwd = QStringLiteral("/home/ana/proyecto");
    return r;
}

} // namespace

TEST(AgentRecords, RequestRoundTripsOnOneLine)
{
    const AgentRequest r = runRequest();
    const QByteArray line = AgentRequests::encode(r);
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_FALSE(line.contains("\": ") || line.contains(", \"")); // compact
    EXPECT_EQ(AgentRequests::decode(line), r);
    // The trailing newline of the socket line is accepted.
    EXPECT_EQ(AgentRequests::decode(QByteArray(line + '\n')), r);

    AgentRequest list;
    list.command = QStringLiteral("list");
    const QByteArray listLine = AgentRequests::encode(list);
    EXPECT_FALSE(listLine.contains("field"));
    EXPECT_FALSE(listLine.contains("envName"));
    EXPECT_EQ(AgentRequests::decode(listLine), list);
}

TEST(AgentRecords, RequestDecodingIsStrictOnRequiredMembers)
{
    const struct
    {
        const char* json;
        bool decodes;
    } cases[] = {
        {R"({"command":"run","item":"a","stdin":true,"argv":["x"],"cwd":"/"})", true},
        {R"({"command":"run","item":"a","argv":["x"],"cwd":"/"})", false},
        {R"({"command":"run","item":"a","stdin":true,"cwd":"/"})", false},
        {R"({"command":"run","item":"a","stdin":true,"argv":["x"]})", false},
        {R"({"item":"a","stdin":true,"argv":["x"],"cwd":"/"})", false},
        {R"({"command":"run","stdin":true,"argv":["x"],"cwd":"/"})", false},
        {R"({"command":"run","item":"a","stdin":"yes","argv":["x"],"cwd":"/"})", false},
        {R"({"command":"run","item":"a","stdin":true,"argv":["x",1],"cwd":"/"})", false},
        {R"({"command":"run","item":"a","stdin":true,"argv":"x","cwd":"/"})", false},
        {R"({"command":"run","item":"a","field":7,"stdin":true,"argv":[],"cwd":"/"})", false},
        {R"({"command":"run","item":"a","field":null,"envName":null,"stdin":true,"argv":[],"cwd":"/"})", true},
        {R"({"command":"run","item":"a","stdin":true,"argv":[],"cwd":"/","extra":{"x":[1]}})", true},
        {R"([{"command":"list"}])", false},
        {R"({"command":"run","item":"a","stdin":true,"argv":[],"cwd":"/"} {})", false},
        {"", false},
        {"{\"command\":\"run\",\"item\":\"a\",\"stdin\":tr", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentRequests::decode(QByteArray(c.json)).has_value(), c.decodes) << c.json;

    const auto nulls = AgentRequests::decode(QByteArray(
        R"({"command":"run","item":"a","field":null,"envName":null,"stdin":true,"argv":[],"cwd":"/","extra":1})"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->field.has_value());
    EXPECT_FALSE(nulls->envName.has_value());
    EXPECT_TRUE(nulls->stdin);
}

TEST(AgentRecords, ReplyRoundTripsAndKeepsAbsentAndEmptyItemsApart)
{
    AgentReply run;
    run.status = -7;
    run.out = QStringLiteral("uno\ndos\r\n\"tres\" ••••••");
    run.err = QStringLiteral("\u0001 aviso");
    const QByteArray line = AgentReplies::encode(run);
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_FALSE(line.contains("items"));
    EXPECT_FALSE(line.contains("error"));
    EXPECT_EQ(AgentReplies::decode(QByteArray(line + '\n')), run);

    AgentReply list;
    list.items = QStringList();
    const auto empty = AgentReplies::decode(AgentReplies::encode(list));
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->items.has_value());
    EXPECT_TRUE(empty->items->isEmpty());

    const auto none = AgentReplies::decode(QByteArray(R"({"status":0,"out":"","err":""})"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->items.has_value());

    const AgentReply refused = AgentReply::refusal(QStringLiteral("No."));
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.isEmpty() && refused.err.isEmpty());
    EXPECT_FALSE(refused.items.has_value());
    EXPECT_EQ(AgentReplies::decode(AgentReplies::encode(refused)), refused);
}

TEST(AgentRecords, ReplyStatusMustBeA32BitInteger)
{
    const struct
    {
        const char* json;
        bool decodes;
    } cases[] = {
        {R"({"status":2147483647,"out":"","err":""})", true},
        {R"({"status":-2147483648,"out":"","err":""})", true},
        {R"({"status":2147483648,"out":"","err":""})", false},
        {R"({"status":1.5,"out":"","err":""})", false},
        {R"({"status":"0","out":"","err":""})", false},
        {R"({"out":"","err":""})", false},
        {R"({"status":0,"err":""})", false},
        {R"({"status":0,"out":""})", false},
        {R"({"status":0,"out":"","err":"","items":null,"error":null})", true},
        {R"({"status":0,"out":"","err":"","items":[1]})", false},
        {R"({"status":0,"out":"","err":"","error":false})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentReplies::decode(QByteArray(c.json)).has_value(), c.decodes) << c.json;
}
