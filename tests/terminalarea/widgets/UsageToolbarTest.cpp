// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "StoreSupport.h"
#include "../../usage/widgets/UsageFixtures.h"
#include "base/L10n.h"
#include "terminalarea/UsageRefreshLoop.h"
#include "terminalarea/widgets/UsageToolbar.h"
#include "usage/UsageStore.h"
#include "usage/widgets/UsageDashboard.h"
#include "usage/widgets/UsageToolbarButton.h"

// The window's usage button over a real store and usage store reading the
// sandbox home's usage.

using namespace Qt::StringLiterals;
using namespace UsageFixtures;

// Drives the usage button on plain windows over a rescanned store. A click creates a dashboard
// among the window's children, and Escape destroys it again, so the next click starts from a new
// one. The button also carries a refresh loop among its own children, and that loop stops when its
// window closes. Buttons on different windows share the store and usage store but not the loop.
TEST(UsageToolbar, TheSheetOpensOnSevenDaysAndEscapeClosesIt)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    UsageStore usage;
    QWidget window;
    UsageToolbarButton* button = UsageToolbar::button(store, usage, &window);
    window.show();
    // The second round shows that a new sheet starts at 7 days again, although the first was left
    // at 30.
    for (int round = 0; round < 2; ++round) {
        button->click();
        auto* sheet = window.findChild<UsageDashboard*>();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->days(), 7);
        sheet->setDays(30);
        // The pointer turns null on destruction, so the wait proves the sheet is deleted and not
        // merely hidden. Otherwise the next findChild() could return the old one.
        QPointer<UsageDashboard> gone(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return gone.isNull(); }));
    }
}

TEST(UsageToolbar, ClosingAWindowEndsOnlyItsLoop)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    Store store;
    ASSERT_TRUE(waitForRescan(store));
    UsageStore usage;
    QWidget first;
    QWidget second;
    UsageToolbarButton* a = UsageToolbar::button(store, usage, &first);
    UsageToolbarButton* b = UsageToolbar::button(store, usage, &second);
    first.show();
    second.show();
    auto* loopA = a->findChild<UsageRefreshLoop*>();
    auto* loopB = b->findChild<UsageRefreshLoop*>();
    ASSERT_TRUE(loopA && loopB);
    EXPECT_TRUE(loopA->running());
    EXPECT_TRUE(loopB->running());
    first.close();
    EXPECT_FALSE(loopA->running());
    EXPECT_TRUE(loopB->running());
}
