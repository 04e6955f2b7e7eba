// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "Sandbox.h"
#include "catalogue/Access.h"
#include "catalogue/ClaudeSettings.h"
#include "catalogue/Paths.h"

namespace {

class ClaudeSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        Access::clearRoots();
        QDir().mkpath(Paths::claudeDir());
    }

    static QString file() { return Paths::claudeDir() + QStringLiteral("/settings.json"); }
    static QString copy() { return file() + QStringLiteral(".bak-quorvantel"); }

    static unsigned modeOf(const QString& path)
    {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    }
};

} // namespace

TEST_F(ClaudeSettingsTest, ReadsForeverFromAWholeNumberAbove3649)
{
    struct Case
    {
        const char* text; // nullptr: no file
        bool expected;
    } cases[] = {
        {"{\"cleanupPeriodDays\": 3650}", true},
        {"{\"cleanupPeriodDays\": 3650.0}", true},
        {"{\"cleanupPeriodDays\": 36500, \"model\": \"opus\"}", true},
        {"{\"cleanupPeriodDays\": 3649}", false},
        {"{\"cleanupPeriodDays\": 3650.5}", false},
        {"{\"cleanupPeriodDays\": \"3650\"}", false},
        {"{\"cleanupPeriodDays\": true}", false},
        {"{\"model\": \"opus\"}", false},
        {"{}", false},
        {"[3650]", false},
        {"{\"cleanupPeriodDays\": 3650", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        QFile::remove(file());
        if (c.text)
            writeFile(file(), c.text);
        EXPECT_EQ(ClaudeSettings::keepsForever(), c.expected);
    }
}

TEST_F(ClaudeSettingsTest, KeepForeverKeepsTheOtherKeysAndACopyOfTheBytes)
{
    const QByteArray before = "{\"statusLine\":{\"command\":\"~/bin/"
                              "linea.sh\"},\"cleanupPeriodDays\":30,\"apiKeyHelper\":\"/usr/local/bin/clave\"}";
    writeFile(file(), before);
    ::chmod(QFile::encodeName(file()).constData(), 0600);

    ASSERT_TRUE(ClaudeSettings::keepForever());
    EXPECT_TRUE(ClaudeSettings::keepsForever());
    EXPECT_EQ(readFile(copy()), before);
    const QByteArray after = readFile(file());
    const QJsonObject obj = QJsonDocument::fromJson(after).object();
    EXPECT_EQ(obj.value(QStringLiteral("cleanupPeriodDays")).toInt(), 36500);
    EXPECT_EQ(obj.value(QStringLiteral("apiKeyHelper")).toString(), QStringLiteral("/usr/local/bin/clave"));
    EXPECT_EQ(obj.value(QStringLiteral("statusLine")).toObject().value(QStringLiteral("command")).toString(),
              QStringLiteral("~/bin/linea.sh"));
    // Pretty-printed, keys sorted, slashes as they are.
    EXPECT_TRUE(after.contains("\n    \"apiKeyHelper\": \"/usr/local/bin/clave\""));
    EXPECT_LT(after.indexOf("apiKeyHelper"), after.indexOf("cleanupPeriodDays"));
    EXPECT_LT(after.indexOf("cleanupPeriodDays"), after.indexOf("statusLine"));
    // The file can hold keys: neither it nor its copy becomes readable to others.
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(copy()), 0600u);

    // A second call copies the already changed file.
    ASSERT_TRUE(ClaudeSettings::keepForever());
    EXPECT_EQ(readFile(copy()), after);
}

TEST_F(ClaudeSettingsTest, AFileThatIsNoObjectIsNeverTouched)
{
    for (const QByteArray& text :
         {QByteArray("[1, 2]"), QByteArray("{\"cleanupPeriodDays\": "), QByteArray("\"texto\"")}) {
        SCOPED_TRACE(text.constData());
        writeFile(file(), text);
        writeFile(copy(), "copia anterior");
        EXPECT_FALSE(ClaudeSettings::keepForever());
        EXPECT_EQ(readFile(file()), text);
        EXPECT_EQ(readFile(copy()), "copia anterior");
    }
}

TEST_F(ClaudeSettingsTest, AMissingFileIsCreatedWithTheOneKeyAndNoCopy)
{
    ASSERT_TRUE(ClaudeSettings::keepForever());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(file())).object(),
              QJsonObject({{QStringLiteral("cleanupPeriodDays"), 36500}}));
    EXPECT_FALSE(QFileInfo::exists(copy()));
}

TEST_F(ClaudeSettingsTest, WithoutTheClaudeFolderNothingIsWritten)
{
    ASSERT_TRUE(QDir(Paths::claudeDir()).removeRecursively());
    EXPECT_FALSE(ClaudeSettings::keepForever());
    EXPECT_FALSE(QFileInfo::exists(Paths::claudeDir()));
}

TEST_F(ClaudeSettingsTest, ALinkedSettingsFileIsChangedWhereItLives)
{
    const QString real = Sandbox::current().root() + QStringLiteral("/dotfiles/claude-settings.json");
    writeFile(real, "{\"cleanupPeriodDays\": 30}");
    ASSERT_TRUE(QFile::link(real, file()));
    ASSERT_TRUE(ClaudeSettings::keepForever());
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    EXPECT_TRUE(ClaudeSettings::keepsForever());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(real)).object().value(QStringLiteral("cleanupPeriodDays")).toInt(),
              36500);
}

TEST_F(ClaudeSettingsTest, ACopyThatCannotBeWrittenDoesNotStopTheChange)
{
    writeFile(file(), "{\"cleanupPeriodDays\": 30}");
    ASSERT_TRUE(QDir().mkpath(copy())); // a folder where the copy would go
    EXPECT_TRUE(ClaudeSettings::keepForever());
    EXPECT_TRUE(ClaudeSettings::keepsForever());
    EXPECT_TRUE(QFileInfo(copy()).isDir());
}
