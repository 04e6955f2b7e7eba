// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/CodeStatusBar.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "base/L10n.h"
#include "ui/widgets/ElidingLabel.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/CodeWorkspaceModel.h"
#include "workspace/Lang.h"

namespace {

// A thin bar that mirrors the workspace model and passes the user's choices back to it. The
// constructor builds the widgets once and ends with sync(), which reads every shown value from the
// model; sync() must run again after a model change, because nothing here listens to the model.
// The two menus are filled each time they open, so their check marks match the model at that
// moment. Titles go through this function because Qt takes a single "&" as a shortcut mark: "R&D"
// must be passed as "R&&D".
QString menuText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The menu starts empty and belongs to the button; the caller fills it on aboutToShow. The help
// text doubles as the accessible name, since the button's own text shows only the current value.
QToolButton* menuButton(const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFont(TypeScale::caption());
    button->setToolTip(help);
    button->setAccessibleName(help);
    // Hides the arrow Qt draws on a button with a menu, and the width it takes.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    button->setMenu(new QMenu(button));
    return button;
}

void addChoice(QMenu* menu, const QString& title, bool current, const std::function<void()>& choose)
{
    QAction* action = menu->addAction(menuText(title));
    action->setCheckable(true);
    action->setChecked(current);
    // Clearing the menu deletes its actions and their connections with them, so refilling it does
    // not pile up old handlers.
    QObject::connect(action, &QAction::triggered, menu, choose);
}

} // namespace

CodeStatusBar::CodeStatusBar(CodeWorkspaceModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("codeStatusBar"));
    setFixedHeight(24);
    setFont(TypeScale::caption());
    setForegroundRole(QPalette::PlaceholderText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(14);

    // Given too little room, the two texts end in "…" (whole in the tool
    // tip) so that the buttons beside them stay whole.
    m_position = new ElidingLabel(this);
    m_position->setObjectName(QStringLiteral("cursorPosition"));
    m_position->setForegroundRole(QPalette::PlaceholderText);
    // The only widget with a stretch factor: while shown, it takes the spare width and pushes the
    // others to the right.
    layout->addWidget(m_position, 1);

    m_branchBox = new QWidget(this);
    auto* branchRow = new QHBoxLayout(m_branchBox);
    branchRow->setContentsMargins(0, 0, 0, 0);
    branchRow->setSpacing(4);
    auto* branchIcon = new QLabel(m_branchBox);
    // A pixmap is a finished image that does not recolour itself, so it is made in a callback
    // handed to the theme.
    Theme::follow(branchIcon, [branchIcon] {
        branchIcon->setPixmap(Symbols::icon(QStringLiteral("arrow.triangle.branch")).pixmap(QSize(11, 11)));
    });
    branchRow->addWidget(branchIcon);
    m_branch = new ElidingLabel(m_branchBox);
    m_branch->setObjectName(QStringLiteral("branch"));
    // A branch name comes from the repository: never markup.
    m_branch->setTextFormat(Qt::PlainText);
    m_branch->setForegroundRole(QPalette::PlaceholderText);
    branchRow->addWidget(m_branch);
    layout->addWidget(m_branchBox);

    m_indent = menuButton(tr_("Sangría"), this);
    m_indent->setObjectName(QStringLiteral("indentMenu"));
    connect(m_indent->menu(), &QMenu::aboutToShow, this, [this] { fillIndentMenu(m_indent->menu()); });
    layout->addWidget(m_indent);

    m_minimap = new QToolButton(this);
    m_minimap->setObjectName(QStringLiteral("minimapSwitch"));
    m_minimap->setAutoRaise(true);
    m_minimap->setIcon(Symbols::icon(QStringLiteral("rectangle.righthalf.inset.filled")));
    m_minimap->setIconSize(QSize(13, 13));
    connect(m_minimap, &QToolButton::clicked, this, [this] { m_model.toggleMinimap(); });
    layout->addWidget(m_minimap);

    m_language = menuButton(tr_("Tipo de archivo"), this);
    m_language->setObjectName(QStringLiteral("languageMenu"));
    connect(m_language->menu(), &QMenu::aboutToShow, this, [this] { fillLanguageMenu(m_language->menu()); });
    layout->addWidget(m_language);
    sync();
}

void CodeStatusBar::fillIndentMenu(QMenu* menu)
{
    menu->clear();
    // None means detection, a positive number is a width in spaces, and -1 means tabs. An empty
    // optional equals no number, so with none only the first entry is checked; a width of 3 would
    // check no entry.
    const std::optional<int> choice = m_model.indentChoice();
    addChoice(menu, tr_("Detectar automáticamente"), !choice, [this] { m_model.setIndentChoice(std::nullopt); });
    menu->addSeparator();
    for (int width : {2, 4, 8})
        addChoice(menu, tr_("Espacios: %1").arg(width), choice == width,
                  [this, width] { m_model.setIndentChoice(width); });
    addChoice(menu, tr_("Tabulaciones"), choice == -1, [this] { m_model.setIndentChoice(-1); });
}

void CodeStatusBar::fillLanguageMenu(QMenu* menu)
{
    menu->clear();
    const QString current = m_model.language();
    for (const Lang& lang : Lang::all()) {
        // The handler runs after this loop has ended, so it captures a copy of the id instead of
        // referring to `lang`.
        const QString id = lang.id;
        addChoice(menu, lang.name, id == current, [this, id] { m_model.setLanguage(id); });
    }
}

// Safe to repeat: it only sets properties on the existing widgets and changes nothing in the
// model.
void CodeStatusBar::sync()
{
    const std::optional<QString> position = m_model.positionText();
    m_position->setVisible(position.has_value());
    m_position->setFullText(position.value_or(QString()));
    // Icon and name share one box, so an empty branch name hides both.
    m_branchBox->setVisible(!m_model.branch().isEmpty());
    m_branch->setFullText(m_model.branch());
    // The position gives way first; a long branch name still ends in "…".
    m_branch->setMinimumWidth(std::min(m_branch->sizeHint().width(), 140));
    m_branchBox->setAccessibleName(tr_("Rama") + QLatin1Char(' ') + m_model.branch());

    const bool controls = m_model.showsFileControls();
    m_indent->setVisible(controls);
    m_minimap->setVisible(controls);
    m_language->setVisible(controls);
    m_indent->setText(m_model.indentLabel());
    // A tool button reads "&" in its text as a shortcut mark too, hence the doubling.
    m_language->setText(menuText(Lang::displayName(m_model.language())));
    const QString help = m_model.minimapHelp();
    m_minimap->setToolTip(help);
    m_minimap->setAccessibleName(help);
    // Must come before setChecked, which has no effect on a button that is not checkable. A click
    // flips the button by itself, and this brings it back in line with the model.
    m_minimap->setCheckable(true);
    m_minimap->setChecked(m_model.showMinimap());
}

void CodeStatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::barBackground().in(this));
    // Drawn after the background, which would otherwise cover it; the line takes the top pixel row
    // of the bar's own height.
    p.fillRect(QRect(0, 0, width(), 1), Theme::hairline().in(this));
}
