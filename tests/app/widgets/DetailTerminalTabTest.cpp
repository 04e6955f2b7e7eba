// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabBar>

#include "Palettes.h"
#include "../../terminalarea/widgets/TerminalAreaSupport.h"
#include "app/widgets/DetailParts.h"
#include "detail/widgets/SessionDetail.h"

using namespace Qt::StringLiterals;

namespace {

SessionInfo toolSession(const QString& id, const QString& folder)
{
    SessionInfo s;
    s.id = id;
    s.source = Source::claude;
    s.projectDir = u"-proyecto"_s;
    s.cwd = folder;
    return s;
}

} // namespace

// The terminal tab holds the window's real terminal area: "Reanudar aquí"
// while the session has no terminal, its terminal in front once it has one;
// the split-view button sits in the actions row. Rendered light and dark
// into QV_RENDER_DIR when it is set.
TEST_F(TerminalArea, SessionDetailHostsTheTerminalArea)
{
    const SessionInfo s = toolSession(u"s-area"_s, Sandbox::current().root());
    const QString dir = qEnvironmentVariable("QV_RENDER_DIR");
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, Palettes::light()}, std::pair{u"dark"_s, Palettes::dark()}}) {
        QApplication::setPalette(palette);
        SessionDetail detail(*store, s);
        detail.setAutoFillBackground(true);
        detail.setWindowParts(DetailParts::make(*store, *store->mainWindow()));
        detail.resize(900, 640);
        detail.show();
        detail.setTab(DetailTab::terminal);
        auto* area = qobject_cast<TerminalWorkspaceView*>(detail.terminalArea());
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->isVisible());
        EXPECT_EQ(area->folder(), s.cwd);
        ASSERT_NE(area->resumeButton(), nullptr);
        ASSERT_TRUE(waitFor([&] { return area->resumeButton()->isVisible(); }, 20000));
        ASSERT_NE(detail.splitViewButton(), nullptr);
        EXPECT_TRUE(detail.splitViewButton()->isVisible());
        QApplication::processEvents();
        const QImage image = detail.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(u"detail-terminal-area-%1.png"_s.arg(name)));
    }
    QApplication::setPalette(QPalette());

    // With a terminal of its own, the area puts it in front.
    SessionDetail detail(*store, s);
    detail.setWindowParts(DetailParts::make(*store, *store->mainWindow()));
    detail.resize(900, 640);
    detail.show();
    TerminalSession* terminal = open();
    store->setTerminal(s.id, terminal);
    auto* area = qobject_cast<TerminalWorkspaceView*>(detail.terminalArea());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->current(), terminal);
    EXPECT_EQ(detail.tab(), DetailTab::terminal);
}
