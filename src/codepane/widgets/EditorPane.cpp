// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/EditorPane.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "codepane/widgets/EmptyStateView.h"
#include "store/Store.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"
#include "window/WindowModel.h"

namespace {

// The divider under the header, in the code surfaces' hairline colour.
class Hairline final : public QWidget
{
public:
    // One pixel high whatever the layout offers, since the fixed height overrides any stretch in
    // the column.
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    // The colour is asked for at each paint rather than stored, so a repaint picks up the one in
    // force.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::hairline().in(this));
    }
};

} // namespace

// Builds the header, the hairline and the content area, then subscribes to the signals and calls
// refresh() last, because refresh() writes to the widgets made here without checking them.
// `window` is used unchecked and must not be null; `store` may be null, serves only for one
// connection and is not kept.
EditorPane::EditorPane(WindowModel* window, Store* store, CodeWorkspaceView::Hooks hooks, QWidget* parent)
    : QWidget(parent), m_window(window), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("editorPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    m_project = new QToolButton(header);
    m_project->setObjectName(QStringLiteral("projectMenu"));
    m_project->setAutoRaise(true);
    m_project->setPopupMode(QToolButton::InstantPopup);
    m_project->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_project->setToolTip(tr_("Elige qué proyecto queda bloqueado en el editor"));
    // Starts empty: fillProjectMenu() fills it each time the menu is about to show, so the entries
    // follow the terminals and the lock of that moment.
    m_project->setMenu(new QMenu(m_project));
    m_project->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    connect(m_project->menu(), &QMenu::aboutToShow, this, &EditorPane::fillProjectMenu);
    row->addWidget(m_project);
    m_caption = Labels::secondary(QString(), header, Labels::Wrap::none);
    m_caption->setObjectName(QStringLiteral("paneCaption"));
    m_caption->setFont(TypeScale::caption());
    row->addWidget(m_caption);
    row->addStretch(1);
    m_lock = new StyledButton(ButtonStyle::IconButtonStyle, header);
    m_lock->setObjectName(QStringLiteral("lockButton"));
    m_lock->setIconSize(QSize(14, 14));
    // The pane holds no lock of its own. The value to set is worked out from the inputs at the
    // moment of the click and stored in the window's model, where inputs() reads it back.
    connect(m_lock, &QAbstractButton::clicked, this,
            [this] { m_window->setEditorLock(EditorPaneRules::lockAfterToggle(inputs())); });
    row->addWidget(m_lock);
    m_close = new StyledButton(ButtonStyle::IconButtonStyle, header);
    m_close->setObjectName(QStringLiteral("closeEditor"));
    m_close->setIcon(Symbols::icon(QStringLiteral("xmark")));
    m_close->setIconSize(QSize(12, 12));
    m_close->setToolTip(tr_("Cerrar el editor"));
    m_close->setAccessibleName(tr_("Cerrar el editor"));
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_window->setEditorOpen(false); });
    row->addWidget(m_close);
    column->addWidget(header);

    column->addWidget(new Hairline(this));

    m_content = new QWidget(this);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 hands the content all the height that the header and the hairline leave.
    column->addWidget(m_content, 1);

    // All these signals lead to the same slot. It may run often, as it touches only the header and
    // the empty state's text while the folder stays the same.
    connect(m_window, &WindowModel::changed, this, &EditorPane::refresh);
    TerminalWorkspace* terminals = m_window->workspace();
    connect(terminals, &TerminalWorkspace::tabsChanged, this, &EditorPane::refresh);
    connect(terminals, &TerminalWorkspace::layoutChanged, this, &EditorPane::refresh);
    // A terminal that comes to serve a session, or goes, may change what
    // the window's terminals offer.
    if (store)
        connect(store, &Store::terminalsChanged, this, &EditorPane::refresh);
    refresh();
}

void EditorPane::setSelectionCwd(const std::optional<QString>& cwd)
{
    m_selectionCwd = cwd;
    refresh();
}

void EditorPane::setTerminalActive(std::optional<bool> active)
{
    m_terminalActive = active;
    refresh();
}

// Takes a fresh snapshot at each call and caches nothing, so the menu, the lock button and
// refresh() all decide from the same sources.
EditorPaneRules::Inputs EditorPane::inputs() const
{
    EditorPaneRules::Inputs in;
    in.lock = m_window->editorLock();
    in.selectionCwd = m_selectionCwd;
    in.home = Paths::home();
    const TerminalWorkspace* terminals = m_window->workspace();
    // Without a focused terminal the folder and label keep their defaults.
    if (const TerminalSession* focused = terminals->focused()) {
        in.focusedFolder = focused->folder();
        in.focusedLabel = focused->label();
    }
    // A value set by setTerminalActive() wins, even `false` while a terminal has the focus; the
    // focus counts only when none was set.
    in.terminalActive = m_terminalActive.value_or(terminals->focused() != nullptr);
    // One folder for each tab, in the order of tabs(), repeats included.
    for (const TerminalSession* tab : terminals->tabs())
        in.terminalFolders.append(tab->folder());
    return in;
}

void EditorPane::fillProjectMenu()
{
    QMenu* menu = m_project->menu();
    menu->clear();
    for (const EditorPaneRules::MenuEntry& entry : EditorPaneRules::menu(inputs())) {
        if (entry.kind == EditorPaneRules::MenuEntry::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        // replace() changes the string in place, so it works on a copy of the const entry. Qt
        // reads a single "&" as a shortcut mark: "R&D" is passed as "R&&D" and shows as "R&D".
        QString label = entry.label;
        QAction* action = menu->addAction(label.replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Captured by value below, since the entry is gone by the time the action fires. An entry
        // that is not a lock carries nullopt, which clears the window's lock.
        const std::optional<QString> lock =
            entry.kind == EditorPaneRules::MenuEntry::Kind::lock ? std::optional<QString>(entry.folder) : std::nullopt;
        connect(action, &QAction::triggered, this, [this, lock] { m_window->setEditorLock(lock); });
    }
}

// The header is rewritten at each call, while the content is replaced only when the folder differs
// from the shown one. Edits in an open workspace therefore outlast changes that merely touch the
// header.
void EditorPane::refresh()
{
    const EditorPaneRules::Inputs in = inputs();
    const std::optional<QString> folder = EditorPaneRules::folder(in);
    const bool locked = EditorPaneRules::locked(in);

    QString label = EditorPaneRules::menuLabel(in);
    m_project->setText(label.replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_project->setIcon(Symbols::icon(EditorPaneRules::menuSymbol(in)));
    m_project->setAccessibleName(tr_("Proyecto: %1").arg(EditorPaneRules::menuLabel(in)));
    m_caption->setText(EditorPaneRules::caption(in));
    m_lock->setIcon(Symbols::icon(EditorPaneRules::lockSymbol(in)));
    m_lock->setActive(locked);
    // With no folder there is nothing to lock on to.
    m_lock->setEnabled(folder.has_value());
    m_lock->setToolTip(EditorPaneRules::lockHelp(in));
    m_lock->setAccessibleName(EditorPaneRules::lockHelp(in));

    // m_folder starts unset, so without m_built a first run that finds no folder would look
    // unchanged and the empty state would not be made.
    if (m_built && folder == m_folder) {
        if (m_empty)
            m_empty->setDescription(EditorPaneRules::emptyReason(in));
        return;
    }
    m_built = true;
    m_folder = folder;
    // Another folder starts a fresh workspace: nothing of the previous one
    // is kept.
    if (m_workspace)
        m_workspace->deleteLater();
    // Deletion waits for the event loop because refresh() may be running below a signal of the
    // very view being replaced, such as the empty state's button. The QPointer members turn null
    // by themselves once the widget is gone.
    if (m_empty)
        m_empty->deleteLater();
    if (folder) {
        const std::optional<QString> start =
            EditorPaneRules::startFile(*folder, qEnvironmentVariable("QUORVANTEL_SHOT_FILE"));
        // The hooks go in as a copy, so m_hooks stays whole for the workspace of the next folder.
        m_workspace = new CodeWorkspaceView(*folder, false, start, m_hooks, m_content);
        m_content->layout()->addWidget(m_workspace);
    } else {
        m_empty = new EmptyStateView(QStringLiteral("folder"), tr_("Sin proyecto"), EditorPaneRules::emptyReason(in),
                                     m_content);
        m_empty->setAction(tr_("Cerrar el editor"));
        connect(m_empty, &EmptyStateView::actionTriggered, this, [this] { m_window->setEditorOpen(false); });
        m_content->layout()->addWidget(m_empty);
    }
}
