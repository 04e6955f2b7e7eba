// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QUuid>

#include "terminals/PaneLayout.h"

class TerminalSession;

// The terminals of one window: the tabs in tab order (order of opening; a
// replacement keeps its position) and the pane layout that says which of
// them are visible and which pane has the focus. Every placement of a
// terminal goes through these operations. Terminals are identified by their
// uid, here and in the layout.
//
// The workspace does not own the terminal objects: whoever opened them
// (the store) stops and deletes them after taking them out with remove() or
// replace(). A terminal destroyed while it is still a tab is taken out as
// by remove(), so the workspace never holds a dangling pointer.
//
// add() and addInSplit() never refuse: callers keep the limit of four tabs
// (they check the count before opening a terminal).
//
// Every operation sets both fields first and then announces them, tabs
// before layout, each only when it changed; a handler therefore always sees
// a layout that matches the tabs.
//
// GUI thread only.
class TerminalWorkspace final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminalWorkspace)

public:
    explicit TerminalWorkspace(QObject* parent = nullptr);
    ~TerminalWorkspace() override;

    const QList<TerminalSession*>& tabs() const { return m_tabs; }
    const PaneLayout& layout() const { return m_layout; }
    // The uids of the tabs, in tab order (the `open` list of the layout).
    QList<QUuid> uids() const;

    // The tab shown in the focused pane, or null.
    TerminalSession* focused() const;
    // The first tab with this uid; null for none or no match.
    TerminalSession* tab(const std::optional<QUuid>& uid) const;

    // Appends a terminal and places it as a newly opened one.
    void add(TerminalSession* terminal);
    // Appends a terminal and places it beside the current one.
    void addInSplit(TerminalSession* terminal);
    // Puts `now` where `old` was: in its tab position and its pane (or, when
    // no pane showed old, into an empty or the focused pane). Without a tab
    // for old, `now` is added as by add().
    void replace(TerminalSession* old, TerminalSession* now);
    // Takes every tab of this terminal out, then its pane.
    void remove(TerminalSession* terminal);
    // A click on a tab: a visible terminal gets the focus, a hidden one
    // takes the focused pane. A terminal that is no tab is added.
    void show(TerminalSession* terminal);

    // Applies a layout operation (setCount, swap, removeView, show...) to
    // the window's layout and announces it when it changed. The caller
    // shows only uids of open tabs.
    void changeLayout(const std::function<void(PaneLayout&)>& change);

signals:
    void tabsChanged();
    void layoutChanged();

private:
    // A tab as it came in: the object is kept as a QObject too, so a
    // terminal can be recognised while it is being destroyed.
    struct Entry
    {
        TerminalSession* terminal = nullptr;
        QObject* object = nullptr;
        QUuid uid;
    };

    Entry entryFor(TerminalSession* terminal);
    void append(TerminalSession* terminal);
    // Appends a terminal, then places it with one of the layout's rules.
    void appendAndPlace(TerminalSession* terminal, void (PaneLayout::*place)(const QUuid&));
    void release(const QList<Entry>& gone);
    void forget(QObject* object);
    void announce(const QList<TerminalSession*>& tabsBefore, const PaneLayout& layoutBefore);

    QList<Entry> m_entries;
    QList<TerminalSession*> m_tabs; // m_entries' terminals, for tabs()
    PaneLayout m_layout;
};
