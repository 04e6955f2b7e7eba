// SPDX-License-Identifier: GPL-3.0-or-later
// The side windows and the segmented choices of the program, from the
// keyboard and through the accessibility interfaces screen readers use.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "AppShellSupport.h"
#include "Sandbox.h"
#include "StoreSupport.h"
#include "ui/widgets/AppearanceMode.h"
#include "app/widgets/QuorvantelApp.h"
#include "app/widgets/Scenes.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "preferences/widgets/SettingsView.h"
#include "mainwindow/widgets/ContentView.h"
#include "detail/widgets/SessionDetail.h"
#include "newsession/widgets/NewSessionSheet.h"
#include "preferences/widgets/FeedbackView.h"
#include "settings/AppUpdater.h"
#include "settings/Settings.h"
#include "store/Store.h"
#include "terminalarea/widgets/ModelMenu.h"
#include "launch/Models.h"
#include "usage/widgets/UsageDashboard.h"
#include "ui/widgets/Accessibility.h"
#include "ui/widgets/Prompter.h"
#include "usage/UsageStore.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

// Qt keeps the interface in its own cache, so callers never delete it. The helpers below use the
// result at once, so the object must have an accessible interface.
QAccessibleInterface* of(QObject* o)
{
    return QAccessible::queryAccessibleInterface(o);
}

// The buttons of a segmented choice as a screen reader reads them: all
// radio buttons, the names of the checked ones.
QStringList checkedRadios(QButtonGroup* group)
{
    QStringList checked;
    // The role check is an EXPECT, so a button with the wrong role is reported by its text while
    // the names of the checked ones are still collected.
    for (QAbstractButton* b : group->buttons()) {
        EXPECT_EQ(of(b)->role(), QAccessible::RadioButton) << b->text().toStdString();
        if (of(b)->state().checked)
            checked << of(b)->text(QAccessible::Name);
    }
    return checked;
}

// Goes through the accessible action instead of click(), so a choice that only answers the mouse
// would fail. The tests then read the model or setting behind the button to see that the action
// took effect.
void toggle(QAbstractButton* b)
{
    of(b)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// SetUp leaves `app` null: the first test builds single views over its own store, and the tests
// that need the whole shell call start() themselves.
class KeyboardAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Accessibility::install();
        Prompter::install(answers);
    }
    void TearDown() override
    {
        // The application goes while its prompter answers are still installed. The look is put
        // back last because the segmented-choice test switches it to dark for the whole process.
        app.reset();
        Prompter::install(nullptr);
        AppearanceMode::apply(u"system"_s);
    }
    // Returns once the store's first load is over. Whatever a test wants in that load, such as a
    // transcript, has to be on disk before this call.
    void start()
    {
        app = std::make_unique<QuorvantelApp>();
        ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
    }

    std::shared_ptr<Prompter::Answers> answers = std::make_shared<Prompter::Answers>();
    std::unique_ptr<QuorvantelApp> app;
};

} // namespace

TEST_F(KeyboardAccess, SegmentedChoicesAreRadioGroupsWhoseActionsApply)
{
    Store store;
    ASSERT_TRUE(waitFor([&] { return !store.loading(); }, 120000));

    // "Tema": the accessible toggle applies the theme as a click does.
    SettingsView settings(store, AppUpdater::shared());
    settings.show();
    // Exactly one choice must be checked even before the toggle. Which one is left open, since
    // that depends on the stored setting.
    EXPECT_EQ(checkedRadios(settings.appearanceGroup()).size(), 1);
    toggle(settings.appearanceGroup()->button(2));
    EXPECT_EQ(Settings::shared().appearance(), u"dark"_s);
    EXPECT_EQ(checkedRadios(settings.appearanceGroup()), QStringList{u"Oscuro"_s});

    // The feedback kind.
    FeedbackView feedback;
    feedback.show();
    toggle(feedback.kindButton(FeedbackKind::idea));
    EXPECT_EQ(feedback.kind(), FeedbackKind::idea);
    // The group is reached through the button itself. Comparing the whole list also shows that the
    // previously checked choice was released.
    EXPECT_EQ(checkedRadios(feedback.kindButton(FeedbackKind::idea)->group()),
              QStringList{FeedbackKinds::label(FeedbackKind::idea)});

    // The usage period.
    UsageStore usage;
    UsageDashboard dashboard(usage, &Models::displayName);
    dashboard.show();
    // Buttons are looked up by their number of days, the same number days() gives back: 30 in, 30
    // out.
    toggle(dashboard.periodButton(30));
    EXPECT_EQ(dashboard.days(), 30);
    EXPECT_EQ(checkedRadios(dashboard.periodButton(30)->group()), QStringList{u"Periodo: 30 días"_s});

    // "Modo" of the new-session sheet; its folder is read as its path.
    ToolCheck::Status tools;
    // Both tools are declared present by hand before the sheet is built, so the test does not
    // depend on what the machine has installed.
    tools.claudePath = u"/usr/bin/claude"_s;
    tools.codexPath = u"/usr/bin/codex"_s;
    store.setTools(tools);
    NewSessionSheet sheet(store, store.mainWindow());
    sheet.show();
    EXPECT_EQ(checkedRadios(sheet.modeGroup()), QStringList{u"Normal"_s});
    toggle(sheet.modeGroup()->button(int(NewSessionForm::Mode::saving)));
    EXPECT_EQ(sheet.form().mode(), NewSessionForm::Mode::saving);
    EXPECT_EQ(of(sheet.folderLabel())->text(QAccessible::Name), sheet.form().folderText());
    // Keeps the comparison above from passing with two empty strings.
    EXPECT_FALSE(sheet.form().folderText().isEmpty());
}

TEST_F(KeyboardAccess, EverySideWindowClosesWithCtrlWAndEscape)
{
    start();
    for (const QString& id : {u"devtools"_s, u"about"_s, u"settings"_s, u"feedback"_s}) {
        // Each window is opened once per key, so the four windows make eight rounds of opening and
        // closing.
        for (const QKeyCombination key : {QKeyCombination(Qt::CTRL | Qt::Key_W), QKeyCombination(Qt::Key_Escape)}) {
            // A QPointer turns null when its widget is destroyed. The wait at the end of the round
            // relies on that: a window that was merely hidden would not pass.
            QPointer<QWidget> window = app->scenes().open(id);
            ASSERT_TRUE(window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << id.toStdString();
            // The key goes where a real keyboard would send it, to the focused widget, so a child
            // that swallows it makes the test fail. The window itself is the target only when
            // nothing has the focus.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
            // Closed and gone: the next open makes it anew.
            EXPECT_TRUE(waitFor([&] { return !window; }, 10000))
                << id.toStdString() << " " << QKeySequence(key).toString().toStdString();
        }
    }
}

TEST_F(KeyboardAccess, TheFeedbackFormCancels)
{
    start();
    QPointer<QWidget> window = app->scenes().open(u"feedback"_s);
    ASSERT_TRUE(window);
    QPushButton* cancel = nullptr;
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == u"Cancelar"_s)
            cancel = b;
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(of(cancel)->text(QAccessible::Name), u"Cancelar"_s);
    of(cancel)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Unlike the test of the closing keys, this one accepts a window that is only hidden as well
    // as one that is destroyed.
    EXPECT_TRUE(waitFor([&] { return !window || !window->isVisible(); }, 10000));
}

TEST_F(KeyboardAccess, TabGoesThroughTheRegionsOfTheWindowInTheOrderTheyShow)
{
    // Written before start() so that the first load already finds the session.
    const QString log = claudeLog(u"-p"_s, u"c-teclas"_s, Sandbox::current().root(), u"Hola"_s);
    start();
    ASSERT_TRUE(findSession(app->store(), u"c-teclas"_s));
    app->handle({});
    SessionWindow* window = app->scenes().mainWindow();
    auto* content = window->findChild<ContentView*>();
    ASSERT_TRUE(content);
    content->setSelection(u"c-teclas"_s);
    // The detail does not have to be there as soon as the selection is set, and its widgets belong
    // to the round measured below.
    ASSERT_TRUE(waitFor([&] { return content->detailView() != nullptr; }, 20000));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QApplication::processEvents();

    // Once round the window from the search field: every stop shows and
    // has a name; the regions come in the order they show.
    for (auto* field : content->findChildren<QLineEdit*>())
        if (field->accessibleName() == u"Buscar"_s)
            field->setFocus(Qt::TabFocusReason);
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    QList<QWidget*> stops{first};
    QStringList names;
    // The limit ends the loop if Tab gets caught among widgets that never lead back to the first
    // one.
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        // Coming back to the start closes the round without listing the first widget twice.
        if (w == first)
            break;
        stops << w;
    }
    // Names are added in the order of `stops`, so an index into one list is valid in the other.
    // The comparisons below mix both.
    for (QWidget* w : stops) {
        const QString name = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        names << name;
        EXPECT_TRUE(w->isVisible() && w->width() > 0 && w->height() > 0) << w->metaObject()->className();
        EXPECT_FALSE(name.isEmpty()) << w->metaObject()->className();
    }
    // Gives the first position of a name, or -1 when no stop has it.
    const auto at = [&](const QString& name) { return names.indexOf(name); };
    // findChild() looks only below an object, never at the object itself, so the cast covers a
    // detail view that is the SessionDetail.
    const SessionDetail* detail = content->detailView()->findChild<SessionDetail*>()
                                      ? content->detailView()->findChild<SessionDetail*>()
                                      : qobject_cast<SessionDetail*>(content->detailView());
    ASSERT_NE(detail, nullptr);
    const QString all = names.join(u" | "_s);
    EXPECT_EQ(at(u"Buscar"_s), 0) << all.toStdString();
    EXPECT_LT(at(u"Buscar"_s), at(u"Sesiones nuevas"_s)) << all.toStdString();
    EXPECT_LT(at(u"Sesiones nuevas"_s), at(u"Reanudar aquí"_s)) << all.toStdString();
    EXPECT_LT(at(u"Reanudar aquí"_s), at(u"Copiar contexto"_s)) << all.toStdString();
    // The model chip before "Editor".
    const int chip = int(stops.indexOf(static_cast<QWidget*>(detail->modelSlot()->findChild<ModelMenu*>())));
    // The chip is located by its widget, not by its name. The position still compares with those
    // of the names because both lists run in parallel.
    EXPECT_GT(chip, at(u"Reanudar aquí"_s)) << all.toStdString();
    EXPECT_LT(chip, at(u"Copiar contexto"_s)) << all.toStdString();
    EXPECT_LT(at(u"Más"_s), at(u"Editor"_s)) << all.toStdString();
    EXPECT_LT(at(u"Editor"_s), int(stops.indexOf(static_cast<QWidget*>(detail->segments())))) << all.toStdString();
    EXPECT_LT(int(stops.indexOf(static_cast<QWidget*>(detail->segments()))), at(u"Notas"_s)) << all.toStdString();
    // "Nueva sesión" closes the round: the first of the toolbar.
    EXPECT_EQ(names.last(), u"Nueva sesión"_s) << all.toStdString();
}
