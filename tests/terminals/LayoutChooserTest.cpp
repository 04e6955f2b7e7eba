// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "terminals/LayoutChooser.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"

// The layout chooser over a workspace of never-started terminal objects.

namespace {

class Chooser : public ::testing::Test
{
protected:
    TerminalSession* open(int n)
    {
        for (int i = 0; i < n; ++i) {
            terms.push_back(std::make_unique<TerminalSession>(QStringLiteral("t%1").arg(terms.size())));
            ws.add(terms.back().get());
        }
        return terms.back().get();
    }
    QUuid uid(int i) const { return terms[size_t(i)]->uid(); }
    int choose(int n)
    {
        int revealed = 0;
        LayoutChooser::choose(ws, n, [&] { ++revealed; });
        return revealed;
    }

    std::vector<std::unique_ptr<TerminalSession>> terms;
    TerminalWorkspace ws;
};

} // namespace

TEST(LayoutGlyph, LinesPerCount)
{
    const QRectF r(0, 0, 40, 32);
    struct Case
    {
        int count;
        QList<QLineF> lines;
    };
    const QList<Case> cases = {
        {1, {}},
        {2, {QLineF(20, 0, 20, 32)}},
        {3, {QLineF(20, 0, 20, 16), QLineF(0, 16, 40, 16)}},
        {4, {QLineF(20, 0, 20, 32), QLineF(0, 16, 40, 16)}},
        {0, {}},
        {7, {}},
    };
    for (const Case& c : cases) {
        const LayoutChooser::Glyph g = LayoutChooser::glyph(c.count, r);
        EXPECT_EQ(g.lines, c.lines) << c.count;
        EXPECT_EQ(g.frame, r);
        EXPECT_DOUBLE_EQ(g.cornerRadius, 0.18 * 32);
    }
    // An offset rectangle: the lines follow it.
    EXPECT_EQ(LayoutChooser::glyph(2, QRectF(10, 5, 17, 14)).lines, QList<QLineF>{QLineF(18.5, 5, 18.5, 19)});
}

TEST_F(Chooser, ButtonShowsTwoPanesForOneAndIsActiveWhenSplit)
{
    LayoutChooser::Button b = LayoutChooser::button(ws);
    EXPECT_EQ(b.glyphCount, 2);
    EXPECT_FALSE(b.active);
    EXPECT_EQ(b.help, QStringLiteral("Dividir la terminal en 2, 3 o 4 vistas"));
    EXPECT_EQ(b.accessibility, QStringLiteral("Vistas de la terminal"));
    for (int n : {2, 3, 4}) {
        choose(n);
        b = LayoutChooser::button(ws);
        EXPECT_EQ(b.glyphCount, n);
        EXPECT_TRUE(b.active);
    }
}

TEST_F(Chooser, ChoicesWithTheCurrentOneMarked)
{
    choose(3);
    const QList<LayoutChooser::Choice> list = LayoutChooser::choices(ws);
    const QList<LayoutChooser::Choice> expected = {
        {1, QStringLiteral("Una"), QStringLiteral("Una vista"), false},
        {2, QStringLiteral("2"), QStringLiteral("2 vistas"), false},
        {3, QStringLiteral("3"), QStringLiteral("3 vistas"), true},
        {4, QStringLiteral("4"), QStringLiteral("4 vistas"), false},
    };
    EXPECT_EQ(list, expected);
}

TEST_F(Chooser, FourPanesWithTwoTabsKeepsTheFocusedOne)
{
    open(2); // two tabs: the second one was placed into a second pane
    ws.changeLayout([](PaneLayout& l) { l.setCount(1, {}); });
    ASSERT_EQ(ws.layout().count, 1);
    const std::optional<QUuid> focused = ws.layout().focused();
    ASSERT_TRUE(focused);

    EXPECT_EQ(choose(4), 1);
    const PaneLayout& l = ws.layout();
    EXPECT_EQ(l.count, 4);
    EXPECT_EQ(l.focused(), focused);
    ASSERT_EQ(l.paneSlots.size(), 4);
    EXPECT_TRUE(l.paneSlots[0] && l.paneSlots[1]);
    EXPECT_NE(l.paneSlots[0], l.paneSlots[1]);
    EXPECT_FALSE(l.paneSlots[2]);
    EXPECT_FALSE(l.paneSlots[3]);
}

TEST_F(Chooser, OnePaneKeepsOnlyTheFocusedTerminalVisible)
{
    open(4);
    choose(4);
    ws.changeLayout([&](PaneLayout& l) { l.show(uid(2), false); });
    EXPECT_EQ(choose(1), 1);
    EXPECT_EQ(ws.layout().count, 1);
    EXPECT_EQ(ws.layout().paneSlots, QList<std::optional<QUuid>>{uid(2)});
    EXPECT_EQ(ws.tabs().size(), 4); // the others stay as tabs
}

TEST_F(Chooser, ChoosingTheCurrentCount)
{
    open(2);
    choose(2);
    const PaneLayout full = ws.layout();
    EXPECT_EQ(choose(2), 1); // every pane full, nothing hidden: nothing changes, still revealed
    EXPECT_EQ(ws.layout(), full);

    open(1); // a third tab: three panes now
    choose(3);
    ws.changeLayout([](PaneLayout& l) { l.removeView(0); }); // two panes, one tab hidden
    choose(3);
    ws.changeLayout([](PaneLayout& l) { l.paneSlots[2] = std::nullopt; });
    ASSERT_EQ(ws.layout().count, 3);
    EXPECT_EQ(choose(3), 1);
    const PaneLayout& l = ws.layout();
    EXPECT_EQ(l.count, 3);
    for (const auto& pane : l.paneSlots)
        EXPECT_TRUE(pane.has_value()); // the hidden tab filled the empty pane
}

TEST_F(Chooser, WithoutARevealActionNothingBreaks)
{
    open(1);
    LayoutChooser::choose(ws, 2, {});
    EXPECT_EQ(ws.layout().count, 2);
}
