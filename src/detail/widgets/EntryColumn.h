// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include "catalogue/SessionInfo.h"

class EntryRow;

// The transcript's entries in one scrolling column, from the top. Only the
// entries in sight are widgets: rows come from a small pool, are filled with
// an entry as it scrolls into view and go back to the pool when it leaves.
// Every entry starts with a height estimated from its text; the estimate is
// replaced by the real height the first time its row is built, and the
// column keeps the first entry in sight where it was while the heights
// below it change.
class EntryColumn : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Spare rows kept for reuse; rows beyond these are deleted.
    static constexpr int poolSize = 16;

    explicit EntryColumn(Source source, QWidget* parent = nullptr);
    ~EntryColumn() override;

    // The entries to draw, in order; shown from the top.
    void setEntries(const QList<Entry>& entries);
    const QList<Entry>& entries() const { return m_entries; }

    // The rows in sight, in entry order.
    QList<QWidget*> rows() const;
    // The entry a row in sight shows, or -1.
    qsizetype entryOf(const QWidget* row) const;
    // Rows made since the start (in sight or spare): the pool's reach.
    int rowsMade() const { return m_made; }
    // The column's whole height as it stands (estimates included).
    qint64 contentHeight() const;
    // Whether the entry's height is its row's real one.
    bool measured(qsizetype index) const;
    // Scrolls so that the entry's top is at the top of the view.
    void scrollToEntry(qsizetype index);
    // Marks a widget just shown, and all it holds, for the paint of the
    // frame it was shown for, dropping the paints its showing posted.
    static void shown(QWidget* widget);
    // Loads the fonts the rows write in and draws their common characters
    // once, off screen, one style a turn, so that the first entries shown
    // in the process do not pay for them. Once per process; it stops once
    // entries are shown.
    void prepareFonts();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remeasure();
    void goToEnd();
    // From characters per line and the line spacing.
    int estimate(const Entry& entry, int perLine, int lineSpacing) const;
    void reestimate();
    void updateTops(qsizetype from);
    qsizetype entryAt(qint64 y) const;
    void relayout();
    EntryRow* takeRow();
    void giveBack(EntryRow* row);
    int rowWidth() const;
    void setRange();
    bool fitBar();
    // Fills a row with an entry at the row width, styled as it will show.
    void fill(EntryRow* row, const Entry& entry, int width);

    Source m_source;
    QList<Entry> m_entries;
    std::vector<int> m_heights;
    std::vector<char> m_measured;
    std::vector<qint64> m_tops; // the top of each entry, then the end
    qsizetype m_dirtyFrom = 0;
    QHash<qsizetype, EntryRow*> m_inSight;
    QList<EntryRow*> m_spare;
    int m_made = 0;
    EntryRow* m_sample = nullptr; // draws the styles prepareFonts prepares
    int m_measuredWidth = -1;
    bool m_layingOut = false;
    bool m_refitting = false;
    bool m_remeasureQueued = false;
    // Where the first entry in sight is, kept across corrections.
    qsizetype m_anchor = 0;
    qint64 m_anchorOffset = 0;
};
