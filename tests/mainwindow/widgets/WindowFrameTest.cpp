// SPDX-License-Identifier: GPL-3.0-or-later
// A window takes most of its screen the first time and, afterwards, the
// frame it had last under its number.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "Sandbox.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "settings/Settings.h"
#include "store/Store.h"
#include "ui/widgets/Prompter.h"
#include "window/WindowModel.h"

TEST(WindowFrame, FirstMostOfTheScreenThenWhereItWasLast)
{
    Prompter::install(std::make_shared<Prompter::Answers>());
    Store store;
    ASSERT_TRUE(waitFor([&] { return !store.loading(); }, 120000));
    ASSERT_FALSE(Settings::shared().windowFrame(1).has_value());
    QRect moved;
    {
        SessionWindow first(store, store.mainWindow());
        // The first time: its screen less 4 % on every side.
        const QRect visible = first.screen()->availableGeometry();
        const int dx = qRound(visible.width() * 0.04), dy = qRound(visible.height() * 0.04);
        const QRect most = visible.adjusted(dx, dy, -dx, -dy);
        EXPECT_EQ(first.geometry().topLeft(), most.topLeft());
        EXPECT_EQ(first.size(), most.size().expandedTo(first.minimumSize()));
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        first.setGeometry(QRect(QPoint(20, 30), QSize(1040, 640)));
        moved = first.geometry();
        ASSERT_TRUE(waitFor([&] { return Settings::shared().windowFrame(1) == moved; }));
        first.hide();
    }
    // Another number has a frame of its own.
    EXPECT_FALSE(Settings::shared().windowFrame(2).has_value());
    SessionWindow again(store, store.mainWindow());
    EXPECT_EQ(again.geometry(), moved);
    Prompter::install(nullptr);
}
