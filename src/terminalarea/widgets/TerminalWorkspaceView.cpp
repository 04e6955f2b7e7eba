// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/TerminalWorkspaceView.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "terminalarea/SessionPicker.h"
#include "store/Store.h"
#include "terminalarea/widgets/PaneGrid.h"
#include "terminalarea/widgets/PopoverPanel.h"
#include "terminalarea/widgets/SessionPickerList.h"
#include "terminalarea/widgets/TerminalAreaLook.h"
#include "terminalarea/widgets/TerminalTabItem.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/widgets/Prompter.h"
#include "ui/widgets/ProminentButton.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"
#include "window/WindowModel.h"

using namespace TerminalAreaLook;

namespace {

// The bar behind the tabs, on the bar material.
class Bar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), barMaterial(this));
        p.setPen(alpha(primary(this), 0.12));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

class Plain final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), windowBackground(this));
    }
};

} // namespace

// ---- new-tab button ----

NewTabButton::NewTabButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(30, 30);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Pulsa: terminal nueva en una pestaña. Mantén pulsado: sesión nueva, sesión existente, "
                              "Claude, Codex u otra carpeta"));
    setAccessibleName(QStringLiteral("Pestaña nueva"));
    m_menu = new QMenu(this);
    m_hold.setSingleShot(true);
    m_hold.setInterval(450);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        if (!isDown())
            return;
        m_held = true;
        setDown(false);
        openMenu();
    });
}

void NewTabButton::openMenu()
{
    emit menuOpened();
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void NewTabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(alpha(primary(this), 0.18), 1));
    p.setBrush(alpha(primary(this), isDown() ? 0.16 : (underMouse() ? 0.11 : 0.08)));
    p.drawEllipse(r);
    if (hasFocus()) {
        p.setPen(QPen(alpha(accent(this), 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    }
    drawSymbol(p, QStringLiteral("plus"), QRectF(8, 8, 14, 14), primary(this));
}

void NewTabButton::mousePressEvent(QMouseEvent* event)
{
    m_held = false;
    QAbstractButton::mousePressEvent(event);
    if (isDown())
        m_hold.start();
}

void NewTabButton::mouseReleaseEvent(QMouseEvent* event)
{
    m_hold.stop();
    if (m_held) {
        // The hold opened the menu: the release is no click.
        m_held = false;
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void NewTabButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
        openMenu();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void NewTabButton::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    openMenu();
}

// ---- tab strip ----

TabStrip::TabStrip(QWidget* parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(3, 3, 3, 3);
    m_row->setSpacing(4);
    setMinimumHeight(30);
}

void TabStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(primary(this), 0.06));
    const QRectF r(rect());
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// ---- the view ----

TerminalWorkspaceView::TerminalWorkspaceView(Store& store, TerminalWorkspace& workspace, QWidget* parent)
    : QWidget(parent), m_store(store), m_workspace(workspace)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new Bar(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 6, 10, 6);
    barRow->setSpacing(8);
    m_strip = new TabStrip(bar);
    m_strip->setAccessibleName(QStringLiteral("Pestañas de terminal"));
    m_tabFiller = new QWidget(m_strip);
    m_tabFiller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_strip->row()->addWidget(m_tabFiller);
    barRow->addWidget(m_strip, 1);
    m_plus = new NewTabButton(bar);
    barRow->addWidget(m_plus);
    column->addWidget(bar);

    QMenu* menu = m_plus->entries();
    menu->addAction(QStringLiteral("Nueva sesión…"), this, [this] { m_store.presentNewSession(); });
    menu->addAction(QStringLiteral("Abrir sesión existente…"), this, [this] { openPlusPicker(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Terminal nueva aquí"), this,
                    [this] { m_store.newTerminal(TerminalKind::shell, newTerminalFolder()); });
    menu->addAction(QStringLiteral("Claude Code aquí"), this,
                    [this] { m_store.newTerminal(TerminalKind::claude, newTerminalFolder()); });
    menu->addAction(QStringLiteral("Codex aquí"), this,
                    [this] { m_store.newTerminal(TerminalKind::codex, newTerminalFolder()); });
    menu->addAction(QStringLiteral("Terminal en otra carpeta…"), this, [this] { chooseFolder(); });
    connect(m_plus, &QAbstractButton::clicked, this,
            [this] { m_store.newTerminal(TerminalKind::shell, newTerminalFolder()); });

    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    // The empty state.
    m_empty = new Plain(m_body);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel(m_empty);
    Theme::follow(icon, [icon] {
        icon->setPixmap(Symbols::icon(QStringLiteral("terminal")).pixmap(QSize(40, 40), icon->devicePixelRatioF()));
    });
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Terminal"), m_empty);
    title->setTextFormat(Qt::PlainText);
    title->setFont(TypeScale::title2(QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(title);
    auto* description =
        new QLabel(QStringLiteral("Abre Claude aquí mismo para continuar esta sesión con todo su contexto."), m_empty);
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    description->setForegroundRole(QPalette::PlaceholderText);
    emptyColumn->addWidget(description);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_resumeButton =
        new ProminentButton(QIcon(TerminalAreaLook::symbol(QStringLiteral("play.fill"), 16, Qt::white, 2.0)),
                            QStringLiteral("Reanudar aquí"), m_empty);
    m_resumeButton->setDefault(true);
    m_resumeButton->hide();
    connect(m_resumeButton, &QPushButton::clicked, this, [this] {
        if (const auto resume = m_resume)
            resume();
    });
    m_emptyNew = new QPushButton(Symbols::icon(QStringLiteral("plus")), QStringLiteral("Terminal nueva"), m_empty);
    connect(m_emptyNew, &QPushButton::clicked, this, [this] { m_store.newTerminal(TerminalKind::shell, m_folder); });
    actions->addWidget(m_resumeButton);
    actions->addWidget(m_emptyNew);
    actions->addStretch(1);
    emptyColumn->addLayout(actions);
    emptyColumn->addStretch(1);
    m_body->addWidget(m_empty);

    m_grid = new PaneGrid(store, workspace, m_body);
    m_grid->folder = [this] { return m_folder; };
    m_grid->chooseFolder = [this] { chooseFolder(); };
    m_body->addWidget(m_grid);

    connect(&workspace, &TerminalWorkspace::tabsChanged, this, [this] {
        rebuildTabs();
        refreshBody();
    });
    connect(&workspace, &TerminalWorkspace::layoutChanged, this, &TerminalWorkspaceView::refreshTabStates);
    rebuildTabs();
    refreshBody();
}

void TerminalWorkspaceView::setResume(std::function<void()> resume)
{
    m_resume = std::move(resume);
    m_resumeButton->setVisible(bool(m_resume));
}

void TerminalWorkspaceView::setCurrent(TerminalSession* current)
{
    m_current = current;
    const QUuid uid = current ? current->uid() : QUuid();
    const bool changed = uid != m_currentUid;
    m_currentUid = uid;
    // A change to none does nothing; a new terminal comes forward (and
    // takes the focus when it is already visible).
    if (changed && current && isVisible())
        bringForward(current);
}

void TerminalWorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_current && !m_workspace.layout().slotOf(m_current->uid()))
        bringForward(m_current);
}

void TerminalWorkspaceView::bringForward(TerminalSession* terminal)
{
    // Another window's terminal would become a further tab here: never a
    // fifth one. Its own window is raised instead.
    if (!m_workspace.tab(terminal->uid()) && m_workspace.tabs().size() >= 4) {
        WindowModel* owner = m_store.owner(terminal);
        if (owner && owner->workspace() != &m_workspace && m_store.platform().raiseWindow)
            m_store.platform().raiseWindow(owner);
        return;
    }
    m_workspace.show(terminal);
}

QString TerminalWorkspaceView::newTerminalFolder() const
{
    if (const TerminalSession* t = m_workspace.focused())
        return t->folder();
    return m_folder;
}

void TerminalWorkspaceView::chooseFolder()
{
    QPointer<TerminalWorkspaceView> self = this;
    Prompter::folder(window(), QStringLiteral("Elige la carpeta del proyecto para la terminal."),
                     QStringLiteral("Abrir"), [self](const std::optional<QString>& path) {
                         if (self && path && !path->isEmpty())
                             self->m_store.newTerminal(TerminalKind::shell, *path);
                     });
}

void TerminalWorkspaceView::openPlusPicker()
{
    if (m_plusPicker)
        m_plusPicker->close();
    auto* panel = new PopoverPanel(m_plus);
    m_plusPicker = panel;
    Store* store = &m_store;
    panel->open(new SessionPickerList(m_store, [store, panel](const SessionInfo& session) {
        panel->close();
        SessionPicker::open(*store, session);
    }));
}

QList<TerminalTabItem*> TerminalWorkspaceView::tabItems() const
{
    QList<TerminalTabItem*> items;
    for (TerminalSession* t : m_workspace.tabs())
        if (TerminalTabItem* item = m_tabs.value(t->uid()))
            items << item;
    return items;
}

void TerminalWorkspaceView::rebuildTabs()
{
    const QList<QUuid> open = m_workspace.uids();
    for (auto it = m_tabs.begin(); it != m_tabs.end();) {
        if (!open.contains(it.key())) {
            (*it)->hide();
            (*it)->deleteLater();
            it = m_tabs.erase(it);
        } else {
            ++it;
        }
    }
    QHBoxLayout* row = m_strip->row();
    while (row->count())
        row->takeAt(0);
    for (TerminalSession* t : m_workspace.tabs()) {
        TerminalTabItem* item = m_tabs.value(t->uid());
        if (!item) {
            QPointer<TerminalSession> term = t;
            item = new TerminalTabItem(
                m_store, t,
                [this, term] {
                    if (term) {
                        m_workspace.show(term);
                        term->askForKeyboard();
                    }
                },
                m_strip);
            m_tabs.insert(t->uid(), item);
        }
        row->addWidget(item, 1);
        item->show();
    }
    // Without tabs the strip holds only room, so the capsule still spans the bar.
    m_tabFiller->setVisible(open.isEmpty());
    if (open.isEmpty())
        row->addWidget(m_tabFiller, 1);
    refreshTabStates();
}

void TerminalWorkspaceView::refreshTabStates()
{
    const PaneLayout& layout = m_workspace.layout();
    const std::optional<QUuid> focused = layout.focused();
    for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it)
        (*it)->setState(focused == it.key(), layout.slotOf(it.key()).has_value());
}

void TerminalWorkspaceView::refreshBody()
{
    m_body->setCurrentWidget(m_workspace.tabs().isEmpty() ? m_empty : static_cast<QWidget*>(m_grid));
}
