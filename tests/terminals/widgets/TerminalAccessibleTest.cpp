// SPDX-License-Identifier: GPL-3.0-or-later
// A terminal view to screen readers: a terminal named after its tab whose
// text is the screen's lines.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "Sandbox.h"
#include "../TerminalTestSupport.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalView.h"

TEST(TerminalAccessible, ATerminalNamedAfterItsTabWithTheScreensLines)
{
    qputenv("SHELL", "/bin/bash");
    qputenv("PS1", "$ ");
    TerminalSession session(QStringLiteral("tab"));
    TerminalView* view = TerminalView::of(&session);
    QWidget window;
    view->setParent(&window);
    window.resize(700, 400);
    view->resize(700, 400);
    window.show();
    session.start(Sandbox::current().home(), std::nullopt);
    session.sendText(QStringLiteral("printf '%s\\n' uno dos\r"));
    // The output's own lines, not the command typed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int r = 0; r < session.screen().rows(); ++r)
                if (session.screen().rowText(r) == QStringLiteral("dos"))
                    return true;
            return false;
        },
        10000));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Terminal);
    EXPECT_EQ(iface->text(QAccessible::Name), session.label());
    EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(iface->state().focusable);

    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = text->text(0, text->characterCount());
    const QStringList lines = all.split(u'\n');
    // One line per row, each as the screen has it.
    ASSERT_EQ(lines.size(), session.screen().rows());
    for (int r = 0; r < session.screen().rows(); ++r)
        EXPECT_EQ(lines[r], session.screen().rowText(r));
    EXPECT_TRUE(lines.contains(QStringLiteral("uno")));
    EXPECT_TRUE(lines.contains(QStringLiteral("dos")));
    // The caret stands where the terminal's cursor is: after the prompt.
    const int caret = text->cursorPosition();
    const int row = session.screen().cursor().row;
    EXPECT_EQ(all.left(caret).count(u'\n'), row);
    EXPECT_EQ(caret - (all.lastIndexOf(u'\n', caret - 1) + 1), session.screen().cursor().col);
    // A line by itself, as readers ask for it.
    int start = 0;
    int end = 0;
    EXPECT_EQ(text->textAtOffset(all.indexOf(QStringLiteral("\ndos\n")) + 2, QAccessible::LineBoundary, &start, &end)
                  .trimmed(),
              QStringLiteral("dos"));
    session.stop();
}
