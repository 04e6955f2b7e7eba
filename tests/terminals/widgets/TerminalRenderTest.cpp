// SPDX-License-Identifier: GPL-3.0-or-later
//
// Renders the view running real programs to PNG files in the build folder
// (terminal-vim.png, terminal-colors.png, terminal-glyphs.png, …) for a
// reviewer to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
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

using Inspect = std::function<void(const TerminalSession&, const TerminalView&, const QImage&)>;

QImage render(
    const QString& command, const QString& marker, const QString& file,
    const std::function<bool()>& alsoWait = [] { return true; }, const Inspect& inspect = {})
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
    if (inspect)
        inspect(session, *view, image);
    session.stop();
    // Let the program end before its home goes away.
    EXPECT_TRUE(waitLong([&] { return session.exitCode().has_value(); }, 20000));
    return image;
}

int rowStarting(const TerminalSession& s, const QString& text)
{
    for (int r = 0; r < s.screen().rows(); ++r)
        if (s.screen().rowText(r).startsWith(text))
            return r;
    return -1;
}

// The painted pixels of one cell of the view's grab.
QImage cellImage(const QImage& image, const TerminalView& view, int row, int col)
{
    const QSizeF cell = view.cellSize();
    const QPoint topLeft(int(col * cell.width()), int(row * cell.height()));
    const QPoint bottomRight(int((col + 1) * cell.width()) - 1, int((row + 1) * cell.height()) - 1);
    return image.copy(QRect(topLeft, bottomRight));
}

bool hasColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60)
                return true;
        }
    return false;
}

} // namespace

TEST(TerminalRender, FullScreenProgramInTheView)
{
    if (QStandardPaths::findExecutable(QStringLiteral("vim")).isEmpty())
        GTEST_SKIP() << "vim is not installed";
    const QString source = Sandbox::current().home() + QStringLiteral("/ejemplo.c");
    writeFile(source, "#include <stdio.h>\n\n/* Un programa de ejemplo: ñandú, 漢字 */\nint main(void)\n{\n"
                      "    for (int i = 0; i < 3; ++i)\n        printf(\"hola %d\\n\", i);\n    return 0;\n}\n");
    const QImage image =
        render(QStringLiteral("vim -N -u NONE -c 'syntax on' -c 'set number' -c 'set laststatus=2' ") + source,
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
    writeFile(
        home + QStringLiteral("/.claude.json"),
        QStringLiteral(
            R"({"hasCompletedOnboarding":true,"theme":"dark","customApiKeyResponses":{"approved":["sk-ant-test"],"rejected":[]},)"
            R"("projects":{"%1":{"hasTrustDialogAccepted":true}}})")
            .arg(home)
            .toUtf8());
    // The status-line command runs a stand-in for this program's hidden
    // mode that keeps the whole status JSON.
    const QString standIn = Sandbox::current().root() + QStringLiteral("/estado");
    writeFile(standIn, "#!/bin/sh\n[ \"$1\" = --claude-limites ] && cat > \"$2\"\n");
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ClaudeLimits::setProgram(standIn);
    const QImage image =
        render(QStringLiteral("claude"), QStringLiteral("shift+tab"), QStringLiteral("terminal-claude.png"),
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
    writeFile(
        home + QStringLiteral("/.codex/config.toml"),
        "model = \"gpt-5\"\nmodel_provider = \"local\"\n"
        "[model_providers.local]\nname = \"local\"\nbase_url = \"http://127.0.0.1:9/v1\"\nwire_api = \"responses\"\n"
        "[projects.\""
            + home.toUtf8() + "\"]\ntrust_level = \"trusted\"\n");
    const QImage image =
        render(QStringLiteral("codex"), QStringLiteral("OpenAI Codex"), QStringLiteral("terminal-codex.png"));
    ASSERT_FALSE(image.isNull());
}

// What the AI tools and their users print: claude's status-line arrows, check
// marks, Spanish, CJK and colour emoji. Each is drawn from an installed font
// that Qt falls back to, never as the box of a character no font has; the row
// below holds such a character (U+0378, unassigned) in every column, so each
// cell is compared with the box painted at the same place. The text after
// them stays in its columns: "auto" is painted as on a row of plain spaces.
TEST(TerminalRender, GlyphsTheToolsPrint)
{
    const std::u32string shown = U"⏵⏵ auto ✓ ✗ → ñ 漢字 😀 🚀";
    const QString line = QString::fromStdU32String(shown);
    const QStringList families = QFontDatabase::families();
    for (const char32_t ch : shown) {
        if (ch == U' ')
            continue;
        const bool somewhere = std::any_of(families.begin(), families.end(), [ch](const QString& family) {
            return QFontMetricsF(QFont(family)).inFontUcs4(uint(ch));
        });
        if (!somewhere)
            GTEST_SKIP() << "no installed font has U+" << QString::number(uint(ch), 16).toUpper().toStdString()
                         << " (scripts/deps.sh installs the fonts)";
    }
    const int columns = 26; // "⏵⏵ auto ✓ ✗ → ñ " and four wide characters with their spaces
    const QString unknown(QChar(0x0378));
    const QString command =
        QStringLiteral("printf '%1\\n%2\\n   auto\\nlisto\\n'").arg(line, unknown.repeated(columns));
    render(
        command, QStringLiteral("listo"), QStringLiteral("terminal-glyphs.png"), [] { return true; },
        [&](const TerminalSession& session, const TerminalView& view, const QImage& image) {
            const int row = rowStarting(session, line.left(2));
            ASSERT_GE(row, 0);
            ASSERT_TRUE(session.screen().rowText(row + 1).startsWith(unknown));
            ASSERT_EQ(session.screen().rowText(row + 2).trimmed(), QStringLiteral("auto"));
            const auto& cells = session.screen().line(row).cells;
            ASSERT_GE(cells.size(), size_t(columns));
            const QImage blank = cellImage(image, view, row, 2);
            for (int col = 0; col < columns; ++col) {
                const TerminalScreen::Cell& cell = cells[size_t(col)];
                if (cell.ch < 0x80 || cell.width == 0)
                    continue;
                SCOPED_TRACE("U+" + QString::number(uint(cell.ch), 16).toUpper().toStdString());
                const QImage painted = cellImage(image, view, row, col);
                EXPECT_NE(painted, blank) << "nothing painted";
                EXPECT_NE(painted, cellImage(image, view, row + 1, col)) << "painted as a box";
                // Wide characters take two cells, emoji in colour.
                const bool wide = cell.ch >= 0x3000;
                EXPECT_EQ(cell.width, wide ? 2 : 1);
                if (cell.ch >= 0x1F000) {
                    const QSizeF size = view.cellSize();
                    EXPECT_TRUE(hasColour(image.copy(
                        QRectF(col * size.width(), row * size.height(), 2 * size.width(), size.height()).toRect())))
                        << "emoji not in colour";
                }
            }
            for (int col = 3; col < 7; ++col)
                EXPECT_EQ(cellImage(image, view, row, col), cellImage(image, view, row + 2, col)) << "column " << col;
        });
}
