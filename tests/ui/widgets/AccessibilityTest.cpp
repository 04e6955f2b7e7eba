// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers see of menus and buttons, and the keys that close a
// side window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Sandbox.h"
#include "ui/widgets/Accessibility.h"
#include "ui/widgets/CloseKeys.h"

using namespace Qt::StringLiterals;

namespace {

// The interface belongs to Qt's own cache and must not be deleted. The callers use the result
// without a null check, so the object has to have one.
QAccessibleInterface* of(QObject* o)
{
    return QAccessible::queryAccessibleInterface(o);
}

// Looks for the child by the object behind each interface, then asks the parent for its index.
// Both directions must agree: a child found at 2 that is reported at another place counts as not
// listed.
bool listed(QAccessibleInterface* parent, QObject* child)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i) && parent->child(i)->object() == child)
            return parent->indexOfChild(parent->child(i)) == i;
    return false;
}

// Does what a screen reader does to trigger a control. The action must be among those offered, so
// a missing one fails here instead of silently doing nothing. An ASSERT leaves just this helper;
// the test that called it goes on.
void act(QObject* o, const QString& action)
{
    QAccessibleActionInterface* actions = of(o)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(action)) << action.toStdString();
    actions->doAction(action);
}

class Accessibility : public ::testing::Test
{
protected:
    // The leading colons are needed because the fixture has the same name as the namespace. It
    // runs before each test, so install must bear being called again in the same process.
    void SetUp() override { ::Accessibility::install(); }
};

TEST_F(Accessibility, AnOpenMenuIsAmongTheApplicationsChildren)
{
    QWidget window;
    window.show();
    // A context menu made on a widget, and the menu of a button.
    auto* context = new QMenu(&window);
    context->addAction(u"Cambiar nombre"_s);
    auto* button = new QToolButton(&window);
    button->setText(u"Más"_s);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* more = new QMenu(button);
    more->addAction(u"Exportar"_s);
    button->setMenu(more);

    QAccessibleInterface* app = of(qApp);
    // Listed while open and not otherwise: the same menu is looked for before it is shown, while
    // it is visible and after it is hidden.
    EXPECT_FALSE(listed(app, context));
    context->popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->isVisible(); }));
    EXPECT_TRUE(listed(app, context));
    EXPECT_EQ(of(context)->role(), QAccessible::PopupMenu);
    ASSERT_EQ(of(context)->childCount(), 1);
    EXPECT_EQ(of(context)->child(0)->text(QAccessible::Name), u"Cambiar nombre"_s);
    context->hide();
    EXPECT_FALSE(listed(app, context));

    // The button's press opens its menu, which is then in the tree too.
    EXPECT_EQ(of(button)->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(of(button)->state().hasPopup);
    // The action returns at once; the menu opens from the event loop (and
    // runs its own, where the look happens).
    bool shown = false;
    bool seen = false;
    QTimer look;
    // The look repeats every 10 ms because the open menu runs an event loop of its own, and code
    // after the press might not run until it closes. Hiding the menu ends that loop and lets the
    // test go on.
    QObject::connect(&look, &QTimer::timeout, more, [&] {
        if (more->isVisible()) {
            shown = true;
            seen = listed(app, more);
            more->hide();
        }
    });
    look.start(10);
    act(button, QAccessibleActionInterface::pressAction());
    // Still false, because the press has returned and no event has been handled yet. A press that
    // opened the menu in place would hold up the screen reader that asked for it.
    EXPECT_FALSE(shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }));
    EXPECT_TRUE(seen);
}

TEST_F(Accessibility, ButtonsAreNamedAndTheirActionsAreClicks)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A segmented choice: checkable buttons of an exclusive group.
    QButtonGroup choice;
    QList<QToolButton*> segments;
    for (const QString& label : {u"Sistema"_s, u"Claro"_s, u"Oscuro"_s}) {
        auto* b = new QToolButton(&window);
        b->setText(label);
        b->setCheckable(true);
        choice.addButton(b);
        layout->addWidget(b);
        segments << b;
    }
    segments[0]->setChecked(true);
    QSignalSpy picked(&choice, &QButtonGroup::buttonClicked);
    // A switch that listens to clicks only, an icon button with a tooltip.
    auto* toggle = new QToolButton(&window);
    toggle->setCheckable(true);
    toggle->setText(u"&Fijar"_s);
    QSignalSpy clicked(toggle, &QAbstractButton::clicked);
    auto* icon = new QToolButton(&window);
    icon->setToolTip(u"Actualizar"_s);
    auto* box = new QCheckBox(u"Respaldo"_s, &window);
    QSignalSpy boxClicked(box, &QAbstractButton::clicked);
    layout->addWidget(toggle);
    layout->addWidget(icon);
    layout->addWidget(box);
    window.show();

    for (QToolButton* b : segments)
        EXPECT_EQ(of(b)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(of(segments[0])->state().checked);
    EXPECT_FALSE(of(segments[1])->state().checked);
    // Toggling must act as a real click: the group unchecks the first segment and its signal
    // counts 1, then 2 after the press on another segment.
    act(segments[2], QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(segments[2]->isChecked());
    EXPECT_FALSE(segments[0]->isChecked());
    EXPECT_EQ(picked.count(), 1);
    act(segments[1], QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picked.count(), 2);
    EXPECT_TRUE(of(segments[1])->state().checked);

    // Checkable but in no exclusive group, so it reads as a check box. Its name comes without the
    // ampersand that marks the shortcut letter.
    EXPECT_EQ(of(toggle)->role(), QAccessible::CheckBox);
    EXPECT_EQ(of(toggle)->text(QAccessible::Name), u"Fijar"_s);
    act(toggle, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(of(toggle)->state().checked);
    act(box, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(boxClicked.count(), 1);
    EXPECT_TRUE(box->isChecked());

    EXPECT_EQ(of(icon)->role(), QAccessible::Button);
    // With no text of its own, the button is named by its tooltip.
    EXPECT_EQ(of(icon)->text(QAccessible::Name), u"Actualizar"_s);

    // Inside a titled group a button keeps its own words, not the title.
    auto* group = new QGroupBox(u"Acerca de"_s, &window);
    auto* inGroup = new QPushButton(u"Borrar las sesiones de ejemplo"_s, group);
    // Neither text nor tooltip, so for this one the group's title is the name left to use.
    auto* bare = new QToolButton(group);
    layout->addWidget(group);
    EXPECT_EQ(of(inGroup)->text(QAccessible::Name), u"Borrar las sesiones de ejemplo"_s);
    EXPECT_EQ(of(bare)->text(QAccessible::Name), u"Acerca de"_s);

    // A disabled button does nothing.
    toggle->setEnabled(false);
    act(toggle, QAccessibleActionInterface::toggleAction());
    // The action was still offered, or act would have failed; the count of 1 is from the click
    // made earlier.
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Accessibility, TheInnerButtonsOfAFieldHaveNames)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    field->setAccessibleName(u"Buscar"_s);
    field->setClearButtonEnabled(true);
    // The icon brings a second inner button with no words of its own; it takes the name of the
    // field, while the clear button gets a fixed one.
    field->addAction(QIcon(), QLineEdit::LeadingPosition);
    field->setText(u"endpoint"_s);
    window.show();
    QStringList names;
    for (auto* b : field->findChildren<QToolButton*>())
        names << of(b)->text(QAccessible::Name);
    // Sorted so that the order in which the buttons are found does not matter. Comparing the whole
    // list also shows that there are no others.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"Borrar el texto"_s, u"Buscar"_s}));
    // The clear button's press clears.
    for (auto* b : field->findChildren<QToolButton*>())
        if (of(b)->text(QAccessible::Name) == u"Borrar el texto"_s)
            act(b, QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(Accessibility, ASideWindowClosesWithCtrlWAndEscape)
{
    struct Case
    {
        QKeyCombination key;
    };
    for (const Case c : {Case{Qt::CTRL | Qt::Key_W}, Case{QKeyCombination(Qt::Key_Escape)}}) {
        // The pointer turns null when the window is deleted, and deletion on close is set below,
        // so a null pointer is the proof that the key closed it.
        QPointer<QWidget> window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* field = new QLineEdit(window);
        CloseKeys::install(window);
        window->show();
        window->activateWindow();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Sent to the field that has the focus and not to the window: the keys must work even
        // while the user is typing in a child.
        QTest::keyClick(field, c.key.key(), c.key.keyboardModifiers());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }));
    }

    // Escape closes an open menu first; the window stays.
    QWidget window;
    CloseKeys::install(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMenu menu(&window);
    menu.addAction(u"Copiar"_s);
    menu.popup(window.mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }));
    // The open menu gets the key first, as a popup does, and uses it up; the window's own handling
    // of Escape must not close it as well.
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(window.isVisible());
}

} // namespace
