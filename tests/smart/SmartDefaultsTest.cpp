// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "smart/SmartDefaults.h"

namespace {

void writeCache(const QByteArray& json)
{
    ASSERT_TRUE(writeFile(Paths::codexDir() + QStringLiteral("/models_cache.json"), json));
}

} // namespace

TEST(SmartDefaults, ClaudeIsAlwaysHaiku)
{
    EXPECT_EQ(SmartDefaults::simpleModel(Source::claude), QStringLiteral("claude-haiku-5-5"));
    writeCache(R"({"models":[{"slug":"fast-one","description":"Fast","priority":1}]})");
    ASSERT_TRUE(writeFile(Paths::claudeDir() + QStringLiteral("/settings.json"), R"({"model":"opus"})"));
    EXPECT_EQ(SmartDefaults::simpleModel(Source::claude), QStringLiteral("claude-haiku-5-5"));
}

TEST(SmartDefaults, CodexTakesTheFirstEasierOrFastModel)
{
    EXPECT_EQ(SmartDefaults::simpleModel(Source::codex), QString()); // no catalogue
    writeCache(R"({"models":[{"slug":"big","description":"For hard work","priority":1}]})");
    EXPECT_EQ(SmartDefaults::simpleModel(Source::codex), QString());
    // Catalogue order (by priority) decides, not the file's order.
    writeCache(R"({"models":[
        {"slug":"later","description":"For easier tasks","priority":5},
        {"slug":"caps","description":"The FAST one","priority":3},
        {"slug":"hidden","description":"fast","priority":1,"visibility":"hide"},
        {"slug":"big","description":"For big work","priority":4}
    ]})");
    EXPECT_EQ(SmartDefaults::simpleModel(Source::codex), QStringLiteral("caps"));
    EXPECT_EQ(SmartDefaults::simpleModel(Source::chatgpt), QStringLiteral("caps"));
}

// With the catalogue the real Codex ships, the first model that speaks of
// fast or easier work comes before the cheap one by priority.
TEST(SmartDefaults, CodexWithTheRealCatalogue)
{
    QFile f(QStringLiteral(QV_TEST_DATA "/launch/models_cache.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    writeCache(f.readAll());
    EXPECT_EQ(SmartDefaults::simpleModel(Source::codex), QStringLiteral("gpt-6.2-sol"));
}
