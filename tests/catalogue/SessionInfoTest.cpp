// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "catalogue/SessionInfo.h"

namespace {

SessionInfo sample()
{
    SessionInfo s;
    s.id = QStringLiteral("abc-123");
    s.source = Source::codex;
    s.relPath = QStringLiteral("2026/01/02/rollout-abc-123.jsonl");
    s.cwd = QStringLiteral("/w/app");
    s.gitBranch = QStringLiteral("main");
    s.aiTitle = QStringLiteral("Título");
    s.firstPrompt = QStringLiteral("hola");
    s.prompts = {QStringLiteral("hola"), QStringLiteral("adiós")};
    s.start = QDateTime::fromMSecsSinceEpoch(1735725600123, Qt::UTC);
    s.end = QDateTime::fromMSecsSinceEpoch(1735729200000, Qt::UTC);
    s.userCount = 2;
    s.assistantCount = 3;
    s.size = 123456789012;
    s.mtime = QDateTime::fromMSecsSinceEpoch(1735729201500, Qt::UTC);
    s.inOrigin = false;
    s.archived = true;
    return s;
}

} // namespace

TEST(SessionInfoTest, DisplayTitleTakesTheFirstNonEmptyRule)
{
    struct Case
    {
        QString custom, ai, first, id, expected;
    };
    const QString eightyOne = QString(81, u'x');
    const QString emoji = QStringLiteral("👩‍👩‍👧‍👦"); // one character of several code points
    const Case cases[] = {
        {QStringLiteral("   "), QStringLiteral("ai"), QStringLiteral("p"), QStringLiteral("id"), QStringLiteral("   ")},
        {{}, QStringLiteral("ai"), QStringLiteral("p"), QStringLiteral("id"), QStringLiteral("ai")},
        {{}, {}, eightyOne, QStringLiteral("id"), QString(80, u'x')},
        {{}, {}, emoji.repeated(81), QStringLiteral("id"), emoji.repeated(80)},
        {{}, {}, {}, QStringLiteral("0123456789abcdef"), QStringLiteral("Sesión 01234567")},
        {{}, {}, {}, QStringLiteral("abc"), QStringLiteral("Sesión abc")},
    };
    for (const Case& c : cases) {
        SessionInfo s;
        s.customTitle = c.custom;
        s.aiTitle = c.ai;
        s.firstPrompt = c.first;
        s.id = c.id;
        EXPECT_EQ(s.displayTitle(), c.expected) << c.id.toStdString();
    }
}

TEST(SessionInfoTest, ProjectNameShortensTheFolder)
{
    qputenv("QUORVANTEL_HOME", "/Users/me");
    Paths::resetForTesting();
    struct Case
    {
        Source source;
        const char* cwd;
        const char* projectDir;
        const char* expected;
    };
    const Case cases[] = {
        {Source::chatgpt, "/Users/me/x", "-a", "ChatGPT"},
        {Source::claude, "/Users/me", "", "~ (inicio)"},
        {Source::claude, "/Users/meet/app", "", "/Users/meet/app"},
        {Source::claude, "/mnt/Users/me/app", "", "/mnt/Users/me/app"},
        {Source::claude, "/Users/me/dev/app", "-Users-other", "~/dev/app"},
        {Source::claude, "", "-Users-me-my-app", "~/my/app"},
        {Source::claude, "", "-Users-me", "~ (inicio)"},
        {Source::codex, "/Users/me/x/scratch-workspaces/y", "", "Claude (app) · temporal"},
        {Source::codex, "/srv/app", "", "/srv/app"},
    };
    for (const Case& c : cases) {
        SessionInfo s;
        s.source = c.source;
        s.cwd = QString::fromUtf8(c.cwd);
        s.projectDir = QString::fromUtf8(c.projectDir);
        EXPECT_EQ(s.projectName().toStdString(), c.expected) << c.cwd;
    }
    Sandbox::current().apply();
    Paths::resetForTesting();
}

TEST(SessionInfoTest, JsonRoundTripKeepsEveryField)
{
    const SessionInfo s = sample();
    const QJsonObject json = toJson(s);
    EXPECT_EQ(json.size(), 18);
    // Dates are seconds since 2001-01-01 UTC.
    EXPECT_DOUBLE_EQ(json.value(QLatin1String("start")).toDouble(), 1735725600.123 - 978307200.0);
    EXPECT_EQ(json.value(QLatin1String("source")).toString(), QStringLiteral("codex"));
    const auto back = sessionInfoFromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    EXPECT_EQ(qHash(*back), qHash(s));

    SessionInfo other = s;
    other.mtime = other.mtime.addSecs(1);
    EXPECT_NE(other, s);
}

TEST(SessionInfoTest, DecodingIsStrict)
{
    const QJsonObject good = toJson(sample());
    struct Case
    {
        const char* key;
        QJsonValue value; // Undefined: the key is removed
        bool decodes;
    };
    const Case cases[] = {
        {"archived", QJsonValue::Undefined, false},
        {"id", QJsonValue::Undefined, false},
        {"prompts", QJsonValue::Undefined, false},
        {"mtime", QJsonValue::Undefined, false},
        {"source", QStringLiteral("gemini"), false},
        {"userCount", QStringLiteral("2"), false},
        {"userCount", 2.5, false},
        {"userCount", 2147483648.0, false},
        {"size", 9223372036854775808.0, false}, // one past the largest 64-bit size
        {"inOrigin", 1, false},
        {"prompts", QJsonArray{QStringLiteral("a"), 3}, false},
        {"start", QStringLiteral("2025-01-01T00:00:00Z"), false},
        {"start", QJsonValue::Undefined, true},
        {"end", QJsonValue::Undefined, true},
    };
    for (const Case& c : cases) {
        QJsonObject o = good;
        if (c.value.isUndefined())
            o.remove(QLatin1String(c.key));
        else
            o.insert(QLatin1String(c.key), c.value);
        EXPECT_EQ(sessionInfoFromJson(o).has_value(), c.decodes) << c.key;
    }
    QJsonObject noDates = good;
    noDates.remove(QLatin1String("start"));
    noDates.remove(QLatin1String("end"));
    const auto decoded = sessionInfoFromJson(noDates);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->start);
    EXPECT_FALSE(decoded->end);
}

TEST(SessionInfoTest, SourcesAndFamilies)
{
    EXPECT_EQ(allSources(), (QList<Source>{Source::claude, Source::codex, Source::chatgpt}));
    for (Source s : allSources())
        EXPECT_EQ(sourceFromRawValue(sourceRawValue(s)), s);
    EXPECT_FALSE(sourceFromRawValue(QStringLiteral("Claude")));
    EXPECT_EQ(familyOf(Source::claude), Family::claude);
    EXPECT_EQ(familyOf(Source::codex), Family::openai);
    EXPECT_EQ(familyOf(Source::chatgpt), Family::openai);
    EXPECT_EQ(allFamilies(), (QList<Family>{Family::claude, Family::openai}));
    for (Family f : allFamilies())
        EXPECT_EQ(familyFromRawValue(familyRawValue(f)), f);
    EXPECT_FALSE(familyFromRawValue(QStringLiteral("codex")));
    EXPECT_EQ(originRoot(Source::claude), Paths::claudeDir() + QStringLiteral("/projects"));
    EXPECT_EQ(originRoot(Source::codex), Paths::codexDir() + QStringLiteral("/sessions"));
    EXPECT_FALSE(originRoot(Source::chatgpt));
}
