// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QThread>

#include "Sandbox.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalView.h"
#include "terminals/widgets/TerminalHost.h"

namespace {

// Two panes side by side in one window.
struct Panes
{
    QWidget window;
    QWidget* left = new QWidget(&window);
    QWidget* right = new QWidget(&window);
    Panes()
    {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(left);
        layout->addWidget(right);
        new QHBoxLayout(left);
        new QHBoxLayout(right);
        window.resize(900, 400);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    TerminalHost* host(QWidget* pane, TerminalSession* s, std::function<void()> click)
    {
        auto* h = new TerminalHost(s, std::move(click), pane);
        pane->layout()->addWidget(h);
        h->show();
        return h;
    }
};

} // namespace

TEST(TerminalHost, MovingToAnotherPaneKeepsTheViewAndItsProcess)
{
    qputenv("SHELL", "/bin/bash");
    TerminalSession session(QStringLiteral("tab"));
    session.start(Sandbox::current().home(), QStringLiteral("printf 'marca\\n'"));
    Panes panes;
    TerminalHost* first = panes.host(panes.left, &session, [] {});
    TerminalView* view = TerminalView::of(&session);
    EXPECT_EQ(view->parentWidget(), first);
    const int pid = session.shellPid();
    ASSERT_TRUE(waitFor([&] { return session.screen().rowText(0).contains(QStringLiteral("marca")); }));

    TerminalHost* second = panes.host(panes.right, &session, [] {});
    EXPECT_EQ(TerminalView::of(&session), view);
    EXPECT_EQ(view->parentWidget(), second);
    EXPECT_EQ(first->findChildren<TerminalView*>().size(), 0);
    EXPECT_EQ(session.shellPid(), pid);
    EXPECT_TRUE(session.running());
    EXPECT_TRUE(session.screen().rowText(0).contains(QStringLiteral("marca")));

    // The old pane's update takes it back; dismantling leaves it alive.
    first->update([] {});
    EXPECT_EQ(view->parentWidget(), first);
    delete first;
    EXPECT_EQ(TerminalView::of(&session), view);
    second->update([] {});
    EXPECT_EQ(view->parentWidget(), second);

    // A pane that takes the view back leaves the keyboard where it is; a
    // terminal asked for gets it there.
    TerminalHost* third = panes.host(panes.left, &session, [] {});
    EXPECT_EQ(view->parentWidget(), third);
    auto* other = new QLineEdit(&panes.window);
    other->show();
    other->setFocus();
    ASSERT_TRUE(waitFor([&] { return other->hasFocus(); }));
    second->update([] {});
    EXPECT_EQ(view->parentWidget(), second);
    QTest::qWait(30);
    EXPECT_TRUE(other->hasFocus());
    session.askForKeyboard();
    EXPECT_TRUE(waitFor([&] { return view->hasFocus(); }));
    EXPECT_FALSE(session.wantsKeyboard());
    session.stop();
}

// Showing a terminal in a pane never takes the keyboard; asking for the
// terminal does, once, when its view is shown, also when it was asked for
// while hidden.
TEST(TerminalHost, TheKeyboardMovesOnlyToATerminalAskedFor)
{
    qputenv("SHELL", "/bin/bash");
    TerminalSession a(QStringLiteral("tab"));
    TerminalSession b(QStringLiteral("tab"));
    Panes panes;
    auto* list = new QLineEdit(&panes.window);
    panes.window.layout()->addWidget(list);
    list->show();
    list->setFocus();
    ASSERT_TRUE(waitFor([&] { return list->hasFocus(); }));
    panes.host(panes.left, &a, [] {});
    TerminalHost* hb = panes.host(panes.right, &b, [] {});
    TerminalView* va = TerminalView::of(&a);
    TerminalView* vb = TerminalView::of(&b);
    QTest::qWait(30);
    EXPECT_TRUE(list->hasFocus());

    a.askForKeyboard();
    ASSERT_TRUE(waitFor([&] { return va->hasFocus(); }));
    EXPECT_FALSE(a.wantsKeyboard());
    // Redrawing the panes does not pull the keyboard back.
    list->setFocus();
    ASSERT_TRUE(waitFor([&] { return list->hasFocus(); }));
    hb->update([] {});
    QTest::qWait(30);
    EXPECT_TRUE(list->hasFocus());

    // Asked for while its pane is hidden: taken when it shows again.
    panes.right->hide();
    b.askForKeyboard();
    QApplication::processEvents();
    EXPECT_TRUE(list->hasFocus());
    panes.right->show();
    EXPECT_TRUE(waitFor([&] { return vb->hasFocus(); }));
    EXPECT_FALSE(b.wantsKeyboard());
}

TEST(TerminalHost, ClicksInsideThePaneAreReportedAndStillReachTheTerminal)
{
    qputenv("SHELL", "/bin/bash");
    TerminalSession a(QStringLiteral("tab"));
    TerminalSession b(QStringLiteral("tab"));
    a.start(Sandbox::current().home(), QStringLiteral("printf 'uno dos\\n'"));
    Panes panes;
    int clicksA = 0, clicksB = 0;
    TerminalHost* ha = panes.host(panes.left, &a, [&] { ++clicksA; });
    panes.host(panes.right, &b, [&] { ++clicksB; });
    TerminalView* va = TerminalView::of(&a);
    ASSERT_TRUE(waitFor([&] { return a.screen().rowText(0).contains(QStringLiteral("uno dos")); }));
    QTest::qWait(60);

    QTest::mouseClick(va, Qt::LeftButton, {}, QPoint(int(va->cellSize().width() * 1.5), 5));
    EXPECT_EQ(clicksA, 1);
    QTest::mouseDClick(va, Qt::LeftButton, {}, QPoint(int(va->cellSize().width() * 1.5), 5));
    EXPECT_EQ(clicksA, 2);
    EXPECT_EQ(clicksB, 0);
    EXPECT_EQ(va->selectedText(), QStringLiteral("uno")); // the view got the click too

    // Files dropped on the terminal focus its pane as well.
    const QString dir = Sandbox::current().home();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir)});
    EXPECT_TRUE(va->receive(&mime));
    EXPECT_EQ(clicksA, 3);

    delete ha;
    QTest::mouseClick(TerminalView::of(&b), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicksA, 3);
    EXPECT_EQ(clicksB, 1);
    a.stop();
}
