// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Sandbox.h"
#include "catalogue/ShellCommands.h"

namespace {

// A fake `claude` and `codex` on PATH that print their arguments, each
// followed by a NUL, so a test sees exactly the words the shell passed.
class ShellRun
{
public:
    ShellRun()
    {
        const QString bin = Sandbox::current().root() + QLatin1String("/fakebin");
        for (const char* tool : {"claude", "codex"}) {
            const QString path = bin + u'/' + QLatin1String(tool);
            writeFile(path, "#!/bin/sh\nprintf '%s\\0' \"$(basename \"$0\")\" \"$@\"\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_path = QLatin1String("PATH=") + bin + QLatin1String(":/usr/bin:/bin");
    }

    QStringList words(const QString& command) const
    {
        const ProcessRun run = runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, {m_path});
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        QStringList out;
        const QList<QByteArray> parts = run.out.split('\0');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            out.append(QString::fromUtf8(parts[i]));
        return out;
    }

private:
    QString m_path;
};

QString marker()
{
    return Sandbox::current().root() + QLatin1String("/pwned");
}

QString hostile(const char* pattern)
{
    return QString::fromUtf8(pattern).replace(QLatin1String("M"), marker());
}

} // namespace

TEST(ShellCommands, ExactCommandLines)
{
    const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    struct Case
    {
        std::optional<QString> got;
        QString want;
    } cases[] = {
        {ShellCommands::resume(false, id), QStringLiteral("claude --resume '") + id + u'\''},
        {ShellCommands::resume(true, id), QStringLiteral("codex resume '") + id + u'\''},
        {ShellCommands::start(false, {}), QStringLiteral("claude")},
        {ShellCommands::start(true, {}), QStringLiteral("codex")},
        {ShellCommands::start(false, QStringLiteral("opus")), QStringLiteral("claude --model 'opus'")},
        {ShellCommands::start(true, QStringLiteral("gpt-6-luna")), QStringLiteral("codex -m 'gpt-6-luna'")},
        {ShellCommands::fork(false, id, QStringLiteral("new-1"), QStringLiteral("opus")),
         QStringLiteral("claude --resume '") + id
             + QLatin1String("' --fork-session --session-id 'new-1' --model 'opus'")},
        {ShellCommands::fork(false, id, QStringLiteral("new-1"), {}),
         QStringLiteral("claude --resume '") + id + QLatin1String("' --fork-session --session-id 'new-1'")},
        {ShellCommands::fork(true, id, QStringLiteral("new-1"), QStringLiteral("gpt-6-luna")),
         QStringLiteral("codex fork -m 'gpt-6-luna' '") + id + u'\''},
        {ShellCommands::fork(true, id, QStringLiteral("new-1"), {}), QStringLiteral("codex fork '") + id + u'\''},
        {ShellCommands::quote(QStringLiteral("it's")), QStringLiteral("'it'\\''s'")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.got.has_value()) << c.want.toStdString();
        EXPECT_EQ(*c.got, c.want);
    }
    EXPECT_EQ(ShellCommands::resume(false, id)->size(), 54);
}

TEST(ShellCommands, IdentifierRule)
{
    const QString longest(128, u'a');
    struct Case
    {
        QString id;
        bool valid;
    } cases[] = {
        {QStringLiteral("a"), true},
        {longest, true},
        {QStringLiteral("A9._-z"), true},
        {QStringLiteral("9"), true},
        {longest + u'a', false},
        {QString(), false},
        {QStringLiteral(".x"), false},
        {QStringLiteral("-rf"), false},
        {QStringLiteral("_x"), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("a; touch /tmp/x"), false},
        {QStringLiteral("$(id)"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("a\n"), false},
        {QStringLiteral("ñandú"), false},
        {QStringLiteral("a'b"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShellCommands::isValidId(c.id), c.valid) << c.id.toStdString();
        EXPECT_EQ(ShellCommands::resume(false, c.id).has_value(), c.valid) << c.id.toStdString();
        EXPECT_EQ(ShellCommands::resume(true, c.id).has_value(), c.valid) << c.id.toStdString();
    }
}

TEST(ShellCommands, ForkChecksBothIdentifiersForBothTools)
{
    for (const bool codex : {false, true}) {
        EXPECT_FALSE(ShellCommands::fork(codex, QStringLiteral("abc"), QStringLiteral("a; rm -rf /"), {}));
        EXPECT_FALSE(ShellCommands::fork(codex, QStringLiteral("$(id)"), QStringLiteral("abc"), {}));
        EXPECT_TRUE(ShellCommands::fork(codex, QStringLiteral("abc"), QStringLiteral("def"), {}));
    }
}

// Hostile identifiers give no command at all; hostile model names reach the
// tool as one literal word, and nothing else runs.
TEST(ShellCommands, HostileValuesNeverReachTheShell)
{
    const char* const values[] = {
        "a; touch M",
        "$(touch M)",
        "`touch M`",
        "x'; touch M; echo '",
        "x'\\''; touch M #",
        "\"; touch M; \"",
        "a\ntouch M",
        "a && touch M",
        "a | touch M",
        "${IFS}touch${IFS}M",
        "'",
        "''",
        "\\",
        "-m x --yolo",
        "😀 ñ",
    };
    const ShellRun shell;
    const QString id = QStringLiteral("abc-123");
    for (const char* raw : values) {
        const QString value = hostile(raw);
        SCOPED_TRACE(value.toStdString());
        EXPECT_FALSE(ShellCommands::resume(false, value));
        EXPECT_FALSE(ShellCommands::resume(true, value));
        EXPECT_FALSE(ShellCommands::fork(false, value, id, {}));
        EXPECT_FALSE(ShellCommands::fork(true, id, value, {}));

        EXPECT_EQ(shell.words(ShellCommands::start(false, value)),
                  (QStringList{QStringLiteral("claude"), QStringLiteral("--model"), value}));
        EXPECT_EQ(shell.words(ShellCommands::start(true, value)),
                  (QStringList{QStringLiteral("codex"), QStringLiteral("-m"), value}));
        EXPECT_EQ(
            shell.words(*ShellCommands::fork(false, id, QStringLiteral("new-9"), value)),
            (QStringList{QStringLiteral("claude"), QStringLiteral("--resume"), id, QStringLiteral("--fork-session"),
                         QStringLiteral("--session-id"), QStringLiteral("new-9"), QStringLiteral("--model"), value}));
        EXPECT_EQ(shell.words(*ShellCommands::fork(true, id, QStringLiteral("new-9"), value)),
                  (QStringList{QStringLiteral("codex"), QStringLiteral("fork"), QStringLiteral("-m"), value, id}));
        // As an argument of echo, too.
        const ProcessRun echo =
            runProcess(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QLatin1String("printf '%s' ") + ShellCommands::quote(value)});
        EXPECT_EQ(QString::fromUtf8(echo.out), value);
        EXPECT_FALSE(QFileInfo::exists(marker()));
    }
    EXPECT_EQ(shell.words(*ShellCommands::resume(true, id)),
              (QStringList{QStringLiteral("codex"), QStringLiteral("resume"), id}));
}
