// SPDX-License-Identifier: GPL-3.0-or-later
// The sidebar's rows and row menu as screen readers get them.
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "Sandbox.h"
#include "SidebarSupport.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/widgets/LiveList.h"
#include "sidebar/widgets/SidebarView.h"
#include "ui/widgets/Accessibility.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the sidebar the way a screen reader does, through Qt's accessibility interfaces, and
// checks it against what the widgets show and the state they hold. Each test puts sessions in the
// store, shows a SidebarView on it, runs events and calls sync() so that the rows exist, then asks
// for the interfaces it needs. The fixture calls Accessibility::install() before the store is set
// up, hence before a test builds its view.
class SidebarAccessible : public SidebarStore
{
protected:
    void SetUp() override
    {
        Accessibility::install();
        SidebarStore::SetUp();
    }
};

struct Read
{
    QString name;
    QString description;
};

// Gives the name and description of the children with the ListItem role, in child order; children
// of other kinds are passed over. A widget without an interface gives an empty list, which the
// caller's size check catches.
QList<Read> rowsOf(QWidget* list)
{
    QList<Read> out;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    for (int i = 0; iface && i < iface->childCount(); ++i) {
        QAccessibleInterface* c = iface->child(i);
        if (c && c->role() == QAccessible::ListItem)
            out.append({c->text(QAccessible::Name), c->text(QAccessible::Description)});
    }
    return out;
}

} // namespace

TEST_F(SidebarAccessible, ARowIsReadAsItShowsItsNameThenItsToolFolderAndDate)
{
    const QString root = Sandbox::current().root();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // b is a minute older than a, so the rows come in the order of this list and index i means the
    // same session in both below.
    const QList<SessionInfo> sessions{session(u"a"_s, Source::claude, root, u"Añade un endpoint /health"_s, now),
                                      session(u"b"_s, Source::codex, root, u"Arregla el login"_s, now.addSecs(-60))};
    list(sessions);
    store->rename(sessions[0], u"Endpoint de salud"_s);
    SidebarView view(*store);
    view.resize(330, 800);
    view.show();
    QApplication::processEvents();
    view.sync();

    const QList<Read> rows = rowsOf(view.liveList());
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The expected texts come from SidebarRows::sessionRow, so the loop holds whatever date
        // format or folder name it gives; the checks after the loop pin concrete values.
        const SidebarRows::SessionRow shown = SidebarRows::sessionRow(*store, sessions[i], false, false);
        EXPECT_EQ(rows[i].name, shown.name);
        EXPECT_EQ(rows[i].description,
                  QStringList({sourceToolName(sessions[i].source), shown.project, shown.when}).join(u", "_s));
    }
    EXPECT_EQ(rows[0].name, u"Endpoint de salud"_s);
    EXPECT_EQ(rows[1].name, u"Arregla el login"_s);
    EXPECT_TRUE(rows[1].description.startsWith(sourceToolName(Source::codex)));
}

TEST_F(SidebarAccessible, TheOpenRowMenuIsInTheTreeWithItsItemsNamed)
{
    const QString root = Sandbox::current().root();
    list({session(u"a"_s, Source::claude, root, u"primera"_s, QDateTime::currentDateTimeUtc())});
    SidebarView view(*store);
    view.resize(330, 800);
    view.show();
    QApplication::processEvents();
    view.sync();
    // From here on, list is the view and hides the fixture's list().
    LiveListView* list = view.liveList();
    const QRect row = list->visualRect(list->liveModel()->index(list->liveModel()->rowOf(u"a"_s)));
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, row.center());

    QMenu* menu = nullptr;
    // The menu is a window of its own, so it is looked for among the visible top-level widgets,
    // and it may take some turns of the event loop to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                menu = m;
        return menu != nullptr;
    }));
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    bool listed = false;
    for (int i = 0; i < app->childCount(); ++i)
        listed = listed || (app->child(i) && app->child(i)->object() == menu);
    EXPECT_TRUE(listed);
    QAccessibleInterface* m = QAccessible::queryAccessibleInterface(menu);
    ASSERT_GT(m->childCount(), 0);
    for (int i = 0; i < m->childCount(); ++i) {
        QAccessibleInterface* item = m->child(i);
        // Separators carry no text, so just the other items must have a name.
        if (item->role() != QAccessible::Separator) {
            EXPECT_FALSE(item->text(QAccessible::Name).isEmpty()) << i;
        }
    }
    menu->hide();
}

TEST_F(SidebarAccessible, AReadersSelectOnARowIsAClickAndTheRowReadsSelected)
{
    const QString root = Sandbox::current().root();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    list({session(u"a"_s, Source::claude, root, u"primera"_s, now),
          session(u"b"_s, Source::claude, root, u"segunda"_s, now.addSecs(-60))});
    SidebarView view(*store);
    view.resize(330, 800);
    view.show();
    QApplication::processEvents();
    view.sync();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.liveList());
    // Looks the row up afresh on each call, because a sync may change the children in between. An
    // unknown name gives nullptr, hence the check before the first use.
    const auto row = [&](const QString& name) -> QAccessibleInterface* {
        for (int i = 0; i < list->childCount(); ++i)
            if (list->child(i)->text(QAccessible::Name) == name)
                return list->child(i);
        return nullptr;
    };
    ASSERT_NE(row(u"segunda"_s), nullptr);
    EXPECT_FALSE(row(u"segunda"_s)->state().selected);
    // Goes through the accessibility interface with no mouse event; the view's own selection must
    // follow as it does after a click.
    row(u"segunda"_s)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    view.sync();
    EXPECT_EQ(view.state().selection, u"b"_s);
    EXPECT_TRUE(row(u"segunda"_s)->state().selected);
    // A click elsewhere moves what the reader reads as selected too.
    LiveListView* live = view.liveList();
    QTest::mouseClick(live->viewport(), Qt::LeftButton, {},
                      live->visualRect(live->liveModel()->index(live->liveModel()->rowOf(u"a"_s))).center());
    QApplication::processEvents();
    view.sync();
    EXPECT_EQ(view.state().selection, u"a"_s);
    EXPECT_TRUE(row(u"primera"_s)->state().selected);
    EXPECT_FALSE(row(u"segunda"_s)->state().selected);
}
