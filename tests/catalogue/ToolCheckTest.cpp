// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <thread>
#include <vector>

#include <csignal>
#include <pwd.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "RealTools.h"
#include "Sandbox.h"
#include "base/Spawn.h"
#include "catalogue/Access.h"
#include "catalogue/Paths.h"
#include "catalogue/ToolCheck.h"

namespace {

QString home()
{
    return Paths::home();
}

void writeScript(const QString& path, const QByteArray& body)
{
    ASSERT_TRUE(writeFile(path, "#!/bin/sh\n" + body));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString fixture(const char* name)
{
    return QString::fromUtf8(readFile(QLatin1String(QV_TEST_DATA "/catalogue/tools/") + QLatin1String(name)));
}

// Every login shell the account may have reads one of these in the
// sandbox home; the line counts the runs and `body` does the rest.
void writeProfiles(const QByteArray& body)
{
    const QByteArray text = "echo run >> \"$HOME/shell-runs\"\n" + body;
    for (const char* f : {"/.profile", "/.bash_profile", "/.zprofile"})
        ASSERT_TRUE(writeFile(home() + QLatin1String(f), text));
}

int shellRuns()
{
    return int(readFile(home() + QLatin1String("/shell-runs")).count('\n'));
}

bool processEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    // A zombie waiting for a reaper that never comes is gone as well.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype paren = stat.lastIndexOf(')');
    return paren > 0 && (stat.mid(paren + 2, 1) == "Z" || stat.mid(paren + 2, 1) == "X");
}

// A process killed a moment ago may take a little while to finish dying.
bool processGone(qint64 pid)
{
    for (int i = 0; i < 1000; ++i) {
        if (processEnded(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return processEnded(pid);
}

// The lookup tests build their tools in the throw-away home; a copy
// installed for the whole machine, in a fixed folder tried before or after
// the home's, would answer in their place.
std::optional<QString> installedSystemWide(const char* name)
{
    for (const char* folder : {"/opt/homebrew/bin", "/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin", "/usr/bin"}) {
        const QString path = QLatin1String(folder) + u'/' + QLatin1String(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

// The profiles written above are read by the sh family of login shells
// (also /bin/sh, taken when the account has no usable shell); a test
// account with another kind of shell cannot run the lookup tests.
std::optional<QString> otherKindOfLoginShell()
{
    const passwd* pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_shell || !*pw->pw_shell || !QFileInfo(QString::fromLocal8Bit(pw->pw_shell)).isExecutable())
        return std::nullopt;
    const QString shell = QString::fromLocal8Bit(pw->pw_shell);
    const QString base = QFileInfo(shell).fileName();
    for (const char* known : {"sh", "bash", "dash", "zsh", "ksh", "mksh", "nologin", "false"}) {
        if (base == QLatin1String(known))
            return std::nullopt;
    }
    return shell;
}

#define SKIP_UNLESS_SH_LOGIN_SHELL()                                                                                   \
    if (const std::optional<QString> shell = otherKindOfLoginShell())                                                  \
    GTEST_SKIP() << "the account's login shell " << shell->toStdString() << " reads no sh profile"

#define SKIP_IF_INSTALLED_SYSTEM_WIDE(name)                                                                            \
    if (const std::optional<QString> found = installedSystemWide(name))                                                \
    GTEST_SKIP() << "this machine has " << found->toStdString()

} // namespace

class ToolCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        Access::clearRoots();
        ToolCheck::resetForTesting();
        qunsetenv("NPM_CONFIG_PREFIX");
        qunsetenv("npm_config_prefix");
        qunsetenv("NVM_DIR");
        qunsetenv("ANTHROPIC_API_KEY");
        qunsetenv("OPENAI_API_KEY");
    }
};

TEST_F(ToolCheckTest, CandidateFoldersInOrder)
{
    qputenv("NPM_CONFIG_PREFIX", "/srv/npm");
    ASSERT_TRUE(
        writeFile(home() + QLatin1String("/.npmrc"), "registry=https://example.invalid\nprefix = ~/npm-prefix\n"));
    const QString h = home();
    const QStringList expected{
        h + QLatin1String("/.local/bin"),    h + QLatin1String("/.claude/local"),
        QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/home/linuxbrew/.linuxbrew/bin"),
        QStringLiteral("/usr/local/bin"),    h + QLatin1String("/.npm-global/bin"),
        QStringLiteral("/srv/npm/bin"),      h + QLatin1String("/npm-prefix/bin"),
        h + QLatin1String("/.bun/bin"),      h + QLatin1String("/.volta/bin"),
        h + QLatin1String("/.cargo/bin"),    h + QLatin1String("/bin"),
        QStringLiteral("/usr/bin"),
    };
    EXPECT_EQ(ToolCheck::candidateFolders(), expected);
}

TEST_F(ToolCheckTest, FixedFoldersWinInOrderAndNeedAnExecutableFile)
{
    SKIP_IF_INSTALLED_SYSTEM_WIDE("claude");
    SKIP_IF_INSTALLED_SYSTEM_WIDE("codex");
    writeProfiles("");
    writeScript(home() + QLatin1String("/bin/claude"), "exit 0\n");
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("claude")), home() + QLatin1String("/bin/claude"));
    writeScript(home() + QLatin1String("/.local/bin/claude"), "exit 0\n");
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("claude")), home() + QLatin1String("/.local/bin/claude"));

    // Neither a file without the execute bit nor a folder counts.
    ASSERT_TRUE(writeFile(home() + QLatin1String("/.local/bin/codex"), "#!/bin/sh\n"));
    ASSERT_TRUE(QDir().mkpath(home() + QLatin1String("/.claude/local/codex")));
    writeScript(home() + QLatin1String("/.cargo/bin/codex"), "exit 0\n");
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("codex")), home() + QLatin1String("/.cargo/bin/codex"));
    EXPECT_EQ(shellRuns(), 0);
}

TEST_F(ToolCheckTest, NvmVersionFolderFoundWithoutAShellInListingOrder)
{
    SKIP_IF_INSTALLED_SYSTEM_WIDE("codex");
    writeProfiles("");
    const QString node = home() + QLatin1String("/.nvm/versions/node");
    for (const char* v : {"v18.20.0", "v22.11.0", "v20.1.0"})
        writeScript(node + u'/' + QLatin1String(v) + QLatin1String("/bin/codex"), "exit 0\n");
    const QStringList listing = QDir(node).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    ASSERT_EQ(listing.size(), 3);
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("codex")),
              node + u'/' + listing.front() + QLatin1String("/bin/codex"));
    EXPECT_EQ(shellRuns(), 0);
}

TEST_F(ToolCheckTest, LoginShellLookupTakesTheLastLineAndIsCached)
{
    SKIP_UNLESS_SH_LOGIN_SHELL();
    SKIP_IF_INSTALLED_SYSTEM_WIDE("claude");
    SKIP_IF_INSTALLED_SYSTEM_WIDE("codex");
    const QString hidden = home() + QLatin1String("/opt/tools");
    writeScript(hidden + QLatin1String("/claude"), "exit 0\n");
    writeProfiles("echo 'Bienvenido de nuevo'\nPATH=\"$HOME/opt/tools:$PATH\"; export PATH\n"
                  "alias codex='echo sin instalar'\n");
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("claude")), hidden + QLatin1String("/claude"));
    EXPECT_EQ(shellRuns(), 1);
    // An alias description is no path; not found, and that answer is cached.
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("codex")), std::nullopt);
    EXPECT_EQ(shellRuns(), 2);
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("codex")), std::nullopt);
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("claude")), hidden + QLatin1String("/claude"));
    EXPECT_EQ(shellRuns(), 2);
    // Other names never start a shell.
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("git-fake-tool")), std::nullopt);
    EXPECT_EQ(shellRuns(), 2);

    // The user installs Codex: a forced check finds it at once.
    writeScript(hidden + QLatin1String("/codex"), "echo 'Not logged in'; exit 1\n");
    writeProfiles("echo 'Bienvenido de nuevo'\nPATH=\"$HOME/opt/tools:$PATH\"; export PATH\n");
    EXPECT_EQ(ToolCheck::check(false).codexPath, std::nullopt);
    const ToolCheck::Status forced = ToolCheck::check(true);
    EXPECT_EQ(forced.codexPath, hidden + QLatin1String("/codex"));
    EXPECT_EQ(forced.codexSignedIn, false);
}

// A login shell that hangs in its start-up files is cut off at its time-out;
// the empty answer is cached like any other.
TEST_F(ToolCheckTest, HangingLoginShellGivesNoPath)
{
    SKIP_UNLESS_SH_LOGIN_SHELL();
    SKIP_IF_INSTALLED_SYSTEM_WIDE("claude");
    writeProfiles("echo $$ > \"$HOME/shell-pid\"\nsleep 60\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("claude")), std::nullopt);
    // Cut off by the time-out, not by the profile's minute of sleep.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 45.0);
    EXPECT_TRUE(processGone(readFile(home() + QLatin1String("/shell-pid")).trimmed().toLongLong()));
    EXPECT_EQ(ToolCheck::findBinary(QStringLiteral("claude")), std::nullopt);
    EXPECT_EQ(shellRuns(), 1);
}

TEST_F(ToolCheckTest, NoExecutableMeansNoStateAndFoldersStillCount)
{
    SKIP_IF_INSTALLED_SYSTEM_WIDE("claude");
    SKIP_IF_INSTALLED_SYSTEM_WIDE("codex");
    writeProfiles("");
    ASSERT_TRUE(QDir().mkpath(home() + QLatin1String("/.claude/projects")));
    const QString granted = Sandbox::current().root() + QLatin1String("/elsewhere/codex-data");
    ASSERT_TRUE(QDir().mkpath(granted + QLatin1String("/sessions")));
    ASSERT_TRUE(Access::grant(Folder::codex, granted));
    const ToolCheck::Status s = ToolCheck::check(false);
    EXPECT_EQ(s, (ToolCheck::Status{.claudeFolder = true, .codexFolder = true}));
    EXPECT_TRUE(s.claude());
    EXPECT_TRUE(s.codex());
    EXPECT_FALSE(ToolCheck::Status{}.claude());
}

TEST_F(ToolCheckTest, SignInStateIsCachedUntilForced)
{
    writeProfiles("");
    const QString log = home() + QLatin1String("/claude-calls");
    writeScript(home() + QLatin1String("/.local/bin/claude"),
                "echo \"$1 $2 $CLAUDE_CODE_FORCE_SESSION_PERSISTENCE ${CLAUDECODE:-unset}\" >> \"$HOME/claude-calls\"\n"
                "echo 'Warning: something'\necho '{\"loggedIn\": true, \"authMethod\": \"claude.ai\"}'\n");
    qputenv("CLAUDECODE", "1");
    EXPECT_EQ(ToolCheck::check(false).claudeSignedIn, true);
    EXPECT_EQ(ToolCheck::check(false).claudeSignedIn, true);
    EXPECT_EQ(readFile(log), "auth status 1 unset\n");
    EXPECT_EQ(ToolCheck::check(true).claudeSignedIn, true);
    EXPECT_EQ(readFile(log).count('\n'), 2);
    qunsetenv("CLAUDECODE");
}

// A status command that sleeps past its time-out with a grandchild on its
// output pipe, or that ends and leaves such a grandchild, does not hold the
// check past the time-out, and nothing either started survives.
TEST_F(ToolCheckTest, StatusCommandsCannotHangTheCheck)
{
    writeProfiles("");
    const QString pids = home() + QLatin1String("/pids");
    writeScript(home() + QLatin1String("/.local/bin/claude"),
                "sleep 300 &\necho $! >> \"$HOME/pids\"\necho $$ >> \"$HOME/pids\"\n"
                "echo '{\"loggedIn\": true}'\nsleep 300\n");
    writeScript(home() + QLatin1String("/.local/bin/codex"),
                "sleep 300 &\necho $! >> \"$HOME/pids\"\necho 'Not logged in'\nexit 1\n");
    const auto start = std::chrono::steady_clock::now();
    const ToolCheck::Status s = ToolCheck::check(false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Claude Code was cut off at its time-out; what it printed still counts.
    EXPECT_EQ(s.claudeSignedIn, true);
    EXPECT_EQ(s.codexSignedIn, false);
    EXPECT_LT(seconds, 20.0);
    const QList<QByteArray> lines = readFile(pids).split('\n');
    int checked = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(processGone(line.toLongLong())) << line.constData();
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

// A grandchild that leaves the process group (a session of its own) cannot
// be signalled with it, but still holding the pipe it does not hold the
// check: reading stops soon after the command itself ended.
TEST_F(ToolCheckTest, DetachedGrandchildDoesNotHoldTheCheck)
{
    if (!QFileInfo(QStringLiteral("/usr/bin/setsid")).isExecutable())
        GTEST_SKIP() << "no setsid(1) here";
    writeProfiles("");
    writeScript(
        home() + QLatin1String("/.local/bin/claude"),
        "/usr/bin/setsid sh -c 'echo $$ > \"$HOME/detached.tmp\"; mv \"$HOME/detached.tmp\" \"$HOME/detached\"; "
        "exec sleep 300' &\n"
        "while [ ! -s \"$HOME/detached\" ]; do sleep 0.05; done\n"
        "echo '{\"loggedIn\": false}'\nexit 1\n");
    const auto start = std::chrono::steady_clock::now();
    const ToolCheck::Status s = ToolCheck::check(false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const qint64 detached = readFile(home() + QLatin1String("/detached")).trimmed().toLongLong();
    ASSERT_GT(detached, 0);
    if (!processGone(detached))
        ::kill(pid_t(detached), SIGKILL);
    EXPECT_EQ(s.claudeSignedIn, false);
    EXPECT_LT(seconds, 20.0);
}

// Checks from several threads at once share the caches safely: one shell
// lookup for the tool found only through the shell, and the same answer
// everywhere.
TEST_F(ToolCheckTest, ConcurrentChecksAgree)
{
    SKIP_UNLESS_SH_LOGIN_SHELL();
    SKIP_IF_INSTALLED_SYSTEM_WIDE("codex");
    writeScript(home() + QLatin1String("/opt/tools/codex"), "sleep 0.2; echo 'Logged in using ChatGPT'\n");
    writeScript(home() + QLatin1String("/.local/bin/claude"), "echo '{\"loggedIn\": false}'; exit 1\n");
    writeProfiles("PATH=\"$HOME/opt/tools:$PATH\"; export PATH\n");
    std::vector<ToolCheck::Status> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = ToolCheck::check(i % 3 == 0); });
    for (auto& t : threads)
        t.join();
    const ToolCheck::Status expected{.claudePath = home() + QLatin1String("/.local/bin/claude"),
                                     .codexPath = home() + QLatin1String("/opt/tools/codex"),
                                     .claudeSignedIn = false,
                                     .codexSignedIn = true};
    for (const ToolCheck::Status& r : results)
        EXPECT_EQ(r, expected);
    EXPECT_GE(shellRuns(), 1);
    EXPECT_LE(shellRuns(), 3); // one, plus at most one per forced check emptying the cache
}

TEST(ToolCheckParsers, ClaudeAuth)
{
    struct Case
    {
        QString output;
        std::optional<bool> expected;
    } cases[] = {
        {fixture("claude-auth-status-signed-out.txt"), false},
        {fixture("claude-auth-status-api-key.txt"), true},
        {QStringLiteral("Warning: update available\n{\"loggedIn\": true}\n"), true},
        {QStringLiteral("{\n  \"loggedIn\": true,\n  \"x\": {\"y\": 1}\n}\ntrailing text"), true},
        {QStringLiteral("{\"loggedIn\": false}"), false},
        {QStringLiteral("{\"loggedIn\": 1}"), true},
        {QStringLiteral("{\"loggedIn\": 0}"), false},
        {QStringLiteral("{\"loggedIn\": 2}"), std::nullopt},
        {QStringLiteral("{\"loggedIn\": \"true\"}"), std::nullopt},
        {QStringLiteral("{\"loggedIn\": null}"), std::nullopt},
        {QStringLiteral("{}"), std::nullopt},
        {QStringLiteral("{\"other\": true}"), std::nullopt},
        {QStringLiteral("error"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("} {"), std::nullopt},
        {QStringLiteral("{not json}"), std::nullopt},
        {QStringLiteral("[{\"loggedIn\": true}]"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolCheck::parseClaudeAuth(c.output), c.expected) << c.output.toStdString();
}

TEST(ToolCheckParsers, CodexLogin)
{
    struct Case
    {
        QString output;
        int exitCode;
        std::optional<bool> expected;
    } cases[] = {
        {fixture("codex-login-status-signed-out.txt"), 1, false},
        // A stored API key is what codex runs with (it is checked when a
        // request is sent).
        {fixture("codex-login-status-api-key.txt"), 0, true},
        {QStringLiteral("Logged in using ChatGPT"), 0, true},
        {QStringLiteral("Not logged in"), 1, false},
        {QStringLiteral("NOT LOGGED IN"), 0, false},
        {QStringLiteral("You are not signed in, although you logged in before"), 0, false},
        {QStringLiteral("something else"), 0, std::nullopt},
        {QStringLiteral("something else"), 2, false},
        {QString(), -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolCheck::parseCodexLogin(c.output, c.exitCode), c.expected) << c.output.toStdString();
}

TEST(ToolCheckParsers, CodexProvider)
{
    struct Case
    {
        const char* config;
        const char* provider;
    } cases[] = {
        {"", "openai"},
        {"model = \"gpt-5\"\n", "openai"},
        {"model_provider = \"standin\"\n[model_providers.standin]\nbase_url = \"http://127.0.0.1:1/v1\"\n", "standin"},
        {"model_provider='local' # own server\r\n", "local"},
        // Only the top level and the active profile count.
        {"[model_providers.x]\nmodel_provider = \"x\"\n", "openai"},
        {"# model_provider = \"x\"\n", "openai"},
        {"profile = \"casa\"\nmodel_provider = \"openai\"\n[profiles.casa]\nmodel_provider = \"ollama\"\n", "ollama"},
        {"profile = \"otro\"\nmodel_provider = \"azure\"\n[profiles.casa]\nmodel_provider = \"ollama\"\n", "azure"},
        {"profile = \"mi perfil\"\n[profiles.\"mi perfil\"]\nmodel_provider = \"lm#studio\"\n", "lm#studio"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolCheck::parseCodexProvider(QString::fromUtf8(c.config)), QString::fromUtf8(c.provider))
            << c.config;
}

// The real tools in the sandbox home, through the whole check.
TEST_F(ToolCheckTest, RealToolsSignedOutAndWithKeys)
{
    writeProfiles("");
    const QString tools = RealTools::dir();
    if (!QFileInfo(tools + QLatin1String("/claude")).isExecutable())
        GTEST_SKIP() << "the claude and codex tools are not installed in " << tools.toStdString();
    const QString bin = home() + QLatin1String("/.local/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const char* tool : {"claude", "codex"})
        ASSERT_TRUE(QFile::link(QFileInfo(tools + u'/' + QLatin1String(tool)).canonicalFilePath(),
                                bin + u'/' + QLatin1String(tool)));
    const ToolCheck::Status s = ToolCheck::check(true);
    EXPECT_EQ(s.claudePath, bin + QLatin1String("/claude"));
    EXPECT_EQ(s.codexPath, bin + QLatin1String("/codex"));
    EXPECT_EQ(s.claudeSignedIn, false);
    EXPECT_EQ(s.codexSignedIn, false);

    // Codex on a provider of its own (with its key in the environment)
    // answers "Not logged in", yet runs: usable, its state unknown.
    ASSERT_TRUE(RealTools::writeCodexConfig(Paths::codexDir(), 9));
    EXPECT_EQ(ToolCheck::check(true).codexSignedIn, std::nullopt);
    ASSERT_TRUE(QFile::remove(Paths::codexDir() + QLatin1String("/config.toml")));

    // Signed in with API keys: both tools say so.
    qputenv("ANTHROPIC_API_KEY", "sk-ant-made-up");
    Spawn::Options login;
    login.program = bin + QLatin1String("/codex");
    login.arguments = {QStringLiteral("login"), QStringLiteral("--with-api-key")};
    login.input = QByteArray("sk-made-up-0123456789");
    login.timeoutMs = 60000;
    ASSERT_TRUE(Spawn::run(login).succeeded());
    const ToolCheck::Status in = ToolCheck::check(true);
    EXPECT_EQ(in.claudeSignedIn, true);
    EXPECT_EQ(in.codexSignedIn, true);
    qunsetenv("ANTHROPIC_API_KEY");
}
