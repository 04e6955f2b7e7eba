// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "Sandbox.h"
#include "app/CliModes.h"
#include "app/CommandLine.h"

using CommandLine::Mode;

namespace {

// Puts a program name in front, as in a real argument list, so the first word of a case has index
// 1.
CommandLine::Choice pick(const QStringList& words)
{
    return CommandLine::choose(QStringList{QStringLiteral("QuorvantelAI")} + words);
}

ProcessRun runProgram(const QStringList& args)
{
    return runProcess(QStringLiteral(QV_PROGRAM), args);
}

} // namespace

// Modes are tried in a fixed order, not in the order of the words: `--list --backup` gives Backup
// at index 2. A mode short of its arguments is passed over: in `--render-ui a --l10n` two words
// follow where three are needed, so L10n is chosen at index 3. `boveda` and `--claude-limites`
// count as the first word; after another word they are ignored.
TEST(CommandLine, WordsAreTestedInTheFixedOrder)
{
    struct Case
    {
        QStringList words;
        Mode mode;
        // Position of the mode's word in the whole argument list, with the program name at 0, or
        // -1 when the windowed application is chosen.
        int index;
    } cases[] = {
        {{}, Mode::Windowed, -1},
        {{"boveda"}, Mode::Vault, 1},
        {{"boveda", "lista"}, Mode::Vault, 1},
        {{"--x", "boveda"}, Mode::Windowed, -1},
        {{"--list", "--backup"}, Mode::Backup, 2},
        {{"--backup", "--list"}, Mode::Backup, 1},
        {{"--import-chatgpt"}, Mode::Windowed, -1},
        {{"--import-chatgpt", "x.zip", "--list"}, Mode::ImportChatGPT, 1},
        {{"--list", "--import-chatgpt"}, Mode::List, 1},
        {{"--render-ui", "a", "b"}, Mode::Windowed, -1},
        {{"--render-ui", "a", "b", "claro"}, Mode::RenderUI, 1},
        {{"--render-ui", "a", "--l10n"}, Mode::L10n, 3},
        {{"--render-ide", "p", "o"}, Mode::RenderIDE, 1},
        {{"--render", "o"}, Mode::Render, 1},
        {{"--render"}, Mode::Windowed, -1},
        {{"--smart-bench", "c.json"}, Mode::SmartBench, 1},
        {{"--smart-test", "/tmp/x"}, Mode::SmartTest, 1},
        {{"--l10n", "--selftest"}, Mode::SelfTest, 2},
        {{"--L10N"}, Mode::Windowed, -1},
        {{"--claude-limites", "f.json"}, Mode::ClaudeLimits, 1},
        {{"--claude-limites", "f.json", "--backup"}, Mode::ClaudeLimits, 1},
        {{"--claude-limites"}, Mode::Windowed, -1},
        {{"--list", "--claude-limites", "f.json"}, Mode::List, 1},
        {{"boveda", "--claude-limites", "f.json"}, Mode::Vault, 1},
    };
    for (const auto& c : cases) {
        // Names the failing row by its words, as all rows share the same two checks.
        SCOPED_TRACE(qPrintable(c.words.join(u' ')));
        const auto choice = pick(c.words);
        EXPECT_EQ(choice.kind, c.mode);
        EXPECT_EQ(choice.index, c.index);
    }
}

TEST(Program, L10nPrintsTheCheckLine)
{
    const ProcessRun r = runProgram({QStringLiteral("--l10n")});
    EXPECT_EQ(r.exitCode, 0);
    // The line holds accents and an ellipsis, so the bytes are decoded as UTF-8 before comparing.
    // The newline at the end is part of what is checked.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("Pendiente | Último respaldo: 12:00 | Leyendo 1/5…\n"));
}

TEST(Program, VaultCommandWithoutTheApplicationNeverReportsSuccess)
{
    // No application is listening: the command has no answer to give.
    const ProcessRun r = runProgram({QStringLiteral("boveda"), QStringLiteral("lista")});
    // A run that crashed has the code -1, which is also not 0, so this check alone would let a
    // crash pass as a refusal.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.exitCode, -1) << "crashed";
}

TEST(Program, ImportWithoutFileFallsThroughToTheWindowedApplication)
{
    // No mode matches, so the windowed application starts; without a
    // display it says so and exits 1, and nothing was imported.
    const ProcessRun r = runProgram({QStringLiteral("--import-chatgpt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("necesita un escritorio gráfico")))
        << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(Program, StatusLineModeWritesTheRateLimitsQuietly)
{
    const QString file = Sandbox::current().support() + QStringLiteral("/claude-limites.json");
    // The first input has `rate_limits`, and the content of that key alone is written, without
    // `session_id` and with its keys in alphabetical order. The other two inputs lack it: the
    // program exits with 1 and leaves the file alone.
    struct Case
    {
        QByteArray input;
        int exitCode;
        QByteArray written; // empty: the file stays as it was
    } cases[] = {
        {R"({"session_id":"s","rate_limits":{"five_hour":{"used_percentage":7,"resets_at":1900000000}}})", 0,
         R"({"five_hour":{"resets_at":1900000000,"used_percentage":7}})"},
        {R"({"session_id":"s"})", 1, {}},
        {"", 1, {}},
    };
    // Lives outside the loop because the cases build on each other: after the first one writes the
    // file, the next two must find that same content still there. Reordering the rows would change
    // what they test.
    QByteArray expected;
    for (const Case& c : cases) {
        // The process is driven by hand here because the mode reads its data from standard input.
        QProcess p;
        QStringList env = Sandbox::current().environment();
        // With the display variables taken out, the mode has to work without any desktop, as a
        // command run by another tool may.
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [](const QString& e) {
                                     return e.startsWith(QLatin1String("DISPLAY="))
                                            || e.startsWith(QLatin1String("WAYLAND_DISPLAY="))
                                            || e.startsWith(QLatin1String("QT_QPA_PLATFORM="));
                                 }),
                  env.end());
        p.setEnvironment(env);
        p.start(QStringLiteral(QV_PROGRAM), {QStringLiteral("--claude-limites"), file});
        ASSERT_TRUE(p.waitForStarted());
        p.write(c.input);
        // Signals the end of the input. A program that reads to the end would otherwise wait until
        // the time limit below. The empty third input consists of nothing but this.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.input.constData();
        // Quiet holds for the failing inputs too: they are told apart by the exit code, with
        // nothing printed.
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
        if (!c.written.isEmpty())
            expected = c.written;
        EXPECT_EQ(readFile(file), expected);
    }
}

// Goes through the three states of the variable in turn: set to a folder, set but empty, and not
// set. A new path is made up in the last state alone.
TEST(CommandLine, SelfTestGetsAThrowAwaySupportFolderUnlessOneIsSet)
{
    const QString given = Sandbox::current().support();
    EXPECT_EQ(CliModes::prepareSelfTestSupport(), given); // already set: kept
    qputenv("QUORVANTEL_SUPPORT", "");
    EXPECT_EQ(CliModes::prepareSelfTestSupport(), QString()); // set, even empty: kept

    // Removing the variable differs from emptying it: the empty value just above was kept as a
    // choice.
    qunsetenv("QUORVANTEL_SUPPORT");
    const QString made = CliModes::prepareSelfTestSupport();
    const QString prefix = QDir::tempPath() + QLatin1String("/quorvantel-selftest-");
    ASSERT_TRUE(made.startsWith(prefix)) << qPrintable(made);
    // What follows the prefix must be a UUID in capitals without braces: 32 hex digits and 4
    // hyphens, 36 characters.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(made.mid(prefix.size()))
                    .hasMatch())
        << qPrintable(made);
    // The call also sets the variable, so code that reads it later in this process gets the same
    // folder.
    EXPECT_EQ(qEnvironmentVariable("QUORVANTEL_SUPPORT"), made);
    EXPECT_FALSE(QFileInfo::exists(made)); // not created here
    // The variable is now set, so a second call returns the first path instead of making up
    // another.
    EXPECT_EQ(CliModes::prepareSelfTestSupport(), made);
}

TEST(Program, InstallPutsTheProgramAndItsMarkerUnderThePrefix)
{
    const QString prefix = Sandbox::current().root() + QLatin1String("/prefix");
    const QString staged = Sandbox::current().root() + QLatin1String("/staged");
    // Straight under the prefix, and staged under DESTDIR as packagers do.
    const struct
    {
        QStringList extraEnv;
        // DESTDIR goes in front of the whole prefix. With a root of /r the two folders are
        // /r/prefix/bin and /r/staged/r/prefix/bin.
        QString bin;
    } cases[] = {
        {{}, prefix + QLatin1String("/bin")},
        {{QLatin1String("DESTDIR=") + staged}, staged + prefix + QLatin1String("/bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.bin));
        // Installs from the finished build folder, so the program must have been built before this
        // test runs.
        const ProcessRun install =
            runProcess(QStringLiteral("cmake"),
                       {QStringLiteral("--install"), QStringLiteral(QV_BINARY_DIR), QStringLiteral("--prefix"), prefix},
                       c.extraEnv);
        ASSERT_EQ(install.exitCode, 0) << install.out.constData() << install.err.constData();
        EXPECT_TRUE(QFileInfo(c.bin + QLatin1String("/QuorvantelAI")).isExecutable());
        EXPECT_TRUE(QFileInfo::exists(c.bin + QLatin1String("/quorvantel-installed")));
        // Runs the installed copy, not the one in the build tree, to show that it starts from its
        // new place.
        const ProcessRun r = runProcess(c.bin + QLatin1String("/QuorvantelAI"), {QStringLiteral("--l10n")});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith("Pendiente | "));
    }
    // The build tree itself carries no marker.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(QStringLiteral(QV_PROGRAM)).absolutePath()
                                   + QLatin1String("/quorvantel-installed")));
}
