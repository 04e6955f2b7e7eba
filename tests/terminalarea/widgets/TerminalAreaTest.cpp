// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "TerminalAreaSupport.h"
#include "terminalarea/widgets/MoveBadge.h"
#include "terminalarea/widgets/PopoverPanel.h"
#include "terminalarea/widgets/SessionPickerList.h"
#include "terminalarea/widgets/SplitViewButton.h"
#include "terminals/ProcessInfo.h"
#include "terminals/widgets/TerminalView.h"
#include "terminals/widgets/TerminalHost.h"

using namespace Qt::StringLiterals;

namespace {

// The tests compare the notice with this text whole, so a change of its wording in the program has
// to be repeated here.
const QString kFourWarning =
    u"Solo se permiten 4 terminales abiertas a la vez en cada ventana. Cierra una o abre otra ventana en otra pantalla."_s;

// Matches the visible text exactly, including the single "…" character that ends some titles. The
// callers use the result at once without a null check, so the text passed must be one the menu
// really has.
QAction* entry(TerminalWorkspaceView& view, const QString& text)
{
    for (QAction* a : view.newTabButton()->entries()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Whether the shell of `t` works in `folder` (read from /proc/<pid>/cwd).
bool worksIn(const TerminalSession* t, const QString& folder)
{
    // The shell starts on its own time, so its folder is polled until it agrees. An unreadable
    // folder counts as "not yet". Both sides are made canonical, so a symbolic link in the sandbox
    // path does not make equal folders look different.
    return waitFor([&] {
        const auto cwd = ProcessInfo::currentFolder(t->shellPid());
        return cwd && QDir(*cwd).canonicalPath() == QDir(folder).canonicalPath();
    });
}

// Makes the folder below the sandbox root, and succeeds too if it is already there. The path
// returned is not canonical, which is why worksIn() resolves it before comparing.
QString makeFolder(const QString& name)
{
    const QString path = Sandbox::current().root() + u'/' + name;
    QDir().mkpath(path);
    return path;
}

// The header bar of the pane showing `t`.
PaneHeaderBar* headerOf(PaneGrid& grid, TerminalSession* t)
{
    // A terminal that is a tab but sits in no pane has no pane view, hence the null result.
    // Callers pass terminals they have just placed in the layout.
    TerminalPaneView* pane = grid.paneOf(t->uid());
    return pane ? pane->headerBar() : nullptr;
}

} // namespace

// ---- tab bar ----

TEST_F(TerminalArea, TabsInOrderWithTheirFillsAndAClickOnAHiddenTab)
{
    // With a single pane each new terminal takes it, so after three openings only c is visible.
    // Going to two panes keeps c in pane 0 and fills pane 1 from the tabs with a, which leaves b
    // as the hidden tab.
    TerminalSession* a = open();
    TerminalSession* b = open();
    TerminalSession* c = open();
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); }); // [c, a], c focused
    const QList<TerminalTabItem*> items = view->tabItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->terminal(), a);
    EXPECT_EQ(items[1]->terminal(), b);
    EXPECT_EQ(items[2]->terminal(), c);
    // In the strip from left to right in tab order.
    EXPECT_LT(items[0]->x(), items[1]->x());
    EXPECT_LT(items[1]->x(), items[2]->x());
    EXPECT_DOUBLE_EQ(items[2]->look().fillOpacity, 0.16); // selected
    EXPECT_DOUBLE_EQ(items[0]->look().fillOpacity, 0.08); // visible
    EXPECT_DOUBLE_EQ(items[1]->look().fillOpacity, 0);    // hidden
    EXPECT_DOUBLE_EQ(items[1]->closeButton()->opacity(), 0);
    // The enter and leave events are sent by hand, so the result does not depend on where the real
    // pointer is. On the hidden tab the fill goes from 0 to 0.05 and back to 0, and its close
    // button appears on entering.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(items[1], &enter);
    EXPECT_DOUBLE_EQ(items[1]->look().fillOpacity, 0.05);
    EXPECT_DOUBLE_EQ(items[1]->closeButton()->opacity(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(items[1], &leave);
    EXPECT_DOUBLE_EQ(items[1]->look().fillOpacity, 0);

    // The hidden tab takes the focused pane; a visible one only gets the focus.
    QTest::mouseClick(items[1], Qt::LeftButton, {}, items[1]->rect().center());
    EXPECT_EQ(ws().layout().paneSlots, (QList<std::optional<QUuid>>{b->uid(), a->uid()}));
    EXPECT_EQ(ws().layout().focus, 0);
    EXPECT_TRUE(items[1]->isSelected());
    // Terminal a already holds pane 1, so this click moves the focus from 0 to 1 and leaves the
    // slots as they were.
    QTest::mouseClick(items[0], Qt::LeftButton, {}, items[0]->rect().center());
    EXPECT_EQ(ws().layout().paneSlots, (QList<std::optional<QUuid>>{b->uid(), a->uid()}));
    EXPECT_EQ(ws().layout().focus, 1);
    // c lost pane 0 to b in the first click. It is still a tab, just not a visible one.
    EXPECT_FALSE(items[2]->isVisibleTab());
}

TEST_F(TerminalArea, ATabShowsDirectionMarksWrittenOut)
{
    // A terminal in a folder whose name holds a right-to-left override
    // paints the same tab as one whose folder has it written out.
    TerminalSession* spoofed = open(TerminalKind::shell, makeFolder(QString::fromUtf16(u"proj\u202Etxt.exe")));
    TerminalSession* plain = open(TerminalKind::shell, makeFolder(u"proj\\u202Etxt.exe"_s));
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); });
    const QList<TerminalTabItem*> items = view->tabItems();
    ASSERT_EQ(items.size(), 2);
    ASSERT_EQ(items[0]->terminal(), spoofed);
    ASSERT_EQ(items[1]->terminal(), plain);
    // Gives the focus to the other tab before taking the picture, so both tabs are painted in the
    // same unselected state: for i = 0 the focus goes to items[1], for i = 1 to items[0]. Without
    // this the selection fill would make the images differ whatever the text.
    const auto unselected = [&](int i) {
        ws().changeLayout([&](PaneLayout& l) { l.focus = l.paneSlots.indexOf(items[1 - i]->terminal()->uid()); });
        QApplication::processEvents();
        EXPECT_FALSE(items[i]->isSelected());
        return items[i]->grab().toImage();
    };
    // Comparing images checks the painted result, not the string behind it. They are equal only if
    // size and pixels agree.
    EXPECT_EQ(unselected(0), unselected(1));
}

TEST_F(TerminalArea, TheNewTabClickOpensAShellInTheFocusedTerminalsFolder)
{
    // Without a terminal: the view's folder.
    const QString own = makeFolder(u"propio"_s);
    // There is no terminal to take a folder from yet, so the view's own folder has to be used.
    view->setFolder(own);
    EXPECT_TRUE(view->emptyState()->isVisible());
    QTest::mouseClick(view->newTabButton(), Qt::LeftButton);
    ASSERT_EQ(ws().tabs().size(), 1);
    EXPECT_TRUE(worksIn(ws().tabs()[0], own));
    EXPECT_FALSE(ws().tabs()[0]->command());

    // With a focused terminal: its folder, wherever the view's folder points.
    const QString project = makeFolder(u"proyecto"_s);
    // The new terminal gets the focus while the view's folder still points to "propio". The two
    // sources now disagree, so the next click shows which one wins.
    open(TerminalKind::shell, project);
    QTest::mouseClick(view->newTabButton(), Qt::LeftButton);
    ASSERT_EQ(ws().tabs().size(), 3);
    EXPECT_TRUE(worksIn(ws().tabs()[2], project));
}

TEST_F(TerminalArea, EveryEntryOfTheNewTabMenu)
{
    const QString other = makeFolder(u"otra"_s);
    // Stands in for the folder panel. It checks the question as well as answering it, so the last
    // entry below must ask for a folder with exactly this message.
    answers->path = [&](const QString& kind, const QString& message) -> std::optional<QString> {
        EXPECT_EQ(kind, u"folder"_s);
        EXPECT_EQ(message, u"Elige la carpeta del proyecto para la terminal."_s);
        return other;
    };
    // Separators are recorded as a dash, so the comparison covers where the groups divide as well
    // as the order of the entries.
    QStringList texts;
    for (QAction* a : view->newTabButton()->entries()->actions())
        texts << (a->isSeparator() ? u"—"_s : a->text());
    EXPECT_EQ(texts, (QStringList{u"Nueva sesión…"_s, u"Abrir sesión existente…"_s, u"—"_s, u"Terminal nueva aquí"_s,
                                  u"Claude Code aquí"_s, u"Codex aquí"_s, u"Terminal en otra carpeta…"_s}));

    entry(*view, u"Nueva sesión…"_s)->trigger();
    // The request to show the sheet may arrive after trigger() has returned, so it is awaited. The
    // flag is then put back, so that the later entries start without a sheet.
    EXPECT_TRUE(waitFor([&] { return store->active()->showNewSession(); }, 20000));
    store->active()->setShowNewSession(false);

    entry(*view, u"Abrir sesión existente…"_s)->trigger();
    ASSERT_TRUE(view->plusPicker());
    EXPECT_TRUE(view->plusPicker()->isVisible());
    view->plusPicker()->close();

    // A plain shell has no command at all, which is told apart from an empty one by std::nullopt.
    struct Case
    {
        QString entry;
        std::optional<QString> command;
    };
    for (const Case& c : {Case{u"Terminal nueva aquí"_s, std::nullopt}, Case{u"Claude Code aquí"_s, u"claude"_s},
                          Case{u"Codex aquí"_s, u"codex"_s}}) {
        // Counting from the size before the trigger keeps the check right for each case, as the
        // tabs pile up from 0 to 3 during the loop.
        const qsizetype before = ws().tabs().size();
        entry(*view, c.entry)->trigger();
        ASSERT_EQ(ws().tabs().size(), before + 1) << c.entry.toStdString();
        EXPECT_EQ(ws().tabs().last()->command(), c.command) << c.entry.toStdString();
    }
    // The folder comes as the answer to a question, so the tab does not have to exist when
    // trigger() returns. It is the fourth after the three above, which is still within the limit
    // of a window.
    entry(*view, u"Terminal en otra carpeta…"_s)->trigger();
    ASSERT_TRUE(waitFor([&] { return ws().tabs().size() == 4; }));
    EXPECT_TRUE(worksIn(ws().tabs().last(), other));
}

TEST_F(TerminalArea, WithFourTabsEveryOpeningEntryWarnsAndTheBarStays)
{
    // The folder question gets a valid answer, so the "otra carpeta" entry goes on to the opening
    // itself and meets the limit there, not a cancelled panel.
    answers->path = [](const QString&, const QString&) { return std::optional(Sandbox::current().root()); };
    for (int i = 0; i < 4; ++i)
        open();
    // Keeps the item pointers, not just their number: the comparison in the loop fails if a
    // refused opening rebuilds the bar, even with the same four terminals.
    const QList<TerminalTabItem*> before = view->tabItems();
    std::vector<std::function<void()>> openings = {
        [&] { QTest::mouseClick(view->newTabButton(), Qt::LeftButton); },
        [&] { entry(*view, u"Terminal nueva aquí"_s)->trigger(); },
        [&] { entry(*view, u"Claude Code aquí"_s)->trigger(); },
        [&] { entry(*view, u"Codex aquí"_s)->trigger(); },
        [&] { entry(*view, u"Terminal en otra carpeta…"_s)->trigger(); },
    };
    for (const auto& opening : openings) {
        // Clears the notice of the round before. Otherwise the first warning would satisfy the
        // wait for all five openings, and an entry that stays silent would go unnoticed.
        store->dismissNotice();
        opening();
        EXPECT_TRUE(waitFor([&] { return store->notice().has_value(); }, 20000));
        EXPECT_EQ(store->notice().value_or(QString()), kFourWarning);
        EXPECT_TRUE(store->noticeIsWarning());
        EXPECT_EQ(ws().tabs().size(), 4);
        EXPECT_EQ(view->tabItems(), before);
    }
    // The sheet and the picker still open.
    entry(*view, u"Nueva sesión…"_s)->trigger();
    // Asking for the sheet opens no terminal by itself, so the full window does not stand in its
    // way.
    EXPECT_TRUE(waitFor([&] { return store->active()->showNewSession(); }, 20000));
    entry(*view, u"Abrir sesión existente…"_s)->trigger();
    EXPECT_TRUE(view->plusPicker());
}

TEST_F(TerminalArea, APickInTheNewTabPopupOpensTheSession)
{
    // The listed session has to be in the store before the popup is opened, as the test then
    // expects exactly one row in it.
    list({session(u"c0ffee00-0000-4000-8000-000000000001"_s, Source::claude, Sandbox::current().root(),
                  u"arreglar el tejado"_s)});
    entry(*view, u"Abrir sesión existente…"_s)->trigger();
    ASSERT_TRUE(view->plusPicker());
    auto* picker = view->plusPicker()->findChild<SessionPickerList*>();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->model().rowCount(), 1);
    // From here on this local name hides the fixture's list(), so sessions cannot be listed by
    // that call further down in this test.
    QListView* list = picker->list();
    // An item view takes its mouse events on the viewport, and visualRect() is given in the
    // viewport's coordinates, so the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(picker->model().index(0)).center());
    // The popup goes away once the session is picked, and plusPicker() turns null with it. The
    // store and the tab are checked after that.
    EXPECT_TRUE(waitFor([&] { return !view->plusPicker(); }, 20000));
    EXPECT_TRUE(store->hasTerminal(u"c0ffee00-0000-4000-8000-000000000001"_s));
    ASSERT_EQ(ws().tabs().size(), 1);
    EXPECT_EQ(ws().tabs()[0]->sessionId(), u"c0ffee00-0000-4000-8000-000000000001"_s);
}

TEST_F(TerminalArea, AnotherWindowsTerminalNeverBecomesAFifthTab)
{
    int raised = 0;
    WindowModel* raisedWindow = nullptr;
    // Replaces the platform's way of raising a window with a recorder, so the test can tell how
    // often it was asked for and for which window.
    store->platform().raiseWindow = [&](WindowModel* w) {
        ++raised;
        raisedWindow = w;
    };
    WindowModel* second = store->openNewWindow(2, 1);
    ASSERT_TRUE(second);
    // A new terminal goes to the active window. The second window is made active for this one
    // opening, and the main window again before its own four tabs are opened.
    store->setActive(second);
    store->newTerminal(TerminalKind::shell, Sandbox::current().root());
    TerminalSession* theirs = second->workspace()->tabs().value(0);
    ASSERT_TRUE(theirs);
    store->setActive(store->mainWindow());
    for (int i = 0; i < 4; ++i)
        open();

    // The main window is full and the terminal lives in the other one. The request must then bring
    // that window forward once and leave these four tabs alone.
    view->setCurrent(theirs);
    EXPECT_EQ(ws().tabs().size(), 4);
    EXPECT_FALSE(ws().tab(theirs->uid()));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(raisedWindow, second);

    // With room it is added, as before.
    store->close(ws().tabs()[0]);
    // One tab was closed, so three are left. Going through null makes the next call a change of
    // the current terminal, not a repeat of the one that was refused; the result is 3 + 1 = 4
    // tabs.
    view->setCurrent(nullptr);
    view->setCurrent(theirs);
    EXPECT_EQ(ws().tabs().size(), 4);
    EXPECT_EQ(ws().focused(), theirs);
    store->close(theirs);
}

TEST_F(TerminalArea, CurrentComesForwardOnlyWhenNoPaneShowsIt)
{
    // The current terminal is set while the view is hidden, so its effect on the layout is checked
    // after the view is shown again.
    view->hide();
    TerminalSession* a = open();
    TerminalSession* b = open();
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); }); // [b, a], focus on b
    view->setCurrent(a);
    view->show();
    EXPECT_EQ(ws().layout().focus, 0); // a is visible: the focus stays
    TerminalSession* c = open();       // takes... a third pane
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); });
    // With three tabs and two panes at least one terminal has no pane. Making c and then b current
    // must leave that terminal focused each time, and must add no tab.
    view->setCurrent(c);
    EXPECT_EQ(ws().focused(), c);
    view->setCurrent(b);
    EXPECT_EQ(ws().focused(), b);
    EXPECT_EQ(ws().tabs().size(), 3);
}

// ---- grid ----

TEST_F(TerminalArea, AClickAtEachCellsCentreHitsThatPane)
{
    fourPanes();
    // Goes through the 1 + 2 + 3 + 4 = 10 cells of the four arrangements. There are four tabs, so
    // no pane is empty and each cell has a terminal to click on.
    for (int count = 1; count <= 4; ++count) {
        ws().changeLayout([&](PaneLayout& l) { l.setCount(count, ws().uids()); });
        for (int i = 0; i < count; ++i) {
            const QPoint centre = PaneGrid::cellRect(i, count, grid().size()).center();
            // Three routes from a point to a pane must agree: the layout's own arithmetic here,
            // the widget found under the point, and a real click on the terminal inside. If the
            // arithmetic and the widgets drifted apart, a drop would land in another pane than the
            // one under the pointer.
            EXPECT_EQ(PaneLayout::slotAt(QPointF(centre), QSizeF(grid().size()), count), i) << count << " " << i;
            QWidget* hit = grid().childAt(centre);
            ASSERT_TRUE(hit);
            EXPECT_TRUE(hit == grid().cell(i) || grid().cell(i)->isAncestorOf(hit)) << count << " " << i;
            // The terminal is reached through the host inside the cell, so the click goes to the
            // one this cell really shows and not to the one expected there.
            TerminalHost* host = grid().cell(i)->findChild<TerminalHost*>();
            ASSERT_TRUE(host);
            TerminalView* terminal = TerminalView::of(host->session());
            QTest::mouseClick(terminal, Qt::LeftButton, {}, terminal->rect().center());
            EXPECT_EQ(ws().layout().focus, i) << count << " " << i;
        }
    }
}

TEST_F(TerminalArea, DraggingPaneZerosHeaderOntoPaneThreeSwapsThem)
{
    const QList<TerminalSession*> t = fourPanes();
    PaneHeaderBar* header = headerOf(grid(), t[0]);
    ASSERT_TRUE(header && header->isVisible());
    // Mouse positions are relative to the widget that gets the event. The header took the press,
    // so it also gets the moves and the release, and points of the grid have to be mapped into it.
    const auto at = [&](QPoint inGrid) { return header->mapFrom(&grid(), inGrid); };
    QTest::mousePress(header, Qt::LeftButton, {}, header->rect().center());
    // The press alone already begins the drag, with the pane's own place as its target. That is
    // why the highlight and the fading have to wait until the pointer is over another pane.
    EXPECT_EQ(grid().dragFrom(), 0);
    EXPECT_EQ(grid().dragOver(), 0);
    EXPECT_FALSE(grid().highlight()->isVisible()); // over its own place
    EXPECT_DOUBLE_EQ(grid().cellOpacity(0), 1);
    const QPoint target = PaneGrid::cellRect(3, 4, grid().size()).center();
    QTest::mouseMove(header, at(target));
    // The move may be handled after the call returns, so the target is awaited before the marks
    // that depend on it are checked.
    EXPECT_TRUE(waitFor([&] { return grid().dragOver() == 3; }, 20000));
    EXPECT_TRUE(grid().highlight()->isVisible());
    EXPECT_EQ(grid().highlight()->geometry(), PaneGrid::cellRect(3, 4, grid().size()));
    EXPECT_DOUBLE_EQ(grid().cellOpacity(0), 0.55);
    EXPECT_DOUBLE_EQ(grid().cellOpacity(3), 1);
    EXPECT_TRUE(grid().badge()->isVisible());
    QTest::mouseRelease(header, Qt::LeftButton, {}, at(target));
    // Panes 0 and 3 trade their terminals and the other two stay: [a, b, c, d] becomes [d, b, c,
    // a]. The focus goes along with the dragged terminal to pane 3.
    EXPECT_EQ(ws().layout().paneSlots,
              (QList<std::optional<QUuid>>{t[3]->uid(), t[1]->uid(), t[2]->uid(), t[0]->uid()}));
    EXPECT_EQ(ws().layout().focus, 3);
    EXPECT_FALSE(grid().dragFrom());
    EXPECT_FALSE(grid().badge()->isVisible());
    EXPECT_FALSE(grid().highlight()->isVisible());

    // A plain click on a header focuses its pane and moves nothing.
    PaneHeaderBar* second = headerOf(grid(), t[1]);
    // A click is a press and a release in the same place, so it runs through a drag whose target
    // is its own pane and ends without a swap.
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    EXPECT_EQ(ws().layout().focus, 1);
    EXPECT_EQ(ws().layout().paneSlots[1], t[1]->uid());
}

TEST_F(TerminalArea, ReleasingOutsideOrATerminalOpenedMidDragClearsTheDrag)
{
    // The three ways a drag can end without a drop are run one after the other on the same header:
    // a release outside, a change of the layout and Escape. Each must leave the grid idle, or the
    // next part would start from a stale drag.
    QList<TerminalSession*> t;
    t << open() << open();
    ws().changeLayout([&](PaneLayout& l) { l.setCount(3, ws().uids()); }); // two terminals and an empty pane
    const PaneLayout start = ws().layout();                                // [b, a, empty]
    PaneHeaderBar* header = headerOf(grid(), ws().tab(start.paneSlots[0]));
    ASSERT_TRUE(header);
    const auto at = [&](QPoint inGrid) { return header->mapFrom(&grid(), inGrid); };
    // All traces of a drag at once: its source, target and point, the badge, the highlight and the
    // fading of the two panes that hold terminals.
    const auto idle = [&] {
        return !grid().dragFrom() && !grid().dragOver() && !grid().dragPoint() && !grid().badge()->isVisible()
               && !grid().highlight()->isVisible() && grid().cellOpacity(0) == 1 && grid().cellOpacity(1) == 1;
    };

    QTest::mousePress(header, Qt::LeftButton, {}, header->rect().center());
    QTest::mouseMove(header, at(PaneGrid::cellRect(2, 3, grid().size()).center()));
    ASSERT_TRUE(waitFor([&] { return grid().dragOver() == 2; }, 20000));
    // A y of -20 is above the grid, so no pane is under the pointer and the target is cleared. The
    // drag itself goes on, which is why pane 0 is still faded below.
    QTest::mouseMove(header, at(QPoint(30, -20)));
    ASSERT_TRUE(waitFor([&] { return !grid().dragOver(); }, 20000));
    EXPECT_DOUBLE_EQ(grid().cellOpacity(0), 0.55);
    QTest::mouseRelease(header, Qt::LeftButton, {}, at(QPoint(30, -20)));
    EXPECT_EQ(ws().layout().paneSlots, start.paneSlots);
    EXPECT_TRUE(idle());

    // A terminal placed into the empty pane mid-drag ends it; the release drops nothing.
    QTest::mousePress(header, Qt::LeftButton, {}, header->rect().center());
    QTest::mouseMove(header, at(PaneGrid::cellRect(1, 3, grid().size()).center()));
    ASSERT_TRUE(waitFor([&] { return grid().dragOver() == 1; }, 20000));
    TerminalSession* third = open();
    EXPECT_EQ(ws().layout().paneSlots[2], third->uid());
    EXPECT_TRUE(idle());
    // The button is still held down as far as the mouse goes, but the header must have forgotten
    // the press. Otherwise the release further down would be taken for a drop on pane 1.
    EXPECT_FALSE(header->pressing());
    // Taken again because the third terminal now fills slot 2. The earlier snapshot still has that
    // slot empty and could no longer be compared.
    const PaneLayout afterOpen = ws().layout();
    QTest::mouseRelease(header, Qt::LeftButton, {}, at(PaneGrid::cellRect(1, 3, grid().size()).center()));
    EXPECT_EQ(ws().layout().paneSlots, afterOpen.paneSlots);

    // Escape cancels a drag in progress.
    QTest::mousePress(header, Qt::LeftButton, {}, header->rect().center());
    QTest::mouseMove(header, at(PaneGrid::cellRect(1, 3, grid().size()).center()));
    ASSERT_TRUE(waitFor([&] { return grid().dragOver() == 1; }, 20000));
    QTest::keyClick(header, Qt::Key_Escape);
    EXPECT_TRUE(idle());
    // The release still comes after Escape, as the user lets go of the button some time later. It
    // must find no drag to finish.
    QTest::mouseRelease(header, Qt::LeftButton, {}, at(PaneGrid::cellRect(1, 3, grid().size()).center()));
    EXPECT_EQ(ws().layout().paneSlots, afterOpen.paneSlots);
}

TEST_F(TerminalArea, TheBadgeStaysFortyInsideAtTheCorners)
{
    const QList<TerminalSession*> t = fourPanes();
    const QSize size = grid().size();
    // A pointer position and the badge centre it should lead to, both in the grid's coordinates.
    struct Case
    {
        QPoint pointer, centre;
    };
    // The centre follows the pointer but keeps 40 from each edge. At (1, 1) both values are raised
    // to 40; at (300, 2) x stays 300 and only y is raised to 40; near the lower right corner both
    // are lowered to the size less 40.
    for (const Case& c :
         {Case{{1, 1}, {40, 40}}, Case{{size.width() - 2, size.height() - 2}, {size.width() - 40, size.height() - 40}},
          Case{{300, 2}, {300, 40}}}) {
        // Calls the drag directly with pane 0 and a point, so the exact corners can be tried
        // without sending mouse events.
        grid().drag(0, QPointF(c.pointer));
        ASSERT_TRUE(grid().badge()->isVisible());
        // The centre meant here is that of the square drawn inside the badge, not of the whole
        // widget, so it is added to the widget's top left corner. The tolerance of 1 allows for a
        // geometry in whole pixels.
        const QPointF centre = QRectF(grid().badge()->geometry()).topLeft() + MoveBadge::square().center();
        EXPECT_NEAR(centre.x(), c.centre.x(), 1) << c.pointer.x();
        EXPECT_NEAR(centre.y(), c.centre.y(), 1) << c.pointer.y();
    }
    grid().cancel();
    EXPECT_FALSE(grid().badge()->isVisible());
}

TEST_F(TerminalArea, TheViewAndItsProcessSurviveSwapsAndCountChanges)
{
    const QList<TerminalSession*> t = fourPanes();
    // Pane views, terminal views and process ids are noted once, before the first change, and
    // compared with the same terminals after each step.
    QList<TerminalPaneView*> panes;
    QList<TerminalView*> views;
    QList<int> pids;
    for (TerminalSession* s : t) {
        panes << grid().paneOf(s->uid());
        views << TerminalView::of(s);
        pids << s->shellPid();
    }
    // Compares by identity: a view built anew or a shell started again would look the same to the
    // user's eye, but would have lost its scrollback or its running program.
    const auto same = [&] {
        for (int i = 0; i < 4; ++i) {
            if (grid().paneOf(t[i]->uid()) != panes[i] || TerminalView::of(t[i]) != views[i]
                || t[i]->shellPid() != pids[i] || !t[i]->running())
                return false;
        }
        return true;
    };
    // The two swaps together reverse the order, from [a, b, c, d] to [d, c, b, a], so each
    // terminal has changed its pane.
    ws().changeLayout([](PaneLayout& l) { l.swap(0, 3); });
    ws().changeLayout([](PaneLayout& l) { l.swap(1, 2); });
    EXPECT_TRUE(same());
    // Starting from four panes, this order shrinks, grows, shrinks and grows again. At 1 three of
    // the views have no pane, and they must come back as the same objects afterwards.
    for (int n : {1, 3, 2, 4}) {
        ws().changeLayout([&](PaneLayout& l) { l.setCount(n, ws().uids()); });
        EXPECT_TRUE(same()) << n;
        for (int i = 0; i < n; ++i) {
            // The layout decides which terminal a pane shows, so it is asked anew for each count
            // instead of relying on an order of the four.
            TerminalSession* shown = ws().tab(ws().layout().paneSlots[i]);
            ASSERT_TRUE(shown);
            // The view sits in the pane that shows its terminal.
            EXPECT_TRUE(grid().cell(i)->isAncestorOf(TerminalView::of(shown))) << n << " " << i;
            EXPECT_TRUE(TerminalView::of(shown)->isVisible());
        }
    }
}

TEST_F(TerminalArea, TheMoveMenuSwapsWithThePlaceChosen)
{
    const QList<TerminalSession*> t = fourPanes();
    PaneHeaderBar* header = headerOf(grid(), t[1]);
    QMenu* menu = header->moveButton()->menu();
    QStringList titles;
    QList<QAction*> places;
    // Separators are left out, so that the indices below count the places only.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        titles << a->text();
        places << a;
    }
    // Pane 1 is not offered its own place. The three entries therefore stand for panes 0, 2 and 3,
    // and places[2] is pane 3.
    ASSERT_EQ(titles.size(), 3);
    EXPECT_TRUE(titles[0].startsWith(u"Arriba a la izquierda — "_s));
    EXPECT_TRUE(titles[2].startsWith(u"Abajo a la derecha — "_s));
    EXPECT_EQ(header->moveButton()->accessibleName(), u"Mover esta terminal"_s);
    places[2]->trigger();
    // The menu ends in the same state as a drag would: the terminal is in the chosen pane and the
    // focus has gone with it.
    EXPECT_EQ(ws().layout().paneSlots[3], t[1]->uid());
    EXPECT_EQ(ws().layout().focus, 3);
}

// ---- empty panes ----

TEST_F(TerminalArea, EachButtonOfAnEmptyPane)
{
    const QString other = makeFolder(u"otra"_s);
    answers->path = [&](const QString&, const QString&) { return std::optional(other); };
    TerminalSession* a = open();
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); }); // [a, empty]
    EmptyPaneView* empty = grid().emptyPane(1);
    ASSERT_TRUE(empty && empty->isVisible());
    EXPECT_FALSE(empty->isFocusedPane());

    // A point near the corner lands on the pane itself and not on one of its buttons, so this
    // checks the focus from a plain click.
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ws().layout().focus, 1);
    EXPECT_TRUE(empty->isFocusedPane());
    // The focus is put back on pane 0, so that the button below has to move it to its own pane by
    // itself. The same is done before the picker's button.
    ws().changeLayout([](PaneLayout& l) { l.focus = 0; });

    empty->newSession->click();
    EXPECT_EQ(ws().layout().focus, 1);
    EXPECT_TRUE(waitFor([&] { return store->active()->showNewSession(); }, 20000));

    ws().changeLayout([](PaneLayout& l) { l.focus = 0; });
    empty->openSession->click();
    EXPECT_EQ(grid().pickerPane(), 1);
    ASSERT_TRUE(grid().picker());
    grid().picker()->close();
    EXPECT_FALSE(grid().pickerPane());

    // The terminal must go into the pane whose button was pressed: a stays in slot 0 and b fills
    // slot 1.
    empty->newTerminal->click();
    ASSERT_EQ(ws().tabs().size(), 2);
    TerminalSession* b = ws().tabs()[1];
    EXPECT_EQ(ws().layout().paneSlots, (QList<std::optional<QUuid>>{a->uid(), b->uid()}));
    EXPECT_TRUE(worksIn(b, Sandbox::current().root()));

    // A third pane, empty again, for the folder panel.
    ws().changeLayout([&](PaneLayout& l) { l.setCount(3, {}); });
    // The empty list passed to setCount() offers no terminals to fill the new pane with, so pane 2
    // is sure to be empty.
    ASSERT_TRUE(grid().emptyPane(2));
    grid().emptyPane(2)->otherFolder->click();
    // The folder comes from the answered question, so the third tab is awaited before its slot and
    // its folder are checked.
    ASSERT_TRUE(waitFor([&] { return ws().tabs().size() == 3; }));
    EXPECT_EQ(ws().layout().paneSlots[2], ws().tabs()[2]->uid());
    EXPECT_TRUE(worksIn(ws().tabs()[2], other));

    // "Cerrar esta vista" takes a pane away; with one pane it changes nothing.
    ws().changeLayout([&](PaneLayout& l) { l.setCount(4, {}); });
    ASSERT_TRUE(grid().emptyPane(3));
    grid().emptyPane(3)->closeView->click();
    EXPECT_EQ(ws().layout().count, 3);
    // Builds a single empty pane out of the three: two panes are kept, the second is emptied, and
    // the first is taken away with its terminal, which remains a tab. What is left is pane 0 with
    // nothing in it.
    ws().changeLayout([](PaneLayout& l) {
        l.setCount(2, {});
        l.paneSlots[1] = std::nullopt;
        l.removeView(0);
    });
    ASSERT_EQ(ws().layout().count, 1);
    ASSERT_TRUE(grid().emptyPane(0));
    // The whole layout is kept, so that the last check covers the count, the slots and the focus
    // together.
    const PaneLayout single = ws().layout();
    grid().emptyPane(0)->closeView->click();
    EXPECT_EQ(ws().layout(), single);
}

TEST_F(TerminalArea, APickInAnEmptyPanesPickerOpensTheSessionThere)
{
    list({session(u"c0ffee00-0000-4000-8000-000000000002"_s, Source::claude, Sandbox::current().root(),
                  u"las cuentas"_s)});
    TerminalSession* a = open();
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); });
    // The picker remembers the pane that opened it, and the session picked below must land there,
    // in pane 1.
    grid().emptyPane(1)->openSession->click();
    auto* picker = grid().picker()->findChild<SessionPickerList*>();
    ASSERT_TRUE(picker);
    // Picks the first row by its number, without a click. The picker has to be closed when this
    // call returns, as nothing is awaited before the next check.
    picker->pick(0);
    EXPECT_FALSE(grid().pickerPane());
    ASSERT_EQ(ws().tabs().size(), 2);
    EXPECT_EQ(ws().layout().paneSlots, (QList<std::optional<QUuid>>{a->uid(), ws().tabs()[1]->uid()}));
    EXPECT_EQ(ws().tabs()[1]->sessionId(), u"c0ffee00-0000-4000-8000-000000000002"_s);
}

// ---- tabs and panes ----

TEST_F(TerminalArea, ClosingATabAsksOnlyWhileAToolRuns)
{
    QStringList asked;
    // The answer is the index into the list of buttons: 0 is "Cerrar", 1 is "Cancelar". The lambda
    // holds it by reference, so changing it later changes the next answer.
    int answer = 1; // "Cancelar"
    answers->button = [&](const QString& message, const QStringList& buttons) {
        asked << message;
        EXPECT_EQ(buttons, (QStringList{u"Cerrar"_s, u"Cancelar"_s}));
        return answer;
    };
    TerminalSession* shell = open();
    TerminalSession* tool = open(TerminalKind::claude);
    // A plain shell is closed within the click itself, so its absence is checked at once, and no
    // question may have been asked.
    view->tabItem(shell->uid())->closeButton()->click();
    EXPECT_FALSE(ws().tab(shell->uid()));
    EXPECT_TRUE(asked.isEmpty());

    view->tabItem(tool->uid())->closeButton()->click();
    EXPECT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 20000));
    EXPECT_EQ(asked.value(0), u"¿Cerrar esta pestaña?"_s);
    // The question has been answered, but what follows from the answer might still be on its way.
    // The short wait gives a wrong close the time to show itself.
    QTest::qWait(20);
    EXPECT_TRUE(ws().tab(tool->uid()));
    EXPECT_TRUE(tool->running());

    answer = 0; // "Cerrar"
    view->tabItem(tool->uid())->closeButton()->click();
    EXPECT_TRUE(waitFor([&] { return !ws().tab(tool->uid()); }, 20000));
}

TEST_F(TerminalArea, AConfirmationNeverActsOnATerminalClosedMeanwhile)
{
    int questions = 0;
    // Says "Cerrar" each time, so an answer that still reached its terminal would close it. The
    // count tells that the question really was asked.
    answers->button = [&](const QString&, const QStringList&) {
        ++questions;
        return 0; // "Cerrar"
    };
    TerminalSession* tool = open(TerminalKind::claude);
    TerminalSession* other = open(TerminalKind::codex);
    // Turns null by itself when the terminal is deleted, so the test can ask about it without
    // touching a dead object.
    QPointer<TerminalSession> guard = tool;
    // The question is out; before the answer comes, the terminal is closed
    // elsewhere and deleted with its tab.
    view->tabItem(tool->uid())->closeButton()->click();
    store->close(tool);
    // Carries out the pending deletions now, so the terminal is really gone before the answer to
    // its question arrives.
    flushDeletes();
    EXPECT_TRUE(waitFor([&] { return questions == 1; }, 20000));
    QTest::qWait(20);
    EXPECT_FALSE(guard);
    ASSERT_EQ(ws().tabs().size(), 1);
    // The answer meant for the first terminal must not fall on the one that has moved up into its
    // place in the tab list.
    EXPECT_EQ(ws().tabs()[0], other);
    EXPECT_TRUE(other->running());

    // Closed but not yet deleted: the answer does nothing either.
    view->tabItem(other->uid())->closeButton()->click();
    int closes = 0;
    // Counts the deletions of the second terminal. A late answer that closed it once more must not
    // lead to a second one, so the count ends at exactly 1.
    QObject::connect(other, &QObject::destroyed, [&] { ++closes; });
    store->close(other);
    EXPECT_TRUE(waitFor([&] { return questions == 2; }, 20000));
    EXPECT_TRUE(ws().tabs().isEmpty());
    flushDeletes();
    EXPECT_EQ(closes, 1);
}

TEST_F(TerminalArea, AfterExitTheEndedBarReopensInTheSameTabAndPane)
{
    TerminalSession* a = open();
    TerminalSession* b = open();
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); }); // [b, a]
    TerminalPaneView* pane = grid().paneOf(a->uid());
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->endedBar()->isVisible());
    // Noted while the shell still runs, to prove later that the reopened tab has a new process.
    const int oldPid = a->shellPid();
    // The carriage return is what the Enter key sends to a terminal, so the shell reads this as a
    // typed command and ends by itself.
    a->sendText(u"exit\r"_s);
    ASSERT_TRUE(waitFor([&] { return !a->running(); }, 15000));
    EXPECT_TRUE(pane->endedBar()->isVisible());
    EXPECT_EQ(pane->headerBar()->header()->dotColour, u"gray"_s);
    EXPECT_TRUE(view->tabItem(a->uid())->look().endedDot);
    // An ended AI-less terminal closes without asking; here it is reopened.
    pane->reopenButton()->click();
    ASSERT_EQ(ws().tabs().size(), 2);
    // The reopened terminal is a new object in the old one's places: index 0 among the tabs and
    // slot 1 in the layout. From here on a serves only as an address to compare with.
    TerminalSession* now = ws().tabs()[0];
    EXPECT_NE(now, a);
    EXPECT_EQ(ws().tabs()[1], b);
    EXPECT_EQ(ws().layout().paneSlots[1], now->uid());
    EXPECT_EQ(ws().layout().focus, 1);
    // The new shell starts on its own time, so its process id is awaited before it is compared
    // with the old one.
    EXPECT_TRUE(waitFor([&] { return now->running() && now->shellPid() > 0; }));
    EXPECT_NE(now->shellPid(), oldPid);
    EXPECT_FALSE(grid().paneOf(now->uid())->endedBar()->isVisible());

    // "Quitar" closes it out of every holder.
    now->sendText(u"exit\r"_s);
    ASSERT_TRUE(waitFor([&] { return !now->running(); }, 15000));
    grid().paneOf(now->uid())->removeButton()->click();
    EXPECT_EQ(ws().tabs(), QList<TerminalSession*>{b});
}

TEST_F(TerminalArea, HeadersOnlyInASplitGrid)
{
    TerminalSession* a = open();
    // A single pane has no other place to be dragged to, and it shows no header.
    EXPECT_FALSE(grid().paneOf(a->uid())->headerBar()->isVisible());
    TerminalSession* b = open();
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); });
    for (TerminalSession* t : {a, b}) {
        PaneHeaderBar* h = headerOf(grid(), t);
        ASSERT_TRUE(h->isVisible());
        EXPECT_EQ(h->toolTip(), u"Arrastra esta barra sobre otra vista para cambiarlas de lugar"_s);
        // The colour tells the focused pane from the other, so the expected value is worked out
        // from the workspace for each of the two.
        EXPECT_EQ(h->header()->background, ws().focused() == t ? u"accent"_s : u"gray"_s);
    }
    // A plain shell has no chip.
    EXPECT_FALSE(headerOf(grid(), a)->chipSlot()->isVisible());
}

TEST_F(TerminalArea, APaneOfAListedSessionShowsItsCompactModelMenu)
{
    TerminalSession* a = open();
    TerminalSession* b = open();
    // The session is described by hand and handed to the store as its cache, so no session file
    // has to be written and scanned.
    SessionInfo listed;
    listed.id = u"c-pane"_s;
    listed.source = Source::claude;
    listed.cwd = Sandbox::current().root();
    listed.relPath = u"-p/c-pane.jsonl"_s;
    listed.firstPrompt = u"Hola"_s;
    listed.prompts = {listed.firstPrompt};
    listed.mtime = QDateTime::currentDateTimeUtc();
    ScanCacheMap cache;
    cache.insert(u"/c-pane"_s, listed);
    store->setCache(cache);
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); });
    // The session is listed by now, but no terminal serves it yet, so the pane has no reason to
    // show a model menu.
    EXPECT_FALSE(headerOf(grid(), a)->modelMenu());
    // The terminal comes to serve the listed session: its header follows.
    store->setTerminal(listed.id, a);

    PaneHeaderBar* header = headerOf(grid(), a);
    ASSERT_TRUE(header->modelMenu());
    EXPECT_TRUE(header->modelMenu()->compact());
    EXPECT_EQ(header->modelMenu()->session().id, listed.id);
    ASSERT_TRUE(waitFor([&] { return header->modelMenu()->isVisible(); }, 20000));
    EXPECT_TRUE(header->modelMenu()->loader());
    // The test gives the session no model, so the chip has to say that there is no data.
    EXPECT_EQ(header->modelMenu()->chip().text, u"modelo sin datos"_s);
    // A plain shell's pane has none.
    EXPECT_FALSE(headerOf(grid(), b)->modelMenu());
}

// ---- layout chooser ----

TEST_F(TerminalArea, TheLayoutButtonAndItsPopover)
{
    // Counts the calls of the function given to the button, which must run once for each layout
    // chosen and not when the popover merely opens.
    int reveals = 0;
    SplitViewButton button(ws(), [&] { ++reveals; });
    button.show();
    EXPECT_FALSE(button.isActive());
    EXPECT_EQ(button.toolTip(), u"Dividir la terminal en 2, 3 o 4 vistas"_s);
    EXPECT_EQ(button.accessibleName(), u"Vistas de la terminal"_s);
    TerminalSession* a = open();
    TerminalSession* b = open();
    button.click();
    ASSERT_TRUE(button.popover());
    const QList<LayoutChoiceButton*> choices = button.popover()->findChildren<LayoutChoiceButton*>();
    ASSERT_EQ(choices.size(), 4);
    QStringList names;
    for (LayoutChoiceButton* c : choices) {
        names << c->accessibleName();
        EXPECT_EQ(c->size(), QSize(56, 62));
        // The grid still has one pane, so the choice for 1 is the current one and the other three
        // are not.
        EXPECT_EQ(c->isCurrent(), c->count() == 1);
    }
    EXPECT_EQ(names, (QStringList{u"Una vista"_s, u"2 vistas"_s, u"3 vistas"_s, u"4 vistas"_s}));
    choices[3]->click();
    EXPECT_TRUE(waitFor([&] { return !button.popover(); }, 20000));
    EXPECT_EQ(reveals, 1);
    EXPECT_EQ(ws().layout().count, 4);
    // Four panes for two terminals: b stays in the focused pane, a fills the next one, and the
    // last two are left empty.
    EXPECT_EQ(ws().layout().paneSlots, (QList<std::optional<QUuid>>{b->uid(), a->uid(), std::nullopt, std::nullopt}));
    EXPECT_TRUE(button.isActive());

    // One pane keeps only the focused terminal visible.
    button.click();
    button.popover()->findChildren<LayoutChoiceButton*>()[0]->click();
    EXPECT_EQ(ws().layout().count, 1);
    EXPECT_EQ(ws().layout().paneSlots[0], b->uid());
    EXPECT_FALSE(button.isActive());
    EXPECT_EQ(reveals, 2);
    // Going back to one pane hides a but does not close it.
    EXPECT_EQ(ws().tabs().size(), 2);
}

// ---- picker ----

TEST_F(TerminalArea, ThePickerListsEightyNonChatGPTSessionsAndSaysWhenNoneMatch)
{
    QList<SessionInfo> sessions;
    for (int i = 0; i < 85; ++i) {
        // The number is padded to three digits, so i = 42 gives "s042", while the prompt keeps it
        // plain as "tarea 42".
        SessionInfo s = session(u"s%1"_s.arg(i, 3, 10, QLatin1Char('0')), Source::claude, Sandbox::current().root(),
                                u"tarea %1"_s.arg(i));
        // Each session is a minute older than the one before, so s000 is the newest and the
        // expected order is that of the numbers.
        s.mtime = QDateTime::currentDateTimeUtc().addSecs(-60 * (i + 1));
        sessions << s;
    }
    sessions << session(u"chat1"_s, Source::chatgpt, QString(), u"receta de paella"_s);
    list(sessions);
    // A name given by the user takes the place of the first prompt in the row, which shows up as
    // rows[1].
    setOrg(u"s001"_s, [](Org& o) { o.name = u"Mi tejado"_s; });
    TerminalSession* running = nullptr;
    // With a running terminal, s000 gets the green terminal icon; s002 has none and keeps the
    // speech bubble.
    store->setTerminal(u"s000"_s, running = open());

    std::optional<SessionInfo> picked;
    SessionPickerList picker(*store, [&](const SessionInfo& s) { picked = s; });
    picker.show();
    EXPECT_EQ(picker.size(), QSize(340, 360));
    EXPECT_EQ(picker.search()->placeholderText(), u"Buscar sesión…"_s);
    const auto& rows = picker.model().rows();
    // Of the 85 listed sessions the newest 80 are shown, so the last row is s079 and s080 to s084
    // are left out.
    ASSERT_EQ(rows.size(), 80);
    EXPECT_EQ(rows[0].session.id, u"s000"_s);
    EXPECT_EQ(rows[0].icon, u"terminal.fill"_s);
    EXPECT_EQ(rows[0].iconColour, u"green"_s);
    EXPECT_EQ(rows[1].name, u"Mi tejado"_s);
    EXPECT_EQ(rows[2].icon, u"bubble.left"_s);
    EXPECT_EQ(rows[79].session.id, u"s079"_s);
    EXPECT_TRUE(picker.list()->isVisible());

    // The one session with this word comes from ChatGPT. It is in the store but not offered here,
    // so the search finds nothing.
    QTest::keyClicks(picker.search(), u"paella"_s);
    EXPECT_EQ(picker.model().rowCount(), 0);
    EXPECT_TRUE(picker.emptyLabel()->isVisible());
    EXPECT_EQ(picker.emptyLabel()->text(), u"No hay sesiones que coincidan."_s);

    picker.search()->clear();
    QTest::keyClicks(picker.search(), u"tarea 42"_s);
    ASSERT_EQ(picker.model().rowCount(), 1);
    // Return in the search field picks the one row left, with no arrow key pressed first.
    QTest::keyClick(picker.search(), Qt::Key_Return);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, u"s042"_s);
}

TEST_F(TerminalArea, ThePickersKeyboardSelectionStaysThroughARescan)
{
    QList<SessionInfo> sessions;
    for (int i = 0; i < 5; ++i) {
        // s0 is the newest and s4 the oldest, so at first the row number equals the number in the
        // id.
        SessionInfo s = session(u"s%1"_s.arg(i), Source::claude, Sandbox::current().root(), u"tarea %1"_s.arg(i));
        s.mtime = QDateTime::currentDateTimeUtc().addSecs(-60 * (i + 1));
        sessions << s;
    }
    list(sessions);
    SessionPickerList picker(*store, [](const SessionInfo&) {});
    picker.show();
    ASSERT_EQ(picker.model().rowCount(), 5);
    // The keys go to the search field, which keeps the keyboard while the list's selection moves.
    // The selection starts at row 0, so two steps down lead to row 2, which is s2.
    QTest::keyClick(picker.search(), Qt::Key_Down);
    QTest::keyClick(picker.search(), Qt::Key_Down);
    ASSERT_EQ(picker.list()->currentIndex().row(), 2);

    // A rescan's progress changes nothing the rows show.
    store->setLoading(true);
    store->setProgress(u"Leyendo 1/5…"_s);
    store->setProgress(u"Leyendo 2/5…"_s);
    EXPECT_EQ(picker.list()->currentIndex().row(), 2);
    // Its result lists a newer session above: the selection follows its
    // session down a row.
    SessionInfo newer = session(u"s9"_s, Source::claude, Sandbox::current().root(), u"tarea nueva"_s);
    // The current time makes it newer than s0, which is a minute old, so it goes to the top and
    // pushes the other five down by one.
    newer.mtime = QDateTime::currentDateTimeUtc();
    list(QList<SessionInfo>{newer} + sessions);
    store->setProgress(QString());
    store->setLoading(false);
    ASSERT_EQ(picker.model().rowCount(), 6);
    // Looks up the id behind the selected row instead of the row number: s2 has gone from row 2 to
    // row 3, and the selection has to be there with it.
    EXPECT_EQ(picker.model().rows().value(picker.list()->currentIndex().row()).session.id, u"s2"_s);

    // A new search starts at the top.
    QTest::keyClicks(picker.search(), u"tarea"_s);
    EXPECT_EQ(picker.list()->currentIndex().row(), 0);
}
