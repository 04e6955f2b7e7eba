// SPDX-License-Identifier: GPL-3.0-or-later
// The session detail from the keyboard and to screen readers: Tab through
// the header in the order it shows, then the tabs; the transcript one stop;
// the "Más" menu in the accessible tree.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "Sandbox.h"
#include "detail/widgets/EntryColumn.h"
#include "detail/widgets/SessionDetail.h"
#include "detail/widgets/TranscriptView.h"
#include "store/Store.h"
#include "ui/widgets/Accessibility.h"

using namespace Qt::StringLiterals;

namespace {

// Checks what the session detail offers to the keyboard and to a screen reader, driving real
// widgets with synthetic key presses and QAccessible queries. Each test takes the Store that the
// fixture has waited for and hands this helper's minimal session to a SessionDetail, or fills a
// TranscriptView directly. Focus is followed by pressing Tab and reading the accessible name of
// the widget that gets it. The menu test triggers the button through its accessible action and
// inspects the tree from a timer while the menu is open.
SessionInfo bare(const QString& id)
{
    SessionInfo s;
    s.id = id;
    s.source = Source::claude;
    s.projectDir = u"-tmp-proyecto"_s;
    s.cwd = u"/tmp/proyecto"_s;
    s.userCount = 1;
    return s;
}

class DetailKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Accessibility::install();
        store = std::make_unique<Store>();
        // A rescan still under way would emit into the middle of a test, so wait up to two minutes
        // for it. When nothing is loading there is no signal to wait for.
        if (store->loading()) {
            QSignalSpy spy(store.get(), &Store::rescanFinished);
            ASSERT_TRUE(spy.wait(120000));
        }
    }
    std::unique_ptr<Store> store;
};

} // namespace

TEST_F(DetailKeyboard, TabGoesThroughTheHeaderAsItShowsThenTheTabs)
{
    SessionDetail detail(*store, bare(u"s-keys"_s));
    SessionDetail::WindowParts parts;
    parts.terminalArea = [](QWidget* parent) { return new QWidget(parent); };
    parts.splitViewButton = [](QWidget* parent, std::function<void()>) {
        auto* b = new QToolButton(parent);
        b->setText(u"Dividir"_s);
        // A QToolButton takes focus from Tab alone by default; StrongFocus adds the click.
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    };
    parts.editorButton = [](QWidget* parent) { return new QPushButton(u"Editor"_s, parent); };
    detail.setWindowParts(parts);
    // The window's model chip comes last, as the program places it.
    auto* chip = new QPushButton(u"Modelo"_s, detail.modelSlot());
    detail.modelSlot()->layout()->addWidget(chip);
    detail.resize(900, 600);
    detail.show();
    detail.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the walk
    // cannot begin before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&detail));

    detail.resumeButton()->setFocus(Qt::TabFocusReason);
    QStringList order;
    // The walk ends at the tab bar; the bound of eight stops keeps a broken chain from looping for
    // ever.
    for (int i = 0; i < 8; ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        // The tab bar is recorded under a bracketed marker, which no button's name can be mistaken
        // for.
        order << (w == detail.segments() ? u"[pestañas]"_s
                                         : QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name));
        if (w == detail.segments())
            break;
        QTest::keyClick(w, Qt::Key_Tab);
    }
    const int chipAt = int(order.indexOf(u"Modelo"_s));
    EXPECT_EQ(order.first(), u"Reanudar aquí"_s);
    // Position 1 is right after the resume button: the chip was created last, so creation order
    // alone would put it at the end.
    EXPECT_EQ(chipAt, 1) << order.join(u" | "_s).toStdString();
    EXPECT_LT(order.indexOf(u"Copiar contexto"_s), order.indexOf(u"Más"_s));
    EXPECT_LT(order.indexOf(u"Más"_s), order.indexOf(u"Dividir"_s));
    EXPECT_LT(order.indexOf(u"Dividir"_s), order.indexOf(u"Editor"_s));
    EXPECT_LT(order.indexOf(u"Editor"_s), order.indexOf(u"[pestañas]"_s));
    EXPECT_EQ(order.last(), u"[pestañas]"_s) << order.join(u" | "_s).toStdString();
}

TEST_F(DetailKeyboard, TheTranscriptIsOneTabStopAndItsArrowsScroll)
{
    TranscriptView view(Source::claude);
    view.resize(600, 300);
    view.show();
    QList<Entry> entries;
    for (int i = 0; i < 30; ++i)
        entries.append({i,
                        i % 2 ? Entry::Kind::assistant : Entry::Kind::user,
                        u"Mensaje %1\n\n```sh\nls -la\n```\n"_s.arg(i),
                        {}});
    view.setEntries(entries);
    QApplication::processEvents();
    ASSERT_FALSE(view.rows().isEmpty());
    // Counts the widgets looked at, so that rows without children cannot pass the focus check by
    // having nothing to test.
    int inside = 0;
    for (QWidget* row : view.rows())
        for (QWidget* w : row->findChildren<QWidget*>()) {
            ++inside;
            EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->metaObject()->className();
        }
    EXPECT_GT(inside, 0);
    EXPECT_TRUE(view.column()->focusPolicy() & Qt::TabFocus);
    // The starting value is kept because the check is relative: Down must increase it, by whatever
    // step the column uses.
    const int before = view.column()->verticalScrollBar()->value();
    view.column()->setFocus();
    QTest::keyClick(view.column(), Qt::Key_Down);
    EXPECT_GT(view.column()->verticalScrollBar()->value(), before);
}

TEST_F(DetailKeyboard, TheMoreMenuOpensFromItsActionIntoTheTree)
{
    SessionDetail detail(*store, bare(u"s-more"_s));
    detail.show();
    QToolButton* more = nullptr;
    // The button is found by the menu it carries, not by its text, which is itself checked below.
    for (auto* b : detail.findChildren<QToolButton*>())
        if (b->menu() == detail.moreMenu())
            more = b;
    ASSERT_NE(more, nullptr);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(more);
    EXPECT_EQ(button->text(QAccessible::Name), u"Más"_s);
    EXPECT_EQ(button->role(), QAccessible::ButtonMenu);
    bool listed = false;
    int items = 0;
    bool shown = false;
    // The menu runs its own event loop: the look happens in it.
    QTimer look;
    // The timer repeats every 10 ms and does nothing until the menu is visible; the first tick
    // after that records the results and hides the menu, which ends its event loop.
    QObject::connect(&look, &QTimer::timeout, &detail, [&] {
        if (!detail.moreMenu()->isVisible())
            return;
        shown = true;
        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        // Top-level windows are children of the application's interface. A child may be null,
        // hence the check before its object is compared.
        for (int i = 0; i < app->childCount(); ++i)
            listed = listed || (app->child(i) && app->child(i)->object() == detail.moreMenu());
        items = QAccessible::queryAccessibleInterface(detail.moreMenu())->childCount();
        detail.moreMenu()->hide();
    });
    look.start(10);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Covers a press that returns before the menu has opened; the results are read after the timer
    // has seen it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }));
    EXPECT_TRUE(listed);
    EXPECT_GT(items, 0);
}
