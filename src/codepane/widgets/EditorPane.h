// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "codepane/EditorPaneRules.h"
#include "codepane/widgets/CodeWorkspaceView.h"
#include "codepane/widgets/EmptyStateView.h"

class QLabel;
class QToolButton;
class StyledButton;
class Store;
class WindowModel;

// The code pane beside a window's terminals: a header with the project
// menu (follow the active terminal, or lock one of the offered projects),
// its caption, the lock and close buttons; below it the code workspace of
// the folder EditorPaneRules picks, built afresh for another folder, or
// the empty state saying why there is none. The lock and the pane's
// visibility live in the window's model.
class EditorPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorPane)

public:
    EditorPane(WindowModel* window, Store* store, CodeWorkspaceView::Hooks hooks = {}, QWidget* parent = nullptr);

    // The folder of the sidebar's selection, from the main window.
    void setSelectionCwd(const std::optional<QString>& cwd);
    // Whether the window shows a terminal; unset, a focused terminal counts.
    void setTerminalActive(std::optional<bool> active);

    EditorPaneRules::Inputs inputs() const;
    const std::optional<QString>& shownFolder() const { return m_folder; }
    CodeWorkspaceView* workspace() const { return m_workspace; }
    EmptyStateView* emptyState() const { return m_empty; }
    QToolButton* projectMenuButton() const { return m_project; }
    QLabel* caption() const { return m_caption; }
    StyledButton* lockButton() const { return m_lock; }
    StyledButton* closeButton() const { return m_close; }
    // Fills the project menu as it would open now.
    void fillProjectMenu();

    // Re-evaluates the folder and the header.
    void refresh();

private:
    WindowModel* m_window;
    CodeWorkspaceView::Hooks m_hooks;
    std::optional<QString> m_selectionCwd;
    std::optional<bool> m_terminalActive;
    std::optional<QString> m_folder;
    bool m_built = false;
    QToolButton* m_project = nullptr;
    QLabel* m_caption = nullptr;
    StyledButton* m_lock = nullptr;
    StyledButton* m_close = nullptr;
    QWidget* m_content = nullptr;
    QPointer<CodeWorkspaceView> m_workspace;
    QPointer<EmptyStateView> m_empty;
};
