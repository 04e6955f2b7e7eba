// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QSysInfo>
#include <QThread>

#include "Sandbox.h"
#include "../TerminalTestSupport.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalView.h"
#include "terminals/widgets/TerminalHost.h"

namespace {

// A session with its view shown in a window of its own.
struct Shown
{
    // Declared before the window, so it is destroyed after it: the window takes the view, its
    // child, down while the session is still there.
    TerminalSession session{QStringLiteral("tab")};
    TerminalView* view = nullptr;
    QWidget window;

    // Without a command the session starts as a plain shell that tests type into with sendText.
    // The default 800 by 500 is also counted on by the grid test, which repeats both numbers.
    explicit Shown(const std::optional<QString>& command = std::nullopt, QSize size = {800, 500})
    {
        // Both variables go into the environment of the test process itself, before start, so that
        // a shell started from it can inherit them. They stay set for the tests that run
        // afterwards.
        qputenv("SHELL", "/bin/bash");
        qputenv("PS1", "$ ");
        view = TerminalView::of(&session);
        // Reparenting hides a widget, so this comes before the window is shown; showing the window
        // then shows the view with it.
        view->setParent(&window);
        window.resize(size);
        // The window has no layout, so the view gets its size by hand, and a test can later resize
        // the view without touching the window.
        view->resize(size);
        window.show();
        // Started last, once the view has its parent and its size, so output does not arrive at a
        // view that is still being set up.
        session.start(Sandbox::current().home(), command);
    }
    // The destructor body runs before any member is destroyed, so the session is stopped while its
    // view and window still exist.
    ~Shown() { session.stop(); }
    // Waits until the session reports a running program. That says nothing about how far the
    // command has got, which is why several tests add a short fixed wait before they send keys.
    bool busy()
    {
        return waitFor([&] { return session.busy(); });
    }
};

} // namespace

TEST(TerminalView, GridFollowsTheWidgetAndTheProgramSeesIt)
{
    Shown t;
    // Asking again for the same session gives the view made in the fixture, not a second one.
    EXPECT_EQ(TerminalView::of(&t.session), t.view);
    const QSizeF cell = t.view->cellSize();
    ASSERT_GT(cell.width(), 0);
    const int rows = t.session.screen().rows();
    const int cols = t.session.screen().cols();
    // Partly visible rows do not count: with cells 18 high, 500 / 18 is 27.8 and the grid has 27
    // rows. The column check below is looser: it allows 20 pixels beside the text and one column
    // of slack, so cells 8 wide need at least 780 / 8 - 1 = 96 columns.
    EXPECT_EQ(rows, int(500 / cell.height()));
    EXPECT_GE(cols, int((800 - 20) / cell.width()) - 1);
    // stty asks the tty for its size, so this checks that the grid reached the program's side and
    // not just the screen object. It prints rows first, then columns.
    t.session.sendText(QStringLiteral("stty size\r"));
    EXPECT_TRUE(shows(t.session, QStringLiteral("%1 %2").arg(rows).arg(cols)));
    // A visible widget gets its resize event inside this call. The new grid is read right after it
    // with no wait, so the view has to update the screen in that event and not later.
    t.view->resize(400, 300);
    const int rows2 = t.session.screen().rows();
    const int cols2 = t.session.screen().cols();
    EXPECT_LT(cols2, cols);
    t.session.sendText(QStringLiteral("clear; stty size\r"));
    EXPECT_TRUE(shows(t.session, QStringLiteral("%1 %2").arg(rows2).arg(cols2)));
}

// The program prints two OSC 52 sequences, which ask a terminal to set the clipboard (c) and the
// primary selection (p). They come before the word waited for, so once that word is on screen the
// terminal has already read them.
TEST(TerminalView, ClipboardWritesFromTheProgramAreRefused)
{
    QApplication::clipboard()->setText(QStringLiteral("mío"));
    Shown t(QStringLiteral("printf '\\033]52;c;aGFja2Vk\\007\\033]52;p;aGFja2Vk\\007listo\\n'"));
    ASSERT_TRUE(shows(t.session, QStringLiteral("listo")));
    // Gives a clipboard write that was merely queued the chance to happen before the text is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("mío"));
}

// Compares two signal counts over the same flood: each change of the screen against each repaint
// of the view. Repaints must be strictly fewer, and at least one must come, since a view that
// never painted would pass the first condition too.
TEST(TerminalView, RepaintsAreCoalescedDuringAFlood)
{
    Shown t(QStringLiteral("seq 1 200000; echo FIN"));
    QSignalSpy changes(&t.session, &TerminalSession::screenChanged);
    QSignalSpy repaints(t.view, &TerminalView::repainted);
    ASSERT_TRUE(shows(t.session, QStringLiteral("FIN"), 60000));
    ASSERT_TRUE(waitFor([&] { return repaints.count() > 0; }));
    // Leaves time for a repaint still pending after the last output, so that it is in the count.
    QTest::qWait(60);
    EXPECT_GE(repaints.count(), 1);
    EXPECT_LT(repaints.count(), changes.count());
}

// A screen of new output is painted on the paint pool and put in the
// window as it is: the window shows what a paint of the view gives.
TEST(TerminalView, ScreensPaintedAheadAreThePlainPicture)
{
    // With echo off and a program that just sleeps, the bytes given to feed are the output on the
    // screen, and nothing else writes over them during the comparison.
    Shown t(QStringLiteral("stty -echo; sleep 600"));
    ASSERT_TRUE(t.busy());
    QByteArray out = "\x1b[H\x1b[2J";
    // Each row mixes what is hard to paint alike twice: a foreground running through 31 to 37 (row
    // 7 is back at 31), bold underline, italics, a 256-colour background up to 19 * 11 = 209,
    // double-width characters and a combining accent. The literal is split before "and" because a
    // hex escape would otherwise swallow the "a" that follows it.
    for (int r = 0; r < 20; ++r)
        out += "\x1b[" + QByteArray::number(31 + r % 7) + "mfila " + QByteArray::number(r)
               + "\x1b[0m \x1b[1;4mnegrita\x1b[0m \x1b[3mcursiva\x1b[0m \x1b[48;5;" + QByteArray::number(r * 11)
               + "mfondo\x1b[0m \xe6\xbc\xa2\xe5\xad\x97 e\xcc\x81 \xc3\xb1"
                 "and\xc3\xba\r\n";
    // Pictures may have been placed since the window was shown, so the test looks for growth over
    // this count and not for a fixed number.
    const int before = t.view->picturesPlaced();
    // (a picture painted for the view as it was is dropped when the view
    // changed meanwhile, the keyboard arriving late, say: the screen is
    // printed again then)
    bool placed = false;
    // Up to five tries, each ending in a marker of its own (FIN0, FIN1 and so on), so the text
    // waited for cannot be left over from the try before.
    for (int k = 0; k < 5 && !placed; ++k) {
        t.session.feed(out + "FIN" + QByteArray::number(k));
        ASSERT_TRUE(shows(t.session, QStringLiteral("FIN%1").arg(k)));
        placed = waitFor([&] { return t.view->picturesPlaced() > before; }, 5000);
    }
    ASSERT_TRUE(placed);
    auto* window = static_cast<QImage*>(t.window.backingStore()->paintDevice());
    // The cast above holds only if the window's backing store paints into a QImage. This is
    // checked before the pointer is used.
    ASSERT_EQ(t.window.backingStore()->paintDevice()->devType(), int(QInternal::Image));
    // Once the paints asked for are done, the window holds the view's picture.
    const QRect cells(0, 0, t.view->width() - t.view->findChild<QScrollBar*>()->width(), t.view->height());
    // Polled, because the window's own paint may still be waiting in the event loop. The grab is
    // converted first: images of different formats compare as unequal even when they look the
    // same.
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return window->copy(cells) == t.view->grab(cells).toImage().convertToFormat(window->format());
    }));
}

// A picture of the view taken elsewhere (a grab, a render) while output is
// waiting to be painted leaves the window to be painted as usual.
TEST(TerminalView, APictureOfTheViewLeavesTheWindowToBePainted)
{
    Shown t(QStringLiteral("stty -echo; sleep 600"));
    ASSERT_TRUE(t.busy());
    auto* window = static_cast<QImage*>(t.window.backingStore()->paintDevice());
    ASSERT_EQ(t.window.backingStore()->paintDevice()->devType(), int(QInternal::Image));
    // The view sits at the window's origin, so one rectangle serves for both the window's image
    // and the grab. The scroll bar is left out.
    const QRect cells(0, 0, t.view->width() - t.view->findChild<QScrollBar*>()->width(), t.view->height());
    int grabs = 0;
    // Grabs the view inside the signal that announces new output, which is when a picture taken
    // elsewhere could use up the paint meant for the window.
    const QMetaObject::Connection grab = QObject::connect(&t.session, &TerminalSession::screenChanged, t.view, [&] {
        ++grabs;
        (void)t.view->grab(cells);
    });
    // Two kinds of change: one line written at the top, then a cleared screen with two new lines.
    for (const QByteArray& out :
         {QByteArray("\x1b[Huna l\xc3\xadnea\r\n"), QByteArray("\x1b[2J\x1b[Hfila 1\r\nfila 2\r\n")}) {
        const int before = grabs;
        t.session.feed(out);
        // Makes sure that a grab was taken for this very output before the window is compared;
        // without it the comparison could pass on the previous picture.
        ASSERT_TRUE(waitFor([&] { return grabs > before; }));
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            return window->copy(cells) == t.view->grab(cells).toImage().convertToFormat(window->format());
        }));
    }
    // The lambda holds references to locals that are destroyed before the session is stopped, so
    // it must not run again after this point.
    QObject::disconnect(grab);
}

// cat -v prints control bytes in caret notation, so the screen shows what the keys were turned
// into: Alt+X is escape and x (^[x), Up is ^[[A and Ctrl+G is ^G. The tty hands cat whole lines,
// so nothing shows before Return.
TEST(TerminalView, KeysReachTheProgramEncoded)
{
    Shown t(QStringLiteral("stty -echo; cat -v"));
    ASSERT_TRUE(t.busy());
    // Lets stty turn echo off and cat take over; keys sent earlier could be echoed by the tty and
    // appear a second time.
    QTest::qWait(100);
    QTest::keyClicks(t.view, QStringLiteral("ab"));
    QTest::keyClick(t.view, Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(t.view, Qt::Key_Up);
    // Nine columns are taken by now (ab, ^[x and ^[[A are 2 + 3 + 4), so the tab moves to column
    // 16 and the expected text has seven blanks.
    QTest::keyClick(t.view, Qt::Key_Tab);
    QTest::keyClick(t.view, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(t.view, Qt::Key_Return);
    // The tab arrives as a tab: cat moves on to the next tab stop.
    EXPECT_TRUE(shows(t.session, QStringLiteral("ab^[x^[[A       ^G"))) << qPrintable(screenText(t.session));
}

// Pastes twice into cat -v, before and after bracketed paste (mode 2004) is switched on, and reads
// from the screen which bytes were sent.
TEST(TerminalView, PasteIsBracketedOnlyWhenAsked)
{
    Shown t(QStringLiteral("stty -echo; cat -v"));
    ASSERT_TRUE(t.busy());
    QTest::qWait(100);
    // The pasted text carries an end-of-paste marker of its own. The view drops the escape byte
    // and keeps the rest, so cat shows [201~ without the ^[ that a real marker would have.
    t.view->pasteText(QStringLiteral("uno\x1b[201~x\n"));
    EXPECT_TRUE(shows(t.session, QStringLiteral("uno[201~x")));
    EXPECT_FALSE(screenText(t.session).contains(QStringLiteral("^[[200~")));
    // The paste follows with no wait, so the test counts on the mode being in force when feed
    // returns.
    t.session.feed(QByteArrayLiteral("\x1b[?2004h")); // as if cat's program had asked
    t.view->pasteText(QStringLiteral("dos\r\n"));
    // The closing marker is sent after the pasted line break and so begins a new line, which the
    // tty holds back until this return. That is also why the two markers are looked for
    // separately.
    t.session.sendText(QStringLiteral("\r"));
    EXPECT_TRUE(shows(t.session, QStringLiteral("^[[200~dos"))) << qPrintable(screenText(t.session));
    EXPECT_TRUE(shows(t.session, QStringLiteral("^[[201~")));
}

TEST(TerminalView, SelectionWithTheMouseIsCopied)
{
    Shown t(QStringLiteral("printf 'primera linea\\nsegunda\\n'"));
    ASSERT_TRUE(shows(t.session, QStringLiteral("segunda")));
    QTest::qWait(60);
    const QSizeF cell = t.view->cellSize();
    // Points are given in cells: the press is 0.2 of a cell into the first row, the release three
    // cells along the second row. Selection ends lie between characters, so 0.2 counts as the
    // start of the line and 3 takes in "seg".
    const QPoint from(int(cell.width() * 0.2), int(cell.height() / 2));
    const QPoint to(int(cell.width() * 3), int(cell.height() * 1.5));
    QTest::mousePress(t.view, Qt::LeftButton, {}, from);
    // Built by hand so that it says the left button is held: in a move event the button that
    // caused it is none, and the held ones are in the second argument.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), t.view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(t.view, &move);
    QTest::mouseRelease(t.view, Qt::LeftButton, {}, to);
    EXPECT_EQ(t.view->selectedText(), QStringLiteral("primera linea\nseg"));
    QTest::keyClick(t.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("primera linea\nseg"));
}

TEST(TerminalView, DoubleClickSelectsAWordAndTripleClickTheLine)
{
    Shown t(QStringLiteral("printf 'uno dos-tres cuatro\\n'"));
    ASSERT_TRUE(shows(t.session, QStringLiteral("cuatro")));
    QTest::qWait(60);
    const QSizeF cell = t.view->cellSize();
    // Column 5.5 is the middle of the "o" in "dos": "uno " fills columns 0 to 3 and "dos-tres"
    // columns 4 to 11. The hyphen belongs to the word.
    const QPoint onDos(int(cell.width() * 5.5), int(cell.height() / 2));
    QTest::mouseDClick(t.view, Qt::LeftButton, {}, onDos);
    EXPECT_EQ(t.view->selectedText(), QStringLiteral("dos-tres"));
    // Sent at once and at the same point, so this press counts as the third click of the series;
    // with a pause it could count as a new first click.
    QTest::mousePress(t.view, Qt::LeftButton, {}, onDos);
    QTest::mouseRelease(t.view, Qt::LeftButton, {}, onDos);
    EXPECT_EQ(t.view->selectedText(), QStringLiteral("uno dos-tres cuatro"));
}

TEST(TerminalView, CopyJoinsLinesTheTerminalWrapped)
{
    // The format x%.0s prints one x per argument and nothing of the argument itself. With 80
    // columns that makes 77 x, then "ab " fills the last three and "cd" wraps: the copy must keep
    // the blank at the edge and add no line break there.
    Shown t(QStringLiteral("clear; printf 'x%.0s' $(seq 1 $(($(tput cols) - 3))); printf 'ab cd\\nfin\\n'"));
    ASSERT_TRUE(shows(t.session, QStringLiteral("fin")));
    t.view->selectAll();
    const QString cols = QString(t.session.screen().cols() - 3, QLatin1Char('x'));
    EXPECT_TRUE(t.view->selectedText().contains(cols + QStringLiteral("ab cd\nfin")))
        << qPrintable(t.view->selectedText());
    // A wide character that did not fit in the last column: no blank in between.
    const QByteArray wide = "\r\n" + QByteArray(t.session.screen().cols() - 1, 'y') + "\xe6\xbc\xa2\xe5\xad\x97\r\n";
    // With 80 columns, 79 y leave one free column. The next character needs two, so it moves to
    // the following row and leaves an unused cell behind.
    t.session.feed(wide);
    const QString ys = QString(t.session.screen().cols() - 1, QLatin1Char('y'));
    // Selects anew on each try, since a selection made before the output arrived would not have
    // the new text.
    EXPECT_TRUE(waitFor([&] {
        t.view->selectAll();
        return t.view->selectedText().contains(ys + QString::fromUtf8("\xe6\xbc\xa2\xe5\xad\x97\n"));
    })) << qPrintable(t.view->selectedText());
}

TEST(TerminalView, WheelScrollsTheScrollback)
{
    Shown t(QStringLiteral("seq 1 300"));
    ASSERT_TRUE(shows(t.session, QStringLiteral("300")));
    QTest::qWait(60);
    EXPECT_EQ(t.view->scrollOffset(), 0);
    // An angle of 240 is two wheel notches of 120, and six lines make three per notch. The three
    // small steps below add up to 120, one more notch, and bring the offset from 6 to 9.
    QWheelEvent wheel(QPointF(10, 10), t.view->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 240), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.view, &wheel);
    EXPECT_EQ(t.view->scrollOffset(), 6);
    // A touchpad's small steps add up: three of 40 make one notch.
    for (int i = 0; i < 3; ++i) {
        QWheelEvent step(QPointF(10, 10), t.view->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 40), Qt::NoButton, {},
                         Qt::ScrollUpdate, false);
        QApplication::sendEvent(t.view, &step);
    }
    EXPECT_EQ(t.view->scrollOffset(), 9);
    // Typing brings the live screen back.
    QTest::keyClick(t.view, Qt::Key_A);
    EXPECT_EQ(t.view->scrollOffset(), 0);
}

TEST(TerminalView, DropsTypeQuotedPathsAndRefuseUnusableOnes)
{
    Shown t;
    // Waits for the prompt, so that the text typed later meets a shell that is ready.
    ASSERT_TRUE(waitFor([&] { return !screenText(t.session).trimmed().isEmpty(); }));
    QList<QList<QUrl>> typed;
    // Replaces the handler with one that records, so the first half checks what receive accepts
    // without typing into the shell.
    t.view->onFiles = [&](const QList<QUrl>& urls) { typed << urls; };
    // The blank and the brackets mean something to the shell, so a path typed without quotes would
    // not reach cd as one argument.
    const QString dir = Sandbox::current().root() + QStringLiteral("/d (1)");
    QDir().mkpath(dir);

    QMimeData good;
    good.setUrls({QUrl::fromLocalFile(dir)});
    // A line break typed into a shell would end the command line in the middle of the path, so
    // receive refuses this file.
    QMimeData lineBreak;
    lineBreak.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a\nb"))});
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com"))});
    EXPECT_TRUE(t.view->receive(&good));
    EXPECT_FALSE(t.view->receive(&lineBreak));
    EXPECT_FALSE(t.view->receive(&web));
    // One call for three tries: what receive refuses does not reach the handler either.
    ASSERT_EQ(typed.size(), 1);

    // Hovering shows the copy operation for a file, even the unusable one.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &lineBreak, Qt::LeftButton, {});
    QApplication::sendEvent(t.view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragEnterEvent enterWeb(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, {});
    QApplication::sendEvent(t.view, &enterWeb);
    EXPECT_FALSE(enterWeb.isAccepted());

    // The real drop goes to the session, which types the path.
    t.view->onFiles = [s = &t.session](const QList<QUrl>& urls) { s->insert(urls); };
    // The command line is put together from three sources: "cd " typed here, the path typed by the
    // drop, and the return that runs it.
    t.session.sendText(QStringLiteral("cd "));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &good, Qt::LeftButton, {});
    QApplication::sendEvent(t.view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    t.session.sendText(QStringLiteral("\rpwd\r"));
    // Whole lines are compared. The line with the cd command also contains the path, but the line
    // that equals it is the one pwd prints.
    EXPECT_TRUE(waitFor([&] { return screenText(t.session).split(QLatin1Char('\n')).contains(dir); }));
}

TEST(TerminalView, ClickedPathsOpenFromTheShellFolderFirst)
{
    const QString start = Sandbox::current().root() + QStringLiteral("/start");
    const QString other = Sandbox::current().root() + QStringLiteral("/other");
    // One name exists in both folders and one just in the start folder, so the address that is
    // opened tells which folder was looked in.
    writeFile(start + QStringLiteral("/both.txt"), "s");
    writeFile(other + QStringLiteral("/both.txt"), "o");
    writeFile(start + QStringLiteral("/only.txt"), "s");
    QList<QUrl> opened;
    QStringList handed;
    // The openers are static, shared by all views, and these lambdas refer to locals of the test.
    // They are replaced at the end for that reason.
    TerminalView::setFileOpener([&](const QUrl& u) { opened << u; });
    TerminalView::setLinkOpener([&](const QString& l) { handed << l; });

    qputenv("SHELL", "/bin/bash");
    TerminalSession session(QStringLiteral("tab"));
    TerminalView* view = TerminalView::of(&session);
    session.start(start, std::nullopt);
    session.sendText(QStringLiteral("cd '") + other + QStringLiteral("'; printf 'ver both.txt:3:1, y más\\n'\r"));
    // The link is looked up in the folder the shell is in at that moment, so the cd must have
    // taken effect before the click.
    ASSERT_TRUE(waitFor([&] { return TerminalView::currentFolder(session.shellPid()) == other; }));
    ASSERT_TRUE(shows(session, QStringLiteral("ver both.txt:3:1, y")));

    // The link under a click: the word at the cell, as printed.
    int row = -1, col = -1;
    for (int r = 0; r < session.screen().rows(); ++r) {
        const int c = int(session.screen().rowText(r).indexOf(QStringLiteral("ver both")));
        // The typed command contains the same words as its output. The loop goes on after a match,
        // so the last one wins, which is the printed line. Adding 6 skips "ver " and lands on the
        // "t" of "both".
        if (c >= 0)
            row = r, col = c + 6;
    }
    ASSERT_GE(row, 0);
    // The word comes back with its line, column and comma; openLink is what strips them to find
    // the file.
    EXPECT_EQ(view->linkAt(row, col), QStringLiteral("both.txt:3:1,"));

    view->openLink(view->linkAt(row, col));
    EXPECT_TRUE(opened.isEmpty()); // posted, not called in place
    ASSERT_TRUE(waitFor([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.at(0), QUrl::fromLocalFile(other + QStringLiteral("/both.txt")));
    // The shell's folder has no such file, so the session's start folder is tried next.
    view->openLink(QStringLiteral("only.txt"));
    ASSERT_TRUE(waitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened.at(1), QUrl::fromLocalFile(start + QStringLiteral("/only.txt")));
    // A hyperlink the program printed opens its target, the host naming
    // this machine or none.
    session.sendText(
        QStringLiteral("clear; printf '\\033]8;;file://%1%2/only.txt\\033\\\\enlace\\033]8;;\\033\\\\\\n'\r")
            .arg(QSysInfo::machineHostName(), start));
    ASSERT_TRUE(waitFor([&] { return session.screen().rowText(0) == QStringLiteral("enlace"); }))
        << qPrintable(session.screen().rowText(0));
    EXPECT_EQ(view->linkAt(0, 2), QStringLiteral("file://%1%2/only.txt").arg(QSysInfo::machineHostName(), start));
    view->openLink(view->linkAt(0, 2));
    ASSERT_TRUE(waitFor([&] { return opened.size() == 3; }));
    EXPECT_EQ(opened.at(2), QUrl::fromLocalFile(start + QStringLiteral("/only.txt")));
    view->openLink(QStringLiteral("https://example.com/x"));
    view->openLink(QStringLiteral("nada.txt"));
    // Addresses that are not files, and names found in neither folder, go to the link opener as
    // they are. That call is made in place, so no wait is needed, unlike for files.
    EXPECT_EQ(handed, (QStringList{QStringLiteral("https://example.com/x"), QStringLiteral("nada.txt")}));
    // File openings are posted, so a wrong one would arrive later; after this wait the count must
    // still be 3.
    QTest::qWait(20);
    EXPECT_EQ(opened.size(), 3);
    session.stop();
    // Empty openers take the place of those that refer to this test's locals, which are about to
    // go away.
    TerminalView::setFileOpener([](const QUrl&) {});
    TerminalView::setLinkOpener([](const QString&) {});
}

TEST(TerminalView, ContextMenuOffersCopyAndPaste)
{
    Shown t(QStringLiteral("printf 'texto\\n'"));
    ASSERT_TRUE(shows(t.session, QStringLiteral("texto")));
    QApplication::clipboard()->setText(QStringLiteral("algo"));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), t.view->mapToGlobal(QPoint(5, 5)));
    // Returns with the menu still open, so the view must not run the menu in a loop of its own;
    // the test would hang here.
    QApplication::sendEvent(t.view, &menuEvent);
    auto* menu = t.view->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    QList<bool> enabled;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        texts << a->text();
        enabled << a->isEnabled();
    }
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Copiar"), QStringLiteral("Pegar"), QStringLiteral("Seleccionar todo")}));
    // Nothing is selected, so copying is off; the clipboard was given text above, so pasting is
    // on.
    EXPECT_EQ(enabled, (QList<bool>{false, true, true}));
    menu->close();
}

TEST(TerminalView, CtrlKeysBelongToTheTerminalExceptTheWindowOnes)
{
    Shown t(QStringLiteral("stty -echo; cat -v"));
    ASSERT_TRUE(t.busy());
    int reverse = 0, nextTab = 0, newTab = 0, quit = 0;
    // These stand in for the main window's shortcuts. A key the terminal claims must reach cat and
    // leave the counter at 0; a key left to the window must raise its counter.
    QShortcut r(QKeySequence(Qt::CTRL | Qt::Key_R), &t.window);
    QShortcut next(QKeySequence(Qt::CTRL | Qt::Key_PageDown), &t.window);
    QShortcut tab(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), &t.window);
    QShortcut leave(QKeySequence(Qt::CTRL | Qt::Key_Q), &t.window);
    QObject::connect(&r, &QShortcut::activated, &t.window, [&] { ++reverse; });
    QObject::connect(&next, &QShortcut::activated, &t.window, [&] { ++nextTab; });
    QObject::connect(&tab, &QShortcut::activated, &t.window, [&] { ++newTab; });
    QObject::connect(&leave, &QShortcut::activated, &t.window, [&] { ++quit; });
    // Shortcuts fire in the active window only, so without activation and focus the counters for
    // the window's keys would stay at 0.
    t.window.activateWindow();
    t.view->setFocus();
    QTest::qWait(100);
    QTest::keyClick(t.view, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(t.view, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(t.view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(t.view, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(t.view, Qt::Key_Return);
    // The two codes stand side by side, so Ctrl+PageDown, pressed between them, sent nothing to
    // the program. Shift makes no difference to the code sent for T.
    EXPECT_TRUE(shows(t.session, QStringLiteral("^R^T"))) << qPrintable(screenText(t.session));
    EXPECT_EQ(reverse, 0);
    EXPECT_EQ(nextTab, 1);
    EXPECT_EQ(newTab, 0);
    EXPECT_EQ(quit, 1);
}

TEST(TerminalView, MouseReportsStayInsideTheGrid)
{
    Shown t(QStringLiteral("stty -echo; cat -v"));
    ASSERT_TRUE(t.busy());
    QTest::qWait(100);
    // Mode 1000 asks for button reports and 1006 for their SGR form, which names cells in decimal.
    const char* modes = "\x1b[?1000h\x1b[?1006h"; // as if the program had asked
    t.session.feed(QByteArray(modes));
    ASSERT_TRUE(waitFor([&] { return t.session.screen().mouseMode() != TerminalScreen::Mouse::None; }));
    // Below and right of the last whole cell (the rest of a cell's height
    // and the widget's far corner) is still the last row and column.
    const int rows = t.session.screen().rows();
    const int cols = t.session.screen().cols();
    // With rows 18 high, 500 pixels hold 27 of them, 486 pixels in all. This point, at y 499,
    // falls in what would be row 28, yet the report must say 27.
    const QPoint corner(t.view->width() - t.view->findChild<QScrollBar*>()->width() - 1, t.view->height() - 1);
    QTest::mouseClick(t.view, Qt::LeftButton, {}, corner);
    t.session.sendText(QStringLiteral("\r"));
    // Button 0 is the left one and the final M marks a press. Cells count from 1, so the last
    // column and row equal the grid's size.
    const QString expected = QStringLiteral("^[[<0;%1;%2M").arg(cols).arg(rows);
    EXPECT_TRUE(shows(t.session, expected)) << qPrintable(screenText(t.session));
}
