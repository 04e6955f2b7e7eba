// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "Sandbox.h"
#include "base/Spawn.h"
#include "catalogue/Paths.h"
#include "usage/ClaudeLimits.h"

namespace {

// The settings text that capture() is expected to hand to claude, before any shell quoting.
// QJsonObject sorts its keys, so "command" comes before "type".
QString override(const QString& file)
{
    QJsonObject line{{QStringLiteral("command"), ClaudeLimits::statusCommand(file)},
                     {QStringLiteral("type"), QStringLiteral("command")}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("statusLine"), line}}).toJson(QJsonDocument::Compact));
}

// Runs the script as a shell would run a typed command, with input as its standard input when
// given. Errors are kept separate so that they cannot mix with the output compared in the tests.
Spawn::Outcome sh(const QString& script, const std::optional<QByteArray>& input = std::nullopt)
{
    Spawn::Options o;
    o.program = QStringLiteral("/bin/bash");
    o.arguments = {QStringLiteral("-c"), script};
    o.input = input;
    o.output = Spawn::Output::Separate;
    return Spawn::run(o);
}

} // namespace

TEST(ClaudeLimits, CaptureRewritesOnlyClaudeCommands)
{
    // The program is a setting of the whole process, so the tests that change it put it back to
    // empty at the end.
    ClaudeLimits::setProgram(QStringLiteral("/usr/bin/quorvantel"));
    const QString file = QStringLiteral("/data/claude-limites.json");
    QString inner = override(file);
    // Inside single quotes the shell cannot escape a quote, so each one becomes '\'': close the
    // string, add an escaped quote, open it again. The paths in the JSON are already quoted once,
    // so this is a second layer.
    inner.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    const QString quotedOverride = QLatin1Char('\'') + inner + QLatin1Char('\'');
    // Spells out the JSON in full, since the cases below build their expected text with the same
    // helper and would not notice a change in statusCommand().
    EXPECT_EQ(
        override(file),
        QStringLiteral(
            R"({"statusLine":{"command":"'/usr/bin/quorvantel' --claude-limites '/data/claude-limites.json' >/dev/null 2>&1","type":"command"}})"));
    // The option goes right after the word claude and before its own arguments. The command has to
    // begin with exactly that word: "claudette" and a leading space both leave it as it was.
    struct Case
    {
        QString command;
        QString result;
    } cases[] = {
        {QStringLiteral("claude"), QStringLiteral("claude --settings ") + quotedOverride},
        {QStringLiteral("claude --resume 'x'"),
         QStringLiteral("claude --settings ") + quotedOverride + QStringLiteral(" --resume 'x'")},
        {QStringLiteral("codex"), QStringLiteral("codex")},
        {QStringLiteral("claudette --x"), QStringLiteral("claudette --x")},
        {QStringLiteral(" claude"), QStringLiteral(" claude")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClaudeLimits::capture(c.command, file).toStdString(), c.result.toStdString());
    ClaudeLimits::setProgram({});
}

TEST(ClaudeLimits, InjectedCommandSurvivesTheShellAndWritesTheFile)
{
    // The hidden mode's interface stood in for by a script at an awkward path.
    const QString root = Sandbox::current().root();
    // The space and the apostrophe in this path, and in the file's below, break the command if
    // either layer of quoting is wrong.
    const QString program = root + QStringLiteral("/bin dir/it's prog");
    // Copies standard input to the file named by the second argument, but only when the first one
    // is the expected flag.
    writeFile(program, "#!/bin/sh\n[ \"$1\" = --claude-limites ] && cat > \"$2\"\n");
    // The injected command runs this file directly, so it needs the permission to execute.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ClaudeLimits::setProgram(program);
    const QString file = root + QStringLiteral("/sup port/it's limites.json");
    // The script's redirection creates the file but not its folder.
    QDir().mkpath(root + QStringLiteral("/sup port"));

    const QString command = ClaudeLimits::capture(QStringLiteral("claude --resume 'x'"), file);
    // A shell function named claude takes the place of the real program. Its first argument is
    // --settings, so $2 is the JSON after bash has removed the outer quoting; printf '%s' adds no
    // newline that would spoil the comparison.
    const auto echoed = sh(QStringLiteral("claude() { printf '%s' \"$2\"; }; ") + command);
    ASSERT_TRUE(echoed.succeeded());
    EXPECT_EQ(QString::fromUtf8(echoed.output), override(file));

    const QJsonObject line =
        QJsonDocument::fromJson(echoed.output).object().value(QStringLiteral("statusLine")).toObject();
    // Plays the part of claude: takes the command out of the JSON, runs it in a shell and feeds it
    // the status on standard input. This undoes the inner layer of quoting.
    const auto run = sh(line.value(QStringLiteral("command")).toString(), QByteArrayLiteral("{\"rate_limits\":{}}"));
    EXPECT_TRUE(run.succeeded());
    // The command sends both of its streams to /dev/null, so nothing of it would show in a status
    // line.
    EXPECT_TRUE(run.output.isEmpty());
    EXPECT_EQ(readFile(file), QByteArrayLiteral("{\"rate_limits\":{}}"));
    ClaudeLimits::setProgram({});
}

TEST(ClaudeLimits, StoreWritesTheRateLimitsMemberOnly)
{
    const QString file = Sandbox::current().support() + QStringLiteral("/claude-limites.json");
    ASSERT_TRUE(ClaudeLimits::store(
                    R"({"model":{"id":"x"},"rate_limits":{"five_hour":{"used_percentage":12.5,"resets_at":99}}})", file)
                    .ok());
    // The value of rate_limits is written without its wrapper and in compact form. The keys come
    // out sorted, so resets_at goes first although the input had it second.
    EXPECT_EQ(readFile(file), QByteArrayLiteral(R"({"five_hour":{"resets_at":99,"used_percentage":12.5}})"));
    // Without the member, or with bad input, the last good file stays.
    EXPECT_FALSE(ClaudeLimits::store(R"({"model":{}})", file).ok());
    EXPECT_FALSE(ClaudeLimits::store("no json", file).ok());
    // Both refused inputs must leave the earlier contents untouched, byte for byte.
    EXPECT_EQ(readFile(file), QByteArrayLiteral(R"({"five_hour":{"resets_at":99,"used_percentage":12.5}})"));
    EXPECT_EQ(ClaudeLimits::captureFile(), Paths::support() + QStringLiteral("/claude-limites.json"));
}

TEST(ClaudeLimits, ReadKeepsLiveWindowsInOrder)
{
    const QString file = Sandbox::current().root() + QStringLiteral("/l.json");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One hour after the same now that is passed to read(), so the result does not depend on how
    // long the test takes.
    const qint64 future = now.toSecsSinceEpoch() + 3600;
    // A window stays if its percentage is a number and its reset is in the future or missing. A
    // reset at second 1 is long past, and "x" is no percentage. The result goes from short to long
    // whatever the order in the file: five hours are 300 minutes, seven days 10080. An array or
    // cut-off JSON gives an empty list.
    struct Case
    {
        QByteArray json;
        QList<int> windows;
    } cases[] = {
        {QStringLiteral(
             R"({"five_hour":{"used_percentage":91,"resets_at":%1},"seven_day":{"used_percentage":5,"resets_at":1}})")
             .arg(future)
             .toUtf8(),
         {300}},
        {R"({"seven_day":{"used_percentage":40}})", {10080}},
        {QStringLiteral(R"({"seven_day":{"used_percentage":1,"resets_at":%1},"five_hour":{"used_percentage":2}})")
             .arg(future)
             .toUtf8(),
         {300, 10080}},
        {R"({"five_hour":{"resets_at":5},"seven_day":{"used_percentage":"x"}})", {}},
        {R"([1,2])", {}},
        {"{trunc", {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(file, c.json));
        const QList<UsageLimit> limits = ClaudeLimits::read(file, now);
        QList<int> windows;
        for (const UsageLimit& l : limits)
            windows << l.windowMinutes;
        EXPECT_EQ(windows, c.windows) << c.json.constData();
    }
    ASSERT_TRUE(writeFile(
        file, QStringLiteral(R"({"five_hour":{"used_percentage":91.5,"resets_at":%1}})").arg(future).toUtf8()));
    const auto limits = ClaudeLimits::read(file, now);
    ASSERT_EQ(limits.size(), 1);
    EXPECT_DOUBLE_EQ(limits[0].usedPercent, 91.5);
    EXPECT_EQ(limits[0].resetsAt, QDateTime::fromSecsSinceEpoch(future, Qt::UTC));
    // The limit is dated by the file's last change, as the JSON holds no time of its own.
    EXPECT_EQ(limits[0].date, QFileInfo(file).lastModified());
    // A missing file counts as no limits, not as an error.
    EXPECT_TRUE(ClaudeLimits::read(file + QStringLiteral(".no"), now).isEmpty());
}

TEST(ClaudeLimits, StatusLineProbeLooksAtTheThreeFilesOnly)
{
    const QString claude = Sandbox::current().root() + QStringLiteral("/claude");
    const QString project = Sandbox::current().root() + QStringLiteral("/p");
    QDir().mkpath(project);
    EXPECT_FALSE(ClaudeLimits::hasStatusLine(claude, project));
    // A decoy: settings.json directly in the project folder is not one of the files looked at.
    writeFile(project + QStringLiteral("/settings.json"), R"({"statusLine":{}})");
    // Text that is not JSON here, and an array in the next file, count as having no status line.
    writeFile(claude + QStringLiteral("/settings.json"), "not json");
    writeFile(project + QStringLiteral("/.claude/settings.json"), "[1]");
    EXPECT_FALSE(ClaudeLimits::hasStatusLine(claude, project));
    // The member's presence is enough, even with an empty object as its value.
    writeFile(project + QStringLiteral("/.claude/settings.local.json"), R"({"statusLine":{}})");
    EXPECT_TRUE(ClaudeLimits::hasStatusLine(claude, project));
}

TEST(ClaudeLimits, ClaudeGetsTheCaptureUnlessAStatusLineExists)
{
    const QString project = Sandbox::current().root() + QStringLiteral("/proj");
    QDir().mkpath(project);
    const QString captured = ClaudeLimits::capture(QStringLiteral("claude --resume 'x'"), ClaudeLimits::captureFile());
    // A lambda, so that the settings files are looked at again after each change below.
    auto runOf = [&] { return ClaudeLimits::commandFor(project, QStringLiteral("claude --resume 'x'")); };

    EXPECT_EQ(runOf(), captured);
    // An empty object in the first file does not count; the probe goes on.
    writeFile(Paths::claudeDir() + QStringLiteral("/settings.json"), "{}");
    EXPECT_EQ(runOf(), captured);
    writeFile(project + QStringLiteral("/.claude/settings.local.json"), R"({"statusLine": {"type": "command"}})");
    // Once the project has its own status line the command comes back as it was, because the
    // capture would override it.
    EXPECT_EQ(runOf(), QStringLiteral("claude --resume 'x'"));
    // Codex is never changed, and no command stays none.
    EXPECT_EQ(ClaudeLimits::commandFor(QStringLiteral("/tmp"), QStringLiteral("codex resume 1")),
              QStringLiteral("codex resume 1"));
    EXPECT_EQ(ClaudeLimits::commandFor(QStringLiteral("/tmp"), std::nullopt), std::nullopt);
}
