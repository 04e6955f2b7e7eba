// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QWidget>

#include "sidebar/Sidebar.h"
#include "sidebar/SidebarIndex.h"
#include "store/SessionChanges.h"

class FilterRowsView;
class LiveListView;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ScrollBox;
class Store;

// The left column of a window: the sections of Sidebar::layout, the live
// list of "Nuevas" with its own search field and the footer. It holds the
// window's sidebar state (filter, selection, search texts, editor) and the
// window's SidebarIndex. The store's change sets go into the index at once
// and reach the list as row signals; the sections are laid out again at
// most once per event-loop turn, however many changes the store announced.
// A change of the filter, the query, the launches or the smart runs lays
// everything out afresh (still once per turn).
class SidebarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarView)

public:
    explicit SidebarView(Store& store, QWidget* parent = nullptr);
    ~SidebarView() override;

    const SidebarState& state() const { return m_state; }
    void setSearch(const QString& search);
    void setSelection(const std::optional<QString>& selection);
    void setFilter(const std::optional<Filter>& filter);
    void setShowSessions(bool show);

    // Redraws everything now (normally queued after the store's changes).
    void sync();
    // How many times the sections were laid out since the view was made.
    int layouts() const { return m_layouts; }
    LiveListView* liveList() const { return m_live; }
    ScrollBox* liveBox() const { return m_liveBox; }
    ScrollBox* projectsBox() const { return m_projectsBox; }
    FilterRowsView* section(Sidebar::Section::Kind kind) const { return m_sections.value(int(kind)); }
    QWidget* sectionHeader(Sidebar::Section::Kind kind) const { return m_headers.value(int(kind)); }
    QLineEdit* localSearchField() const { return m_localSearch; }
    QWidget* emptyView() const { return m_empty; }
    // How to bring ChatGPT conversations in, shown in the empty
    // ChatGPT · Codex list.
    QWidget* chatGPTHelp() const { return m_help; }
    QLabel* footerLabel() const { return m_footerBackedUp; }
    QLabel* lastBackupLabel() const { return m_footerLast; }
    // The header menu of "Nuevas" as built now (the caller owns it).
    QMenu* buildHeaderMenu();

Q_SIGNALS:
    void selectionChanged();

private:
    void scheduleSync();
    void followSmartRuns();
    void scheduleUpdate();
    void sessionsChanged(const SessionChanges& changes);
    void update(bool full);
    void showSections(const Sidebar::Layout& layout);
    void showEmpty(const Sidebar::LiveSection& live);
    void stateEdited();
    QWidget* makeHeader(Sidebar::Section::Kind kind, const QString& title);

    Store& m_store;
    SidebarState m_state;
    std::optional<QString> m_lastSelection;
    bool m_syncQueued = false;
    bool m_updateQueued = false;
    int m_layouts = 0;
    SidebarIndex m_index;
    QList<SidebarIndex::Edit> m_edits; // waiting for the queued update
    // The list's session rows are the index's, up to the waiting edits:
    // set from it and followed through every change set since.
    bool m_rowsCurrent = false;
    QWidget* m_help = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QHash<int, FilterRowsView*> m_sections;
    QHash<int, QWidget*> m_headers;
    QToolButton* m_liveToggle = nullptr;
    QWidget* m_searchRow = nullptr;
    QLineEdit* m_localSearch = nullptr;
    QToolButton* m_clearSearch = nullptr;
    LiveListView* m_live = nullptr;
    ScrollBox* m_liveBox = nullptr;
    ScrollBox* m_projectsBox = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyText = nullptr;
    QLabel* m_footerBackedUp = nullptr;
    QLabel* m_footerLast = nullptr;
};
