// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QUuid>

// The panes of one window: how many are visible (one to four), which
// terminal each shows (by uid, or none for an empty pane) and which one has
// the keyboard focus. A plain value with no knowledge of terminals;
// TerminalWorkspace binds it to the terminal objects.
//
// Pane order and geometry, used by everything that draws or hit-tests panes:
//   1 pane:  the whole area
//   2 panes: left half, right half
//   3 panes: top left quarter, top right quarter, bottom half (full width)
//   4 panes: top left, top right, bottom left, bottom right
//
// What every operation keeps when its inputs respect it:
//   1 <= count <= 4, paneSlots.size() == count, 0 <= focus < count,
//   and no uid is shown in two panes.
// (That every shown uid is an open tab is kept together with the workspace.)
//
// The list of panes is called paneSlots because `slots` is one of Qt's
// reserved words.
struct PaneLayout
{
    int count = 1;
    QList<std::optional<QUuid>> paneSlots{std::nullopt};
    int focus = 0;

    bool operator==(const PaneLayout&) const = default;

    // The uid in the focused pane; none when that pane is empty.
    std::optional<QUuid> focused() const;
    // The first pane that shows `id`.
    std::optional<int> slotOf(const QUuid& id) const;

    // Puts `id` into the focused pane, or only focuses it where it is
    // already shown. With preferEmpty an empty pane is taken before a full
    // focused one. Without it this is a click on a tab.
    void show(const QUuid& id, bool preferEmpty);
    // Places a newly opened terminal: two or three full panes gain a pane,
    // otherwise as show(id, true).
    void showNew(const QUuid& id);
    // Places a terminal beside the current one: one pane becomes two, an
    // empty pane is filled, fewer than four panes gain one, and with four
    // full panes the pane after the focused one is taken.
    void showInSplit(const QUuid& id);
    // Changes the number of panes (clamped to 1...4). The focused terminal
    // always stays and keeps its relative place; the other shown terminals
    // fill the rest in pane order; new panes are filled with the hidden
    // `open` tabs in tab order; non-empty panes close up to the front.
    void setCount(int n, const QList<QUuid>& open);
    // Takes a closed terminal out: its pane disappears, or with a single
    // pane the first other `open` uid takes its place (else it is empty).
    void remove(const QUuid& id, const QList<QUuid>& open);
    // Closes pane `at`; never below one pane, and no hidden terminal moves
    // into the freed space.
    void removeView(int at);
    // Moves pane a's content onto pane b (the two exchange); the focus
    // follows the moved terminal.
    void swap(int a, int b);
    // Puts `now` into the pane that shows `old` and focuses it.
    void replace(const QUuid& old, const QUuid& now);

    // The pane under `point` in an area of `size` split into `count` panes;
    // a point on the right or bottom border is outside.
    static std::optional<int> slotAt(QPointF point, QSizeF size, int count);
    // The panes' position names, indexed by pane; empty for one pane.
    static QStringList placeNames(int count);
};
