// SPDX-License-Identifier: GPL-3.0-or-later
//
// Renders the view running real programs to PNG files in the build folder
// (terminal-vim.png, terminal-colors.png) for a reviewer to look at.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include "Sandbox.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalView.h"
#include "usage/ClaudeLimits.h"

namespace {

// Renders wait for slower full-screen programs.
bool waitLong(const std::function<bool()>& done, int ms = 15000)
{
    return waitFor(done, ms);
}

bool showsAnywhere(const TerminalSession& s, const QString& text)
{
    for (int r = 0; r < s.screen().rows(); ++r)
        if (s.screen().rowText(r).contains(text))
            return true;
    return false;
}

QImage render(const QString& command, const QString& marker, const QString& file,
             const std::function<bool()>& alsoWait = [] { return true; })
{
    qputenv("SHELL", "/bin/bash");
    qputenv("PS1", "$ ");
    TerminalSession session(QStringLiteral("tab"));
    TerminalView* view = TerminalView::of(&session);
    view->resize(820, 520);
    view->show();
    session.start(Sandbox::current().home(), command, ClaudeLimits::commandFor(Sandbox::current().home(), command));
    EXPECT_TRUE(waitLong([&] { return showsAnywhere(session, marker) && alsoWait(); }));
    QTest::qWait(300);
    const QImage image = view->grab().toImage();
    image.save(QStringLiteral(QV_BINARY_DIR "/") + file);
    session.stop();
    // Let the program end before its home goes away.
    EXPECT_TRUE(waitLong([&] { return session.exitCode().has_value(); }, 5000));
    return image;
}

} // namespace

TEST(TerminalRender, FullScreenProgramInTheView)
{
    if (QStandardPaths::findExecutable(QStringLiteral("vim")).isEmpty())
        GTEST_SKIP() << "vim is not installed";
    const QString source = Sandbox::current().home() + QStringLiteral("/ejemplo.c");
    writeFile(source, "#include <stdio.h>\n\n/* Un programa de ejemplo: ñandú, 漢字 */\nint main(void)\n{\n"
                      "    for (int i = 0; i < 3; ++i)\n        printf(\"hola %d\\n\", i);\n    return 0;\n}\n");
    const QImage image = render(QStringLiteral("vim -N -u NONE -c 'syntax on' -c 'set number' -c 'set laststatus=2' ")
                                    + source,
                                QStringLiteral("ejemplo.c"), QStringLiteral("terminal-vim.png"));
    ASSERT_FALSE(image.isNull());
    // Syntax colours: more than the two default colours are painted.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
}

TEST(TerminalRender, AttributesAndColours)
{
    const QString script = QStringLiteral(
        "printf '\\033[1mnegrita\\033[0m \\033[3mcursiva\\033[0m \\033[4msubrayado\\033[0m \\033[7minverso\\033[0m "
        "\\033[9mtachado\\033[0m\\n'; "
        "for i in $(seq 0 15); do printf '\\033[48;5;%dm  ' $i; done; printf '\\033[0m\\n'; "
        "for i in $(seq 0 4 255); do printf '\\033[38;2;%d;%d;200m#' $i $((255-i)); done; printf '\\033[0m\\n'; "
        "printf '漢字 emoji 😀 e\\xcc\\x81 fin\\n'");
    const QImage image = render(script, QStringLiteral("fin"), QStringLiteral("terminal-colors.png"));
    ASSERT_FALSE(image.isNull());
}

TEST(TerminalRender, ClaudeCodeScreen)
{
    const QString tools = qEnvironmentVariable("QV_TOOLS_DIR");
    if (tools.isEmpty() || !QFile::exists(tools + QStringLiteral("/claude")))
        GTEST_SKIP() << "QV_TOOLS_DIR has no claude";
    // Offline: the tool's first screen, drawn by its full-screen interface.
    qputenv("ANTHROPIC_BASE_URL", "http://127.0.0.1:9");
    qputenv("ANTHROPIC_API_KEY", "sk-ant-test");
    // The login shell sets PATH from the profile files, as on the user's machine.
    writeFile(Sandbox::current().home() + QStringLiteral("/.profile"),
              QStringLiteral("PATH=\"%1:$PATH\"\n").arg(tools).toUtf8());
    // Past the first-run screens: onboarding done, this folder trusted, the key approved.
    const QString home = Sandbox::current().home();
    writeFile(home + QStringLiteral("/.claude.json"),
              QStringLiteral(R"({"hasCompletedOnboarding":true,"theme":"dark","customApiKeyResponses":{"approved":["sk-ant-test"],"rejected":[]},)"
                             R"("projects":{"%1":{"hasTrustDialogAccepted":true}}})")
                  .arg(home)
                  .toUtf8());
    // The status-line command runs a stand-in for this program's hidden
    // mode that keeps the whole status JSON.
    const QString standIn = Sandbox::current().root() + QStringLiteral("/estado");
    writeFile(standIn, "#!/bin/sh\n[ \"$1\" = --claude-limites ] && cat > \"$2\"\n");
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ClaudeLimits::setProgram(standIn);
    const QImage image = render(QStringLiteral("claude"), QStringLiteral("shift+tab"), QStringLiteral("terminal-claude.png"),
                                [] { return QFile::exists(ClaudeLimits::captureFile()); });
    ClaudeLimits::setProgram({});
    ASSERT_FALSE(image.isNull());
    // The tool took the injected settings and ran the status command.
    EXPECT_TRUE(readFile(ClaudeLimits::captureFile()).contains("\"model\""));
}

TEST(TerminalRender, CodexScreen)
{
    const QString tools = qEnvironmentVariable("QV_TOOLS_DIR");
    if (tools.isEmpty() || !QFile::exists(tools + QStringLiteral("/codex")))
        GTEST_SKIP() << "QV_TOOLS_DIR has no codex";
    const QString home = Sandbox::current().home();
    writeFile(home + QStringLiteral("/.profile"), QStringLiteral("PATH=\"%1:$PATH\"\n").arg(tools).toUtf8());
    // Offline, against a provider on a closed loopback port.
    writeFile(home + QStringLiteral("/.codex/config.toml"),
              "model = \"gpt-5\"\nmodel_provider = \"local\"\n"
              "[model_providers.local]\nname = \"local\"\nbase_url = \"http://127.0.0.1:9/v1\"\nwire_api = \"responses\"\n"
              "[projects.\"" + home.toUtf8() + "\"]\ntrust_level = \"trusted\"\n");
    const QImage image = render(QStringLiteral("codex"), QStringLiteral("OpenAI Codex"), QStringLiteral("terminal-codex.png"));
    ASSERT_FALSE(image.isNull());
}
