// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

class PaneGrid;
#include "terminalarea/widgets/PopoverPanel.h"
class QHBoxLayout;
class QMenu;
class QPushButton;
class QStackedWidget;
class Store;
class TerminalSession;
class TerminalTabItem;
class TerminalWorkspace;

// The new-tab button: "plus" in a 30 × 30 circle. A click runs its primary
// action; pressing and holding (or the context-menu key, or a right click)
// opens its menu.
class NewTabButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit NewTabButton(QWidget* parent = nullptr);
    QMenu* entries() const { return m_menu; }
    void openMenu();
    QSize sizeHint() const override { return {30, 30}; }

signals:
    void menuOpened();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    QTimer m_hold;
    bool m_held = false;
};

// The capsule strip behind the tabs: the primary colour at 6 %, spanning
// the bar even without tabs.
class TabStrip final : public QWidget
{
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    QHBoxLayout* row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row = nullptr;
};

// The terminal area of a window: a tab bar with one tab per terminal of the
// window's workspace and the new-tab button, and below it the empty state
// or the grid of panes. `current` is the terminal the owner wants in front,
// `folder` the folder for new terminals when no terminal has the focus,
// `resume` the owner's "Reanudar aquí" (offered only when given).
class TerminalWorkspaceView final : public QWidget
{
    Q_OBJECT
public:
    TerminalWorkspaceView(Store& store, TerminalWorkspace& workspace, QWidget* parent = nullptr);

    void setCurrent(TerminalSession* current);
    TerminalSession* current() const { return m_current; }
    void setFolder(const QString& folder) { m_folder = folder; }
    QString folder() const { return m_folder; }
    void setResume(std::function<void()> resume);

    // The folder panel of "Terminal en otra carpeta…": a shell there.
    void chooseFolder();
    // Where a new terminal of the bar starts: the focused terminal's folder,
    // else `folder`.
    QString newTerminalFolder() const;

    QList<TerminalTabItem*> tabItems() const;
    TerminalTabItem* tabItem(const QUuid& uid) const { return m_tabs.value(uid); }
    NewTabButton* newTabButton() const { return m_plus; }
    PaneGrid* grid() const { return m_grid; }
    QWidget* emptyState() const { return m_empty; }
    QPushButton* resumeButton() const { return m_resumeButton; }
    QPushButton* emptyNewTerminal() const { return m_emptyNew; }
    TabStrip* tabStrip() const { return m_strip; }
    // The session picker of the new-tab button, while open.
    PopoverPanel* plusPicker() const { return m_plusPicker; }
    void openPlusPicker();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildTabs();
    void refreshTabStates();
    void refreshBody();
    void bringForward(TerminalSession* terminal);

    Store& m_store;
    TerminalWorkspace& m_workspace;
    QPointer<TerminalSession> m_current;
    QUuid m_currentUid;
    QString m_folder;
    std::function<void()> m_resume;

    TabStrip* m_strip = nullptr;
    QHash<QUuid, TerminalTabItem*> m_tabs;
    QWidget* m_tabFiller = nullptr;
    NewTabButton* m_plus = nullptr;
    QPointer<PopoverPanel> m_plusPicker;
    QStackedWidget* m_body = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_resumeButton = nullptr;
    QPushButton* m_emptyNew = nullptr;
    PaneGrid* m_grid = nullptr;
};
