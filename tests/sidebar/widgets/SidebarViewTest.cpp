// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "Sandbox.h"
#include "SidebarSupport.h"
#include "sidebar/SidebarMenu.h"
#include "sidebar/widgets/LiveList.h"
#include "sidebar/widgets/ScrollBox.h"
#include "sidebar/widgets/SidebarView.h"

using namespace Qt::StringLiterals;

namespace {

class SidebarViewTest : public SidebarStore
{
protected:
    void show(int height = 900)
    {
        view = std::make_unique<SidebarView>(*store);
        view->resize(330, height);
        view->show();
        // Focus moves (a click, a rename ending on focus loss) need the window active.
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get(), 20000));
        QApplication::processEvents();
        view->sync();
    }

    QPoint rowCentre(const QString& id) const
    {
        LiveListView* list = view->liveList();
        return list->visualRect(list->liveModel()->index(list->liveModel()->rowOf(id))).center();
    }

    void click(const QString& id, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(view->liveList()->viewport(), button, mods, rowCentre(id));
        QApplication::processEvents();
    }

    void settle()
    {
        QApplication::processEvents();
        view->sync();
    }

    QList<SessionInfo> three()
    {
        const QString root = Sandbox::current().root();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return {session(u"a"_s, Source::claude, root, u"primera"_s, now.addSecs(-10)),
                session(u"b"_s, Source::codex, root, u"segunda"_s, now.addSecs(-20)),
                session(u"c"_s, Source::claude, root, u"tercera"_s, now.addSecs(-30))};
    }

    std::unique_ptr<SidebarView> view;
};

} // namespace

TEST_F(SidebarViewTest, AClickSelectsAndFocusesAndTheArrowsStopAtBothEnds)
{
    list(three());
    show();
    const QStringList ids = Sidebar::visibleIds(Sidebar::liveLists(*store, view->state()));
    ASSERT_EQ(ids.size(), 3);
    click(ids[1]);
    EXPECT_EQ(view->state().selection, ids[1]);
    EXPECT_TRUE(view->liveList()->hasFocus());
    const struct
    {
        int key;
        QString expected;
    } steps[] = {{Qt::Key_Up, ids[0]},   {Qt::Key_Up, ids[0]},   {Qt::Key_Down, ids[1]},
                 {Qt::Key_Down, ids[2]}, {Qt::Key_Down, ids[2]}, {Qt::Key_Left, ids[2]}};
    for (const auto& s : steps) {
        QTest::keyClick(view->liveList(), Qt::Key(s.key));
        settle();
        EXPECT_EQ(view->state().selection, s.expected);
    }
}

TEST_F(SidebarViewTest, OnlyARightOrControlClickOpensTheRowMenuBuiltAtThatMoment)
{
    list(three());
    show();
    QStringList shown;
    view->liveList()->showMenu = [&](QMenu* menu, const QPoint&) {
        for (QAction* a : menu->actions())
            shown << (a->isSeparator() ? u"-"_s : a->text());
        menu->deleteLater();
    };
    SidebarState probe;
    const QStringList expected = Sidebar::titles(Sidebar::rowMenu(*store, probe, three()[0]));
    click(u"a"_s, Qt::RightButton);
    EXPECT_EQ(shown, expected);
    shown.clear();
    click(u"a"_s, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(shown, expected);
    shown.clear();
    click(u"a"_s);
    EXPECT_TRUE(shown.isEmpty());
    // Shift+F10 opens the selected row's menu.
    QTest::keyClick(view->liveList(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown, expected);
}

TEST_F(SidebarViewTest, ArchivingFromTheMenuAndBackAgain)
{
    list(three());
    show();
    auto trigger = [&](const QString& title) {
        std::unique_ptr<QMenu> menu(view->liveList()->buildMenu(view->liveList()->liveModel()->rowOf(u"b"_s)));
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions())
            if (a->text() == title) {
                a->trigger();
                return;
            }
        FAIL() << "no " << title.toStdString();
    };
    trigger(u"Archivar"_s);
    EXPECT_EQ(store->orgFor(u"b"_s).status, Status::archivada);
    EXPECT_TRUE(store->orgFor(u"b"_s).statusSet);
    trigger(u"Desarchivar"_s);
    EXPECT_FALSE(store->orgFor(u"b"_s).statusSet);
}

TEST_F(SidebarViewTest, RenameCommitsOnReturnAndFocusLossAndEscapeKeepsTheName)
{
    list(three());
    show();
    LiveListView* list = view->liveList();

    list->startRename(u"a"_s);
    ASSERT_TRUE(list->nameEditor());
    EXPECT_EQ(list->nameEditor()->text(), u"primera"_s);
    list->nameEditor()->setText(u"Con Return"_s);
    QTest::keyClick(list->nameEditor(), Qt::Key_Return);
    settle();
    EXPECT_EQ(store->orgFor(u"a"_s).name, u"Con Return"_s);
    EXPECT_FALSE(list->renamingId());

    list->startRename(u"b"_s);
    list->nameEditor()->setText(u"Descartado"_s);
    QTest::keyClick(list->nameEditor(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(store->orgFor(u"b"_s).name.isEmpty());

    list->startRename(u"c"_s);
    QApplication::processEvents();
    list->nameEditor()->setFocus();
    list->nameEditor()->setText(u"Al salir"_s);
    view->localSearchField()->setFocus();
    QTest::qWait(20);
    settle();
    EXPECT_EQ(store->orgFor(u"c"_s).name, u"Al salir"_s);
}

TEST_F(SidebarViewTest, ARescanDuringARenameKeepsTheDraftOnItsOwnSessionAndARowThatLeavesCommitsFirst)
{
    list(three());
    show();
    LiveListView* live = view->liveList();
    live->startRename(u"c"_s);
    live->nameEditor()->setText(u"Borrador"_s);
    // A rescan brings a newer session to the top: the rows move under the editor.
    QList<SessionInfo> more = three();
    more << session(u"d"_s, Source::claude, Sandbox::current().root(), u"nueva"_s, QDateTime::currentDateTimeUtc());
    list(more);
    settle();
    ASSERT_TRUE(live->nameEditor());
    EXPECT_EQ(live->renamingId(), u"c"_s);
    EXPECT_EQ(live->nameEditor()->text(), u"Borrador"_s);
    const QRect row = live->visualRect(live->liveModel()->index(live->liveModel()->rowOf(u"c"_s)));
    EXPECT_TRUE(row.contains(live->nameEditor()->geometry().center()));

    // The session being renamed goes away from the list: what was typed is kept.
    live->nameEditor()->setText(u"Antes de irse"_s);
    more.removeAt(2);
    list(more);
    settle();
    EXPECT_EQ(store->orgFor(u"c"_s).name, u"Antes de irse"_s);
    EXPECT_FALSE(live->renamingId());
}

TEST_F(SidebarViewTest, TextThatLooksLikeMarkupIsShownLiterally)
{
    const QString markup = u"<img src=file:///etc/passwd><b>negrita</b>"_s;
    list(three());
    show();
    QLineEdit* field = view->localSearchField();
    field->setText(markup);
    Q_EMIT field->textEdited(markup);
    settle();
    ASSERT_TRUE(view->emptyView()->isVisibleTo(view.get()));
    for (QLabel* label : view->emptyView()->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    bool literal = false;
    for (QLabel* label : view->emptyView()->findChildren<QLabel*>())
        literal = literal || label->text().contains(markup);
    EXPECT_TRUE(literal);
    for (QLabel* label : view->findChildren<QLabel*>())
        EXPECT_NE(label->textFormat(), Qt::RichText);
}

TEST_F(SidebarViewTest, TheListBoxScrollsOnlyBeyondItsLimitAndItsBarDragsToBothEnds)
{
    const QString root = Sandbox::current().root();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<SessionInfo> sessions = three();
    list(sessions);
    show();
    EXPECT_FALSE(view->liveBox()->scrolls());
    EXPECT_FALSE(view->liveBox()->hasBar());
    sessions << session(u"d"_s, Source::claude, root, u"cuarta"_s, now.addSecs(-40));
    list(sessions);
    settle();
    EXPECT_TRUE(view->liveBox()->scrolls());
    EXPECT_EQ(view->liveBox()->height(), 230);

    for (int i = 0; i < 40; ++i)
        sessions << session(u"x%1"_s.arg(i, 2, 10, QChar(u'0')), Source::codex, root, u"más"_s, now.addSecs(-100 - i));
    list(sessions);
    settle();
    ScrollBox* box = view->liveBox();
    ASSERT_TRUE(box->hasBar());
    EXPECT_DOUBLE_EQ(box->thumbHeight(), std::max(28.0, box->boxHeight() * box->boxHeight() / box->rowsHeight()));
    QScrollBar* bar = box->view()->verticalScrollBar();
    box->dragTo(box->boxHeight());
    EXPECT_EQ(bar->value(), bar->maximum());
    box->dragTo(0);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(SidebarViewTest, DeletingTheSelectedSessionFromItsMenuEmptiesTheSelectionAndTheRowGoes)
{
    list(three());
    show();
    int answered = 0;
    store->platform().ask = [&](const QString&, const QString&, const QStringList&, std::function<void(int)> done) {
        ++answered;
        done(0);
    };
    click(u"b"_s);
    ASSERT_EQ(view->state().selection, u"b"_s);
    std::unique_ptr<QMenu> menu(view->liveList()->buildMenu(view->liveList()->liveModel()->rowOf(u"b"_s)));
    ASSERT_TRUE(menu);
    QAction* remove = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == u"Eliminar…"_s)
            remove = a;
    ASSERT_TRUE(remove);
    remove->trigger();
    ASSERT_TRUE(waitFor([&] { return !findSession(*store, u"b"_s); }));
    settle();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(view->state().selection, std::nullopt);
    EXPECT_EQ(view->liveList()->liveModel()->rowOf(u"b"_s), -1);
    EXPECT_EQ(view->liveList()->liveModel()->rowCount(), 2);
}
