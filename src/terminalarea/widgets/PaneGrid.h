// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "terminals/PaneLayout.h"

class MoveBadge;
class QAbstractButton;
#include "terminalarea/widgets/PopoverPanel.h"
class QPushButton;
class Store;
class TerminalPaneView;
class TerminalWorkspace;

// A pane of the grid with nothing in it: what can be opened there, an
// accent border while it has the focus; a click on it focuses it.
class EmptyPaneView final : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyPaneView(QWidget* parent = nullptr);
    void setFocused(bool focused);
    bool isFocusedPane() const { return m_focused; }
    QPushButton* newSession = nullptr;
    QPushButton* openSession = nullptr;
    QPushButton* newTerminal = nullptr;
    QAbstractButton* otherFolder = nullptr;
    QAbstractButton* closeView = nullptr;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_focused = false;
};

// The grid of one to four panes of a window's workspace, 2 pixels apart on
// the 22 % primary background, laid out exactly as PaneLayout hit-tests
// them. It keeps one pane view per terminal across re-layouts, moves panes
// by header drags and menus (the drop highlight, the dimming of the dragged
// pane and the badge at the pointer), and offers the empty panes' choices.
// Every change of the places ends a drag in progress.
class PaneGrid final : public QWidget
{
    Q_OBJECT
public:
    PaneGrid(Store& store, TerminalWorkspace& workspace, QWidget* parent = nullptr);
    // The folder of a new terminal of an empty pane, and the folder panel.
    std::function<QString()> folder;
    std::function<void()> chooseFolder;

    // The rectangle of pane `index` for `count` panes in an area of `size`.
    static QRect cellRect(int index, int count, const QSize& size);
    // The widget of pane `index`: a terminal's pane view or an empty pane.
    QWidget* cell(int index) const;
    TerminalPaneView* paneOf(const QUuid& uid) const { return m_panes.value(uid); }
    EmptyPaneView* emptyPane(int index) const;

    // The drag state (none while idle).
    std::optional<int> dragFrom() const { return m_dragFrom; }
    std::optional<int> dragOver() const { return m_dragOver; }
    std::optional<QPointF> dragPoint() const { return m_dragPoint; }
    MoveBadge* badge() const { return m_badge; }
    QWidget* highlight() const { return m_highlight; }
    // The opacity the cell of pane `index` is drawn at.
    double cellOpacity(int index) const;
    // The empty pane whose session picker is open, and that picker.
    std::optional<int> pickerPane() const { return m_pickerPane; }
    PopoverPanel* picker() const { return m_picker; }

    // The grid's callbacks for pane `index`, as the headers use them.
    void drag(int index, QPointF point);
    void drop(int index, QPointF point);
    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tabsChanged();
    void layoutChanged();
    void relayout();
    void showDragState();
    void focusPane(int index);
    void openPicker(int index);
    EmptyPaneView* makeEmptyPane(int index);

    Store& m_store;
    TerminalWorkspace& m_workspace;
    QHash<QUuid, TerminalPaneView*> m_panes;
    QList<EmptyPaneView*> m_empties; // by pane index, made on first use
    QList<QWidget*> m_cells;         // by pane index, as laid out
    QList<std::optional<QUuid>> m_slots;
    std::optional<int> m_dragFrom;
    std::optional<int> m_dragOver;
    std::optional<QPointF> m_dragPoint;
    std::optional<int> m_pickerPane;
    QPointer<PopoverPanel> m_picker;
    QWidget* m_highlight = nullptr;
    QWidget* m_dim = nullptr;
    MoveBadge* m_badge = nullptr;
};
