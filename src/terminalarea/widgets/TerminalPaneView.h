// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "terminalarea/PaneHeaders.h"
#include "terminalarea/widgets/ModelMenu.h"
#include "terminals/TerminalSession.h"

class QLabel;
class QPushButton;
class QToolButton;
class Store;
class TerminalHost;
class TerminalWorkspace;

// What the grid hands a pane: whether the grid is split and this pane has
// the focus, the other places it can be sent to, and the callbacks of the
// header's menu and drag (points in the grid's coordinates).
struct PaneBinding
{
    int index = 0;
    bool split = false;
    bool focused = false;
    QList<PaneHeaders::Place> places;
    std::function<void()> focus;
    std::function<void(int place)> move;
    std::function<void(QPointF)> drag;
    std::function<void(QPointF)> drop;
    std::function<void()> cancel;
    QWidget* space = nullptr; // the grid, whose coordinates drags report
};

// The header bar of a pane in a split grid: the state dot, the label, the
// slot of the model chip and the move menu, on the accent colour when the
// pane is focused. Pressing it starts a drag of the pane (the mouse is
// grabbed); Escape or a lost grab cancels it.
class PaneHeaderBar final : public QWidget
{
    Q_OBJECT
public:
    PaneHeaderBar(Store& store, TerminalWorkspace& workspace, TerminalSession* term, QWidget* parent = nullptr);
    void bind(const PaneBinding& binding);
    const std::optional<PaneHeaders::Header>& header() const { return m_header; }
    QToolButton* moveButton() const { return m_menu; }
    // The slot the compact model chip goes in.
    QWidget* chipSlot() const { return m_chip; }
    // The compact model menu of the listed session, or null.
    ModelMenu* modelMenu() const { return m_modelMenu; }
    bool pressing() const { return m_drag.pressing; }
    // The press is abandoned without a drop (the grid's places changed).
    void abandon();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    QPointF inSpace(const QPointF& global) const;

    Store& m_store;
    TerminalWorkspace& m_workspace;
    QPointer<TerminalSession> m_term;
    PaneBinding m_binding;
    std::optional<PaneHeaders::Header> m_header;
    PaneHeaders::HeaderDrag m_drag;
    QWidget* m_chip = nullptr;
    QLabel* m_chipIcon = nullptr;
    QLabel* m_chipLabel = nullptr;
    QPointer<ModelMenu> m_modelMenu;
    QToolButton* m_menu = nullptr;
};

// A pane of the grid that shows a terminal: the header bar when the grid is
// split, the terminal (moved in, never recreated) with a 4-pixel margin on
// its left on the terminal background, and once the process has ended a
// bar offering to open it again or to remove it. Kept by terminal, so it
// follows its terminal from place to place.
class TerminalPaneView final : public QWidget
{
    Q_OBJECT
public:
    TerminalPaneView(Store& store, TerminalWorkspace& workspace, TerminalSession* term, QWidget* parent = nullptr);
    TerminalSession* terminal() const { return m_term; }
    void bind(const PaneBinding& binding);
    const PaneBinding& binding() const { return m_binding; }
    PaneHeaderBar* headerBar() const { return m_header; }
    TerminalHost* host() const { return m_host; }
    QWidget* endedBar() const { return m_ended; }
    QPushButton* reopenButton() const { return m_reopen; }
    QPushButton* removeButton() const { return m_remove; }

private:
    void refreshEnded();

    Store& m_store;
    QPointer<TerminalSession> m_term;
    PaneBinding m_binding;
    PaneHeaderBar* m_header = nullptr;
    TerminalHost* m_host = nullptr;
    QWidget* m_ended = nullptr;
    QPushButton* m_reopen = nullptr;
    QPushButton* m_remove = nullptr;
};
