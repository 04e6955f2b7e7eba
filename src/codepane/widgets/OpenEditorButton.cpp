// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/OpenEditorButton.h"

#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "codepane/EditorPaneRules.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/widgets/Symbols.h"
#include "window/WindowModel.h"

// The window must not be null: it is used right here for the connections and the first refresh. A
// click only flips editorOpen in the window; the blue state and tooltip are set in refresh(),
// which runs on the window's change signal.
OpenEditorButton::OpenEditorButton(const QString& cwd, WindowModel* window, QWidget* parent)
    : StyledButton(ButtonStyle::BlueIconButtonStyle, parent), m_cwd(cwd), m_window(window)
{
    setObjectName(QStringLiteral("openEditorButton"));
    setIcon(Symbols::icon(QStringLiteral("chevron.left.forwardslash.chevron.right")));
    setIconSize(QSize(15, 15));
    setAccessibleName(tr_("Editor"));
    connect(this, &QAbstractButton::clicked, this, [this] { m_window->setEditorOpen(!m_window->editorOpen()); });
    connect(m_window, &WindowModel::changed, this, &OpenEditorButton::refresh);
    // Layout and tab changes can move the focus to another terminal, whose folder counts in
    // available().
    connect(m_window->workspace(), &TerminalWorkspace::layoutChanged, this, &OpenEditorButton::refresh);
    connect(m_window->workspace(), &TerminalWorkspace::tabsChanged, this, &OpenEditorButton::refresh);
    refresh();
}

// Asks EditorPaneRules with the placing view's folder, the home folder and the focused terminal's
// folder, which stays empty when no terminal has the focus. Nothing is cached, so each call works
// from the present state.
bool OpenEditorButton::available() const
{
    std::optional<QString> focused;
    if (const TerminalSession* terminal = m_window->workspace()->focused())
        focused = terminal->folder();
    return EditorPaneRules::buttonAvailable(m_cwd, focused, Paths::home());
}

// Sets colour, enabled state and tooltip from one reading of the two flags, so they agree. With
// the pane open and no folder available the button stays enabled; with it closed and none
// available it is disabled.
void OpenEditorButton::refresh()
{
    const bool open = m_window->editorOpen();
    const bool can = available();
    setActive(open);
    // An open editor can always be closed.
    setEnabled(open || can);
    setToolTip(EditorPaneRules::buttonHelp(open, can));
}

void OpenEditorButton::enterEvent(QEnterEvent* event)
{
    // The folders may have come or gone since the last change of the
    // window: looked at again when the pointer arrives.
    refresh();
    StyledButton::enterEvent(event);
}
