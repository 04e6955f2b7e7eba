// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleApplication>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "base/L10n.h"

namespace {

using namespace Qt::StringLiterals;

// The application with its shown popup menus after its windows.
class ApplicationWithMenus final : public QAccessibleApplication
{
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(menus().size()); }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int own = QAccessibleApplication::indexOfChild(child);
        if (own >= 0 || !child)
            return own;
        const QList<QMenu*> shown = menus();
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown[i] == child->object())
                return QAccessibleApplication::childCount() + int(i);
        return -1;
    }

    QAccessibleInterface* child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QMenu*> shown = menus();
        if (index - windows >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown[index - windows]);
    }

private:
    static QList<QMenu*> menus()
    {
        QList<QMenu*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
                shown << menu;
        return shown;
    }
};

QString withoutMnemonic(QString text)
{
    // "&&" is a literal ampersand; a lone one marks the mnemonic.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Every button of the program: its press and toggle actions are its click
// (Qt's own toggle action flips the state without clicked(), so nothing
// that listens to clicks would follow); a button with a menu opens it. The
// role is read each time, as checkability, groups and menus come after the
// button is made.
class Button final : public QAccessibleWidget
{
public:
    explicit Button(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }

    QAccessible::Role role() const override
    {
        QAbstractButton* b = button();
        if (auto* tool = qobject_cast<QToolButton*>(b); tool && tool->menu())
            return tool->popupMode() == QToolButton::DelayedPopup ? QAccessible::ButtonDropDown
                                                                  : QAccessible::ButtonMenu;
        if (auto* push = qobject_cast<QPushButton*>(b); push && push->menu())
            return QAccessible::ButtonMenu;
        if (qobject_cast<QRadioButton*>(b))
            return QAccessible::RadioButton;
        if (qobject_cast<QCheckBox*>(b))
            return QAccessible::CheckBox;
        if (b->isCheckable())
            return b->group() && b->group()->exclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        return QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override
    {
        const QString base = QAccessibleWidget::text(t);
        QAbstractButton* b = button();
        // Qt's own name falls back to a buddy, which for any button in a
        // group box is the box's title: the button's own words come first.
        if (t != QAccessible::Name || !b->accessibleName().isEmpty())
            return base;
        QString value = withoutMnemonic(b->text());
        auto* tool = qobject_cast<QToolButton*>(b);
        if (value.isEmpty() && tool && tool->defaultAction()) {
            value = withoutMnemonic(tool->defaultAction()->text());
            // The clear button of a line edit has an action without text.
            if (value.isEmpty() && tool->defaultAction()->objectName() == "_q_qlineeditclearaction"_L1)
                value = tr_("Borrar el texto");
        }
        // The symbol inside a field stands for the field.
        if (value.isEmpty())
            if (auto* field = qobject_cast<QLineEdit*>(b->parentWidget()))
                value = field->accessibleName().isEmpty() ? field->placeholderText() : field->accessibleName();
        if (value.isEmpty())
            value = b->toolTip();
        if (value.isEmpty())
            value = base;
        return value;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        QAbstractButton* b = button();
        if (b->isCheckable()) {
            s.checkable = true;
            s.checked = b->isChecked();
            if (auto* box = qobject_cast<QCheckBox*>(b); box && box->checkState() == Qt::PartiallyChecked) {
                s.checked = false;
                s.checkStateMixed = true;
            }
        }
        if (b->isDown())
            s.pressed = true;
        if (auto* push = qobject_cast<QPushButton*>(b); push && (push->isDefault() || push->autoDefault()))
            s.defaultButton = push->isDefault();
        if (hasMenu())
            s.hasPopup = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        if (hasMenu())
            names << showMenuAction();
        else if (button()->isCheckable())
            names << toggleAction();
        for (const QString& n : QAccessibleWidget::actionNames())
            if (!names.contains(n))
                names << n;
        return names;
    }

    void doAction(const QString& name) override
    {
        QAbstractButton* b = button();
        if (name != pressAction() && name != toggleAction() && name != showMenuAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (!b->isEnabled())
            return;
        // A menu runs its own event loop: opened from the next turn, so the
        // reader's call returns and it can read the menu while it shows.
        if (auto* tool = qobject_cast<QToolButton*>(b); tool && tool->menu()) {
            if (name == showMenuAction() || tool->popupMode() == QToolButton::InstantPopup)
                QMetaObject::invokeMethod(tool, &QToolButton::showMenu, Qt::QueuedConnection);
            else
                tool->click();
            return;
        }
        if (auto* push = qobject_cast<QPushButton*>(b); push && push->menu()) {
            QMetaObject::invokeMethod(push, &QPushButton::showMenu, Qt::QueuedConnection);
            return;
        }
        b->click();
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == pressAction() && !button()->shortcut().isEmpty())
            return {button()->shortcut().toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    bool hasMenu() const
    {
        if (auto* tool = qobject_cast<QToolButton*>(button()))
            return tool->menu() != nullptr;
        if (auto* push = qobject_cast<QPushButton*>(button()))
            return push->menu() != nullptr;
        return false;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (object == qApp)
        return new ApplicationWithMenus;
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return new Button(button);
    return nullptr;
}

// A widget whose interface was made before it was marked gets a new one.
void forget(QObject* object)
{
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void Accessibility::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    // The application's interface may exist already (the bridge asks for
    // it at start): the next request makes the one that lists menus.
    if (qApp && !dynamic_cast<ApplicationWithMenus*>(QAccessible::queryAccessibleInterface(qApp)))
        forget(qApp);
}
