// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QAbstractListModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include "sidebar/Sidebar.h"
#include "sidebar/SidebarIndex.h"

class Store;

// The live rows of "Nuevas": pending launches, smart runs and sessions, as
// the sidebar lays them out. Rows are records; the delegate paints them,
// so only the rows in view cost anything.
class LiveListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveListModel)

public:
    enum Role { IdRole = Qt::UserRole + 1, KindRole };

    explicit LiveListModel(QObject* parent = nullptr);
    ~LiveListModel() override;

    // Replaces the rows with row signals: rows that went are removed, rows
    // that came are inserted, rows that moved are moved and rows whose
    // content differs repaint (one full-range dataChanged when that is more
    // than half of them). A change too large for row signals resets. The
    // launch and smart-run rows `head` come first, then a row per session
    // of `sessions`, which the model shares rather than copies; `selection`
    // is the highlighted id. With `sessionsCurrent` the caller promises
    // that a session row keeping its id shows an equal record (its rows
    // were kept up to date through replay), so records are not compared.
    void setRows(const QList<Sidebar::LiveRow>& head, const QList<SessionRef>& sessions,
                 const std::optional<QString>& selection, bool sessionsCurrent = false);
    // The same from laid-out rows (the first row marked selected is the
    // selection).
    void setRows(const QList<Sidebar::LiveRow>& rows);
    // Plays a window index's edits of its session list onto the session
    // rows, which start after the launches and smart runs.
    void replay(const QList<SidebarIndex::Edit>& edits, const std::optional<QString>& selection);
    // The first session row (the number of launch and smart-run rows).
    int firstSessionRow() const;
    // A row as laid out (its id and whether it is highlighted filled in),
    // and every row made that way.
    Sidebar::LiveRow row(int row) const;
    QList<Sidebar::LiveRow> rows() const;
    const QString& idAt(int row) const;
    // The session of a session row; null for other rows.
    SessionRef sessionAt(int row) const;
    bool isSelected(int row) const;
    int rowOf(const QString& id) const;
    // Marks the row of `id` selected and no other, repainting only those.
    void setSelected(const std::optional<QString>& id);

    // The store the rows' names and facts are read from: screen readers
    // get what a row shows, its name, then its tool, folder and date.
    void setStore(const Store* store) { m_store = store; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void reset(const QList<Sidebar::LiveRow>& head, const QList<SessionRef>& sessions);
    void contentChanged(const QList<int>& rows);
    // Row signals that turn `now` (rows from `offset` on) into `next`;
    // false when a reset is the answer.
    template <typename T>
    bool follow(QList<T>& now, const QList<T>& next, int offset);
    int selectedRow() const;

    QList<Sidebar::LiveRow> m_head;
    QList<SessionRef> m_sessions;
    std::optional<QString> m_selected;
    mutable int m_selectedRow = -1; // where the selection was last found
    const Store* m_store = nullptr;
};

class LiveRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveRowDelegate)

public:
    LiveRowDelegate(Store& store, const LiveListModel& model, QObject* parent = nullptr);
    ~LiveRowDelegate() override;

    // The row the pointer is over, for the pencil.
    void setHovered(int row) { m_hovered = row; }
    int hovered() const { return m_hovered; }
    // The session whose name the editor covers: its name is not painted.
    void setEditing(const std::optional<QString>& id) { m_editing = id; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the name and the pencil of a session row lie.
    QRect nameRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QRect pencilRect(const QRect& rowRect) const;

private:
    Store& m_store;
    const LiveListModel& m_model;
    int m_hovered = -1;
    std::optional<QString> m_editing;
};

// The list view of the live rows with the row behaviour: a click selects
// and focuses, the arrow keys move, right-click, Ctrl+click, the Menu key
// and Shift+F10 open the row menu built at that moment, the pencil and
// "Cambiar nombre…" open the name editor.
class LiveListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveListView)

public:
    LiveListView(Store& store, SidebarState& state, QWidget* parent = nullptr);
    ~LiveListView() override;

    LiveListModel* liveModel() const { return m_model; }
    LiveRowDelegate* rowDelegate() const { return m_delegate; }

    // Takes the rows of a fresh layout; keeps an open name editor on its
    // own session (by id) and commits it first when that row went away.
    void setRows(const QList<Sidebar::LiveRow>& rows);
    // The same from a window's index: the launch and smart-run rows, then
    // its sessions (see LiveListModel::setRows).
    void setRows(const QList<Sidebar::LiveRow>& head, const QList<SessionRef>& sessions, bool sessionsCurrent);
    // Plays the edits of the window's index onto the rows, with the same
    // care for an open name editor.
    void replay(const QList<SidebarIndex::Edit>& edits);

    // The name editor of a session row.
    void startRename(const QString& sessionId);
    QLineEdit* nameEditor() const { return m_editor; }
    std::optional<QString> renamingId() const { return m_editorId; }

    // The row menu of the row at `row`, as a platform menu (null for rows
    // without one). The caller owns it.
    QMenu* buildMenu(int row);
    // The tool tip of a row: its marks' tips and its source, as plain text.
    QString toolTipFor(int row) const;

    // Opens the row's menu at `global` (tests replace how it is shown).
    std::function<void(QMenu* menu, const QPoint& global)> showMenu;

Q_SIGNALS:
    // The sidebar state changed through the list (selection, rename).
    void stateEdited();
    // Only the selection moved (a click, the arrow keys): nothing else to
    // lay out.
    void selectionMoved();

protected:
    // Keys and the pointer never select through the view: the sidebar's
    // own moves and clicks do (a reader's select action still reaches it).
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex&, const QEvent*) const override
    {
        return QItemSelectionModel::NoUpdate;
    }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    // The item selection screen readers see and set: the row of the
    // sidebar's selection; a reader's select action is a click on the row.
    void mirrorSelection();
    void selectionPicked();
    void openMenu(int row, const QPoint& global);
    void setHoveredRow(int row);
    void keepEditor();
    void placeEditor();
    void finishRename(bool commit);

    Store& m_store;
    SidebarState& m_state;
    LiveListModel* m_model;
    LiveRowDelegate* m_delegate;
    QPointer<QLineEdit> m_editor;
    std::optional<QString> m_editorId;
    SessionRef m_editorSession;
};
