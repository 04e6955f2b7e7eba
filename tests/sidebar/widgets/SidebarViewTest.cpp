// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include "Palettes.h"
#include "Sandbox.h"
#include "SidebarSupport.h"
#include "sidebar/SidebarMenu.h"
#include "sidebar/widgets/FilterRows.h"
#include "sidebar/widgets/LiveList.h"
#include "sidebar/widgets/ScrollBox.h"
#include "sidebar/widgets/SidebarView.h"

using namespace Qt::StringLiterals;

namespace {

// Drives a real SidebarView over a test store with mouse, keyboard and store changes, and checks
// what comes out: the view's state, the live list's rows and signals, the text a row draws and the
// scroll position. A test fills the store, calls show(), acts, and lets the change through with
// settle() or a timed wait before it looks. The helpers after the fixture watch painting without
// comparing pixels: TextRecorder collects the strings a row's delegate draws, and PaintCount
// counts paint events.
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
        // Events run first so that pending show and resize work is done, then sync() brings the
        // rows in line with the store before a test asks for their places.
        QApplication::processEvents();
        view->sync();
    }

    // The point is in viewport coordinates, which is why click() sends its events to the viewport
    // and not to the list. An id that isn't listed has row -1 and so no rectangle to aim at.
    QPoint rowCentre(const QString& id) const
    {
        LiveListView* list = view->liveList();
        return list->visualRect(list->liveModel()->index(list->liveModel()->rowOf(id))).center();
    }

    // Runs events but doesn't call sync(), so a test that needs the rows brought up to date
    // afterwards has to call settle() as well.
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

    // The ids of the list's rows, top to bottom.
    QStringList shownIds() const
    {
        const LiveListModel* model = view->liveList()->liveModel();
        QStringList out;
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->idAt(i);
        return out;
    }

    // Ten seconds apart with the newest first, so the list shows a, b, c; b is the one Codex
    // session. Dates count from the moment of the call, so a second call gives the same ids with
    // slightly later dates.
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

// A paint device that keeps the text drawn on it, line by line.
class TextRecorder final : public QPaintDevice
{
public:
    QStringList texts;

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // QPainter and the font code ask for these values. The device poses as 400 by 200 pixels at 96
    // dpi with a pixel ratio of 1, so text is laid out at normal scale.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 200;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 1;
        }
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        // Claims all features so that QPainter hands text over as text rather than emulating what
        // an engine lacks. The owner holds this engine as a member, so the reference stays valid
        // for as long as the engine lives.
        explicit Engine(TextRecorder& owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        // False here would leave the painter inactive, and nothing would be recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Adds one entry per text item, in drawing order, so tests look for a whole string in the
        // list rather than for a part of one long text.
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_owner.texts << item.text(); }
        Type type() const override { return User; }

    private:
        TextRecorder& m_owner;
    };
    mutable Engine m_engine{*this};
};

// The texts the list's delegate draws for the row of `id`.
QStringList drawnTexts(LiveListView* list, const QString& id)
{
    TextRecorder recorder;
    QPainter painter(&recorder);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    const QModelIndex index = list->liveModel()->index(list->liveModel()->rowOf(id));
    // The row is drawn at the recorder's origin in its real size, so it needn't be in view, and
    // the result shows the row as it would be painted now, not as it was last painted on screen.
    option.rect = QRect(QPoint(0, 0), list->visualRect(index).size());
    list->rowDelegate()->paint(&painter, option, index);
    painter.end();
    return recorder.texts;
}

// Paint events the widget gets from now on.
struct PaintCount final : QObject
{
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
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
    // Starting from the middle row, Up reaches the first and a second Up stays there; then two
    // Downs reach the last and a third stays. Left changes nothing.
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
    // Takes the place of the popup, so no menu window opens. The menu is this function's to
    // dispose of, hence deleteLater(), and a separator is written as "-" to compare with the
    // expected titles.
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
    // Builds the menu anew on each call, because its entries depend on the session's status:
    // "Desarchivar" is looked for after "Archivar" has run. The lambda must return void for
    // ASSERT_TRUE and FAIL, which end the lambda and not the test.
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
    // Unarchiving clears the set status instead of setting another one.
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
    // The editor needs the focus first, or moving it to the search field would send the editor no
    // focus loss.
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
    // Dated now, ten seconds after a, so it goes to the top and c moves from row 2 to row 3.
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
    // Index 2 is c: the sessions are given in the order a, b, c, d, with the newest one last.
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
    // setText() doesn't emit textEdited, which Qt keeps for typing, so the signal is sent by hand.
    Q_EMIT field->textEdited(markup);
    settle();
    // No session matches the markup as a search, so the empty view shows, and one of its labels
    // quotes the search.
    ASSERT_TRUE(view->emptyView()->isVisibleTo(view.get()));
    for (QLabel* label : view->emptyView()->findChildren<QLabel*>()) {
        // A label's default format guesses from the text and could take this string for rich text,
        // so the format has to be set to plain.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    bool literal = false;
    for (QLabel* label : view->emptyView()->findChildren<QLabel*>())
        literal = literal || label->text().contains(markup);
    EXPECT_TRUE(literal);
    for (QLabel* label : view->findChildren<QLabel*>())
        EXPECT_NE(label->textFormat(), Qt::RichText);
}

TEST_F(SidebarViewTest, DirectionMarksInNamesAreShownWrittenOut)
{
    // A right-to-left override in a title and in the project folder's name
    // paints as the same row as the override written out by hand.
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString root = Sandbox::current().root();
    // a holds the characters themselves, b the backslash sequences as plain text. Date and source
    // are the same for both, so only the names and folders could make the two images differ.
    list({session(u"a"_s, Source::claude, root + QString::fromUtf16(u"/proj\u202Etxt.exe"),
                  QString::fromUtf16(u"factura\u202Efdp.exe\u200B"), when),
          session(u"b"_s, Source::claude, root + u"/proj\\u202Etxt.exe"_s, u"factura\\u202Efdp.exe\\u200B"_s, when)});
    show();
    settle();
    LiveListView* rows = view->liveList();
    const auto rowImage = [&](const QString& id) {
        const QRect r = rows->visualRect(rows->liveModel()->index(rows->liveModel()->rowOf(id)));
        return rows->viewport()->grab(r).toImage();
    };
    const QImage spoofed = rowImage(u"a"_s);
    ASSERT_FALSE(spoofed.isNull());
    EXPECT_EQ(spoofed, rowImage(u"b"_s));
    spoofed.save(QStringLiteral(QV_BINARY_DIR "/sidebar-direction-marks.png"));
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
    // The fourth row is the one that goes over the limit: three rows fit without scrolling, and
    // with four the box is held at a height of 230.
    sessions << session(u"d"_s, Source::claude, root, u"cuarta"_s, now.addSecs(-40));
    list(sessions);
    settle();
    EXPECT_TRUE(view->liveBox()->scrolls());
    EXPECT_EQ(view->liveBox()->height(), 230);

    // Ids x00 to x39, older than the rest and a second apart, so they go below the four rows
    // already there: 44 rows in all.
    for (int i = 0; i < 40; ++i)
        sessions << session(u"x%1"_s.arg(i, 2, 10, QChar(u'0')), Source::codex, root, u"más"_s, now.addSecs(-100 - i));
    list(sessions);
    settle();
    ScrollBox* box = view->liveBox();
    ASSERT_TRUE(box->hasBar());
    // The thumb takes the same share of the box as the box does of the rows, but is at least 28
    // high. With a box of 230, that lower bound takes over once the rows are higher than about
    // 1889, as 230 times 230 divided by 1889 is about 28.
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
    // Answers the question at once with 0, so no dialog waits for a user, and counts the calls to
    // show that it was asked exactly once.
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
    // The session may leave the store in a later turn, so the store is watched until b is gone
    // before the view is checked.
    ASSERT_TRUE(waitFor([&] { return !findSession(*store, u"b"_s); }));
    settle();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(view->state().selection, std::nullopt);
    EXPECT_EQ(view->liveList()->liveModel()->rowOf(u"b"_s), -1);
    EXPECT_EQ(view->liveList()->liveModel()->rowCount(), 2);
}

// A store change reaches the live list as row signals: an unchanged list
// sends none and lays nothing out, one changed session repaints its row
// alone, and changes within one event-loop turn cost one layout.
TEST_F(SidebarViewTest, StoreChangesReachTheListRowByRow)
{
    QList<SessionInfo> sessions = three();
    list(sessions);
    show();
    LiveListModel* model = view->liveList()->liveModel();
    // The spies are attached after the first fill, so that isn't counted. Except for changed,
    // which is cleared once, their counts run on through the whole test.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    const auto ids = [&] {
        QStringList out;
        for (const Sidebar::LiveRow& r : model->rows())
            out << r.id;
        return out;
    };
    const auto storeIds = [&] {
        QStringList out;
        for (const SessionInfo& s : store->filtered(Filter::all(), QString()))
            out << s.id;
        return out;
    };

    // The same sessions given again must cost nothing. With no signal due there is nothing to wait
    // for, so a few turns give deferred work the chance to show up.
    int layouts = view->layouts();
    list(sessions);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(view->layouts(), layouts);
    EXPECT_EQ(resets.count() + inserted.count() + removed.count() + changed.count(), 0);

    // Changes b alone, so both ends of the one reported range have to be its row.
    sessions[1].prompts << u"una más"_s;
    list(sessions);
    ASSERT_TRUE(waitFor([&] { return view->layouts() == layouts + 1; }, 20000)) << view->layouts() - layouts;
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), model->rowOf(u"b"_s));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), model->rowOf(u"b"_s));
    EXPECT_EQ(model->rows()[model->rowOf(u"b"_s)].session->prompts.last(), u"una más"_s);

    // Two change sets in one turn: a newer session comes, another goes.
    layouts = view->layouts();
    // The list is now a, b, c, d and index 0 is a, so d comes at the top and a goes. Both list()
    // calls are made before events run, which lets one layout take them in together.
    sessions << session(u"d"_s, Source::claude, Sandbox::current().root(), u"cuarta"_s,
                        QDateTime::currentDateTimeUtc().addSecs(-5));
    list(sessions);
    sessions.removeAt(0);
    list(sessions);
    ASSERT_TRUE(waitFor([&] { return view->layouts() == layouts + 1; }, 20000)) << view->layouts() - layouts;
    // The count is read again after further turns, since a second layout could still come once the
    // wait has ended.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(view->layouts(), layouts + 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(ids(), storeIds());
    EXPECT_EQ(ids().first(), u"d"_s);

    // A rename re-sorts nothing and repaints its row; a pin moves it up.
    changed.clear();
    // Index 0 is b, now that a is out of the list.
    store->rename(sessions[0], u"Nombre <b>nuevo</b>"_s);
    ASSERT_TRUE(waitFor([&] { return changed.count() == 1; }, 20000)) << changed.count();
    setOrg(u"c"_s, [](Org& o) { o.pinned = true; });
    ASSERT_TRUE(waitFor([&] { return ids() == storeIds(); }, 20000))
        << ids().join(u' ').toStdString() << " / " << storeIds().join(u' ').toStdString();
    EXPECT_EQ(ids().first(), u"c"_s);
    EXPECT_EQ(resets.count(), 0);
    // The counts follow as well.
    const FilterRowsView* sessionsSection = view->section(Sidebar::Section::Kind::sessions);
    EXPECT_EQ(sessionsSection->rowModel()->rows().at(1).count, 1); // "Fijadas"
    EXPECT_EQ(sessionsSection->rowModel()->rows().at(0).count, 3); // "Todas"
}

TEST_F(SidebarViewTest, TheEmptyChatGPTListShowsTheHelpAndASearchShowsNoResults)
{
    list(three()); // Claude and Codex only
    show();
    QWidget* help = view->chatGPTHelp();
    ASSERT_NE(help, nullptr);
    view->setFilter(Filter::ofFamily(Family::openai));
    settle();
    // Codex is of the OpenAI family: the list is not empty.
    EXPECT_FALSE(view->emptyView()->isVisible());

    list({three().first()}); // Claude only
    ASSERT_TRUE(waitFor([&] { return view->emptyView()->isVisible(); }, 20000));
    EXPECT_TRUE(help->isVisible());
    // With a search typed, the list is empty because nothing matches, so the empty view stays but
    // the help must go.
    view->setSearch(u"algo"_s);
    settle();
    EXPECT_TRUE(view->emptyView()->isVisible());
    EXPECT_FALSE(help->isVisible());

    view->setSearch(QString());
    // The palette belongs to the whole application and would carry over to later tests, so it is
    // put back at the end. The loop uses EXPECT, not ASSERT, so that a failed check can't skip
    // that.
    const QPalette before = QApplication::palette();
    for (const auto& [palette, name] :
         {std::pair{Palettes::light(), u"claro"_s}, std::pair{Palettes::dark(), u"oscuro"_s}}) {
        QApplication::setPalette(palette);
        settle();
        const QImage image = view->grab().toImage();
        EXPECT_FALSE(image.isNull());
        image.save(QStringLiteral(QV_BINARY_DIR "/sidebar-chatgpt-") + name + u".png"_s);
    }
    QApplication::setPalette(before);
}

// A newly selected row out of view is scrolled to over a short ease.
TEST_F(SidebarViewTest, TheListBoxEasesToANewlySelectedRow)
{
    const QString root = Sandbox::current().root();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<SessionInfo> sessions;
    // s00 is the newest and s29 the oldest, so selecting s29 takes the bar to its maximum and s00
    // takes it back to 0.
    for (int i = 0; i < 30; ++i)
        sessions << session(u"s%1"_s.arg(i, 2, 10, QChar(u'0')), Source::claude, root, u"fila"_s, now.addSecs(-10 - i));
    list(sessions);
    show();
    ScrollBox* box = view->liveBox();
    ASSERT_TRUE(box->scrolls());
    QScrollBar* bar = box->view()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    view->setSelection(u"s29"_s);
    view->sync();
    EXPECT_EQ(bar->value(), 0); // the ease starts where the list is
    ASSERT_TRUE(waitFor([&] { return bar->value() == bar->maximum(); }, 20000))
        << bar->value() << " / " << bar->maximum();
    view->setSelection(u"s00"_s);
    view->sync();
    ASSERT_TRUE(waitFor([&] { return bar->value() == 0; }, 20000)) << bar->value();
}

// A next step shows behind one arrow, and typing it in the detail repaints
// its row at once.
TEST_F(SidebarViewTest, TheNextStepShowsOnceArrowedAndAtOnce)
{
    list(three());
    setOrg(u"b"_s, [](Org& o) { o.nextStep = u"Probar el endpoint con curl"_s; });
    show();
    const QStringList drawn = drawnTexts(view->liveList(), u"b"_s);
    EXPECT_TRUE(drawn.contains(u"→ Probar el endpoint con curl"_s)) << drawn.join(u" | "_s).toStdString();
    for (const QString& t : drawn)
        EXPECT_FALSE(t.contains(u"→ →"_s)) << t.toStdString();

    QSignalSpy repaints(view->liveList()->liveModel(), &QAbstractItemModel::dataChanged);
    Org o = store->orgFor(u"a"_s);
    o.nextStep = u"Revisar"_s;
    // There is no settle() after this: two turns of the event loop must be enough, without the
    // test asking for a sync.
    store->setOrgTyped(u"a"_s, o);
    QApplication::processEvents();
    QApplication::processEvents();
    bool rowA = false;
    for (const QList<QVariant>& signal : repaints) {
        const int first = signal.at(0).toModelIndex().row();
        const int last = signal.at(1).toModelIndex().row();
        const int row = view->liveList()->liveModel()->rowOf(u"a"_s);
        // A signal may cover more rows than one, so a's row has to lie within its range, not equal
        // it.
        rowA = rowA || (first <= row && row <= last);
    }
    EXPECT_TRUE(rowA);
    EXPECT_TRUE(drawnTexts(view->liveList(), u"a"_s).contains(u"→ Revisar"_s));
    // Lets the writes started by the typed change end before the test does.
    store->waitForOrgWrites();
}

// A smart run's row follows its runner at once: the first turn's prompt
// replaces "Sin mensajes todavía" without anything else happening.
TEST_F(SidebarViewTest, ASmartRowFollowsItsRunnerAtOnce)
{
    SmartRunner* runner = smart(u"Inteligente"_s);
    show();
    const QString id = runner->session().listId();
    ASSERT_GE(view->liveList()->liveModel()->rowOf(id), 0);
    EXPECT_TRUE(drawnTexts(view->liveList(), id).contains(u"Sin mensajes todavía"_s));
    PaintCount count;
    view->liveList()->viewport()->installEventFilter(&count);
    QApplication::processEvents();
    // Paints still due from show() are let through first and the count is then set to 0, so that
    // only a paint after the new turn ends the wait.
    count.paints = 0;
    SmartSession s = runner->session();
    SmartTurn t;
    t.prompt = u"Arregla el test"_s;
    s.turns << t;
    runner->setSession(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.paints > 0; }, 20000));
    EXPECT_TRUE(drawnTexts(view->liveList(), id).contains(u"Arregla el test"_s));
    view->liveList()->viewport()->removeEventFilter(&count);
}

// The rows follow narrower and wider searches with the records as they
// stand, also when a change set and a search land in one event-loop turn.
TEST_F(SidebarViewTest, SearchesListTheRecordsAsTheyStandAfterChanges)
{
    QList<SessionInfo> sessions = three();
    list(sessions);
    show();
    LiveListModel* model = view->liveList()->liveModel();
    const auto ids = [&] { return shownIds(); };
    struct Step
    {
        const char* name;
        QString prompt; // the second session's new first prompt, if any
        QString search;
        QStringList ids;
    };
    const QStringList all{u"a"_s, u"b"_s, u"c"_s};
    // Each step goes on from the one before, and b is the one record that changes. The search "a"
    // occurs in all three prompts, "cambiada" and later "vuelta" in b's alone.
    const QList<Step> steps{
        {"a change and a search in one turn", u"segunda cambiada"_s, u"a"_s, all},
        {"a narrower search", QString(), u"cambiada"_s, {u"b"_s}},
        {"a change while searching", u"segunda cambiada otra vez"_s, u"cambiada"_s, {u"b"_s}},
        {"the search cleared in the turn of a change", u"segunda vuelta"_s, QString(), all},
        {"a wider search after a narrower one", QString(), u"vuelta"_s, {u"b"_s}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        if (!step.prompt.isEmpty()) {
            sessions[1].firstPrompt = step.prompt;
            sessions[1].prompts = {step.prompt};
            list(sessions);
        }
        // The test runs no events between list() and this, so the change and the search meet in
        // one turn.
        view->setSearch(step.search);
        settle();
        EXPECT_EQ(ids(), step.ids);
        const SessionRef b = model->sessionAt(model->rowOf(u"b"_s));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->firstPrompt, sessions[1].firstPrompt);
        // A changed record repaints its row.
        if (!step.prompt.isEmpty()) {
            const int row = model->rowOf(u"b"_s);
            // A reset repaints everything and counts too. Otherwise a range has to cover b's final
            // row: when the search is cleared, b goes from row 0 to row 1, so a signal for row 0
            // alone would not do.
            bool repainted = resets.count() > 0;
            for (const QList<QVariant>& args : changed)
                repainted =
                    repainted || (args.at(0).toModelIndex().row() <= row && row <= args.at(1).toModelIndex().row());
            EXPECT_TRUE(repainted);
        }
    }
}

// A rename reaches its row with a search active too: a row that still
// matches is repainted in place with its new name, one the new name makes
// match comes in at its place, one it no longer matches goes; also right
// after the list changed and once the store has settled after that.
TEST_F(SidebarViewTest, ARenameReachesItsRowWithASearchActiveAndAfterTheListChanged)
{
    QList<SessionInfo> sessions = three();
    list(sessions);
    show();
    LiveListModel* model = view->liveList()->liveModel();
    const auto ids = [&] { return shownIds(); };
    // Gives the session as the test last listed it. The new names go to the store and are not
    // written into these records.
    const auto byId = [&](const QString& id) {
        for (const SessionInfo& s : sessions)
            if (s.id == id)
                return s;
        return SessionInfo();
    };
    struct Step
    {
        const char* name;
        QString search;
        QString renamed;
        QString newName;
        QStringList ids;
        bool listChanges = false; // a newer session comes just before the rename
        bool settled = false;     // and the store's background work ends before it
    };
    // Names carry over from step to step: b becomes "Alfa", then "Alfa otra", and leaves the
    // search as "Beta", while c has joined it as "Alfa tres" and is then the only match. The two
    // added sessions match by their prompt, "Alfa nueva".
    const QList<Step> steps{
        {"no search", QString(), u"b"_s, u"Alfa"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {"a search the new name still matches", u"alfa"_s, u"b"_s, u"Alfa otra"_s, {u"b"_s}},
        {"the new name makes the row match", u"alfa"_s, u"c"_s, u"Alfa tres"_s, {u"b"_s, u"c"_s}},
        {"the new name makes the row leave", u"alfa"_s, u"b"_s, u"Beta"_s, {u"c"_s}},
        {"right after the list changed", u"alfa"_s, u"a"_s, u"Alfa uno"_s, {u"d"_s, u"a"_s, u"c"_s}, true},
        {"once the store settled after a change",
         u"alfa"_s,
         u"d"_s,
         u"Alfa cuatro"_s,
         {u"d"_s, u"e"_s, u"a"_s, u"c"_s},
         true,
         true},
    };
    int added = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        view->setSearch(step.search);
        settle();
        if (step.listChanges) {
            const QString id = added == 0 ? u"d"_s : u"e"_s;
            sessions << session(id, Source::claude, Sandbox::current().root(), u"Alfa nueva"_s,
                                QDateTime::currentDateTimeUtc().addSecs(-1 - added));
            ++added;
            list(sessions);
            if (step.settled) {
                // The step before renames while background work set off by the change may still
                // run. Here the thread pool is emptied and the view brought up to date first, so
                // the rename meets a store at rest.
                QThreadPool::globalInstance()->waitForDone();
                settle();
            }
        }
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        store->rename(byId(step.renamed), step.newName);
        ASSERT_TRUE(waitFor([&] { return ids() == step.ids; }, 20000)) << ids().join(u' ').toStdString();
        EXPECT_EQ(resets.count(), 0);
        if (model->rowOf(step.renamed) < 0)
            continue;
        EXPECT_TRUE(drawnTexts(view->liveList(), step.renamed).contains(step.newName))
            << drawnTexts(view->liveList(), step.renamed).join(u'|').toStdString();
    }
}

TEST_F(SidebarViewTest, ALongListTakenInOverSeveralTurnsKeepsWhatWasDoneMeanwhile)
{
    // Long enough for its first count to take several event-loop turns.
    const QString root = Sandbox::current().root();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<SessionInfo> sessions;
    // One session in three is Codex, the folders repeat after 40, and every seventh prompt has
    // "roja", which makes 1286 of the 9000. Each date is a second older than the one before, so
    // s00000 is the newest.
    for (int i = 0; i < 9000; ++i)
        sessions << session(u"s%1"_s.arg(i, 5, 10, QLatin1Char('0')), i % 3 ? Source::claude : Source::codex,
                            root + u"/p%1"_s.arg(i % 40), u"petición %1 %2"_s.arg(i).arg(i % 7 ? u"azul"_s : u"roja"_s),
                            now.addSecs(-60 - i));
    struct Step
    {
        const char* name;
        std::function<void()> meanwhile;
        std::optional<QString> selection;
    };
    const QList<Step> steps{
        {"nothing", [] {}, std::nullopt},
        {"a search typed", [&] { view->setSearch(u"roja"_s); }, std::nullopt},
        {"a row selected", [&] { view->setSelection(u"s00007"_s); }, u"s00007"_s},
        {"sessions gone and one moved",
         [&] {
             // s00000 to s00099 go, and index 3 of what is left is s00103, which gets another
             // folder.
             QList<SessionInfo> changed = sessions.mid(100);
             changed[3].cwd = root + u"/otra"_s;
             list(changed);
         },
         std::nullopt},
        {"a session pinned",
         [&] {
             Org pinned;
             pinned.pinned = true;
             store->setOrg(u"s08000"_s, pinned);
         },
         std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step needs a list that has not been counted yet, so the fixture is set up and the
        // view built again. The old view was built on *store, so it goes first.
        view.reset();
        SetUp();
        show();
        list(sessions);
        // One turn's part of the count: the list is not in yet.
        view->sync();
        LiveListModel* model = view->liveList()->liveModel();
        // No part of the list may appear while the count is under way, so what meanwhile() does
        // meets a model without rows, even when it selects one.
        EXPECT_EQ(model->rowCount(), 0);
        step.meanwhile();
        const auto shown = [&] {
            QStringList out;
            for (int i = 0; i < model->rowCount(); ++i)
                out << model->idAt(i);
            return out;
        };
        // Worked out from the store and the view's state at the moment of the call, so it takes in
        // what meanwhile() did.
        const auto expected = [&] { return Sidebar::visibleIds(Sidebar::liveLists(*store, view->state())); };
        // Two empty lists would be equal before the sessions are in, so the expected one must have
        // rows as well.
        ASSERT_TRUE(waitFor([&] { return !expected().isEmpty() && shown() == expected(); }, 20000))
            << shown().size() << " rows shown, " << expected().size() << " listed";
        EXPECT_EQ(view->state().selection, step.selection);
        for (int i = 0; i < model->rowCount(); ++i)
            ASSERT_EQ(model->isSelected(i), step.selection && model->idAt(i) == *step.selection) << i;
        // The rows of every section count the whole list as it stands.
        const Sidebar::Layout full = Sidebar::layout(*store, view->state());
        for (const Sidebar::Section& section : full.sections) {
            if (section.kind == Sidebar::Section::Kind::live)
                continue;
            QList<int> counts, shown;
            for (const Sidebar::FilterRow& r : section.rows)
                counts << r.count;
            for (const Sidebar::FilterRow& r : view->section(section.kind)->rowModel()->rows())
                shown << r.count;
            EXPECT_EQ(shown, counts) << int(section.kind);
        }
        // The first row counts the whole store whatever is searched: still 9000 with "roja" typed,
        // and 8900 once 100 sessions are gone.
        EXPECT_EQ(full.sections.first().rows.first().count, store->sessions().size());
    }
}
