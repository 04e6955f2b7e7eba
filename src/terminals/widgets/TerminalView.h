// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalPainter.h"

class QMimeData;
class QScrollBar;

// The terminal view of every embedded terminal: shows the cells of its
// session's screen (TerminalPainter paints them), takes keys, mouse, paste
// and drops, and resizes the pseudo-terminal with the widget. One view per
// session, created on first
// use and kept for the session's life; hosts move it between panes while
// the process goes on.
//
// Repaints are coalesced: 10 ms after the last output, at most 40 ms after
// the first, so a flood of output never freezes the window.
//
// Files dropped on it are typed as shell-quoted paths; a Ctrl+click on a
// path that names an existing local file opens it through fileOpener(), and
// other links through linkOpener().
class TerminalView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminalView)

public:
    // The one view of `session`, made on first use; deleted with the session.
    static TerminalView* of(TerminalSession* session);
    ~TerminalView() override;

    TerminalSession* session() const { return m_session; }
    // The folder the terminal was started in.
    QString folder() const;
    // Called with the URLs of an accepted drop; set to the session's insertion.
    std::function<void(const QList<QUrl>&)> onFiles = [](const QList<QUrl>&) {};

    // The decision and effect of a drop of `mime`: false when no usable
    // file is on it.
    bool receive(const QMimeData* mime);
    // The text typed for dropped files (see DropText).
    static QString text(const QList<QUrl>& urls);
    static std::optional<QString> currentFolder(int pid);

    // What a click on the link text `link` does: a path naming an existing
    // file (relative to the shell's folder, then the start folder) goes to
    // fileOpener() one event-loop turn later; anything else to linkOpener().
    void openLink(const QString& link);
    // The link under a cell of the screen shown: the target of a hyperlink
    // the program printed there, else the word at the cell; or empty.
    QString linkAt(int viewRow, int col) const;

    // Replaceable handlers: an existing local file or folder, and the
    // default opening of any other link (web and mail addresses).
    static void setFileOpener(std::function<void(const QUrl&)> opener);
    static void setLinkOpener(std::function<void(const QString&)> opener);

    // Cell size in pixels and the grid that fits the widget.
    QSizeF cellSize() const { return {m_painter.cellWidth(), m_painter.cellHeight()}; }
    // Lines scrolled back from the bottom (0: the live screen).
    int scrollOffset() const { return m_scroll; }
    void scrollBy(int lines);
    QString selectedText() const;
    void selectAll();
    void copy();
    void paste();
    void pasteText(const QString& text);

    static const QColor& background();
    // Paints that put a picture painted ahead in place (see updateChanged).
    int picturesPlaced() const { return m_picturesPlaced; }

signals:
    // A repaint was made for new output (once per coalesced batch).
    void repainted();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    explicit TerminalView(TerminalSession* session);

    struct Pos
    {
        int64_t line = 0; // absolute line number (see TerminalScreen::scrolledOut)
        int col = 0;
        auto operator<=>(const Pos&) const = default;
    };

    // A picture of the live screen painted on the paint pool.
    struct Ahead;

    void outputArrived();
    void flushRepaint();
    // Asks for a repaint of the rows that look different from what the
    // last paints left on screen (all of them after a scroll). When many
    // rows changed, the live screen is painted ahead on the paint pool and
    // put in place once ready (aheadDone), so the GUI thread never paints a
    // screen of new output itself.
    void updateChanged();
    // Starts painting the live screen ahead (or asks for it again after
    // the one under way); false when it cannot be painted so: a selection,
    // the scroll-back shown, hidden, a pixel ratio that is not whole.
    bool paintAhead();
    void aheadDone(const std::shared_ptr<Ahead>& ahead);
    // Copies `picture` into the window's own image where `p` paints right
    // on it in the picture's format; false otherwise (drawn then).
    bool placeInWindow(QPainter& p, const QImage& picture, const QRegion& region);
    // What a paint of the whole view needs but the area.
    TerminalPainter::Frame paintFrame() const;
    QRect rowRect(int row) const;
    // Where the cells are: the view but the scroll bar.
    QRect cellArea() const;
    void fitGrid();
    void syncScrollBar();
    Pos posAt(const QPointF& point) const;
    QPoint cellOf(const QPointF& point) const; // column and row of the grid
    int64_t absoluteLineOfRow(int viewRow) const;
    bool selected(int64_t line, int col) const;
    bool forwardMouse(const QMouseEvent* e) const;
    void selectWordAt(const Pos& p);

    QPointer<TerminalSession> m_session;
    QScrollBar* m_bar = nullptr;
    TerminalPainter m_painter;
    int m_scroll = 0;
    int m_wheelAngle = 0; // wheel turn not yet a whole notch (touchpads send small steps)
    int64_t m_lastScrolledOut = 0;
    QTimer m_idle;
    QTimer m_cap;
    bool m_selecting = false;
    bool m_hasSelection = false;
    bool m_pressMoved = false;
    Pos m_anchor;
    Pos m_end;
    QPointF m_pressPoint;
    QElapsedTimer m_sinceDoubleClick; // a press soon after a double click selects the line
    int64_t m_doubleClickLine = -1;
    // What the paints left on screen: the live rows, where the screen's
    // lines stood, the scroll offset and the cursor.
    std::vector<TerminalScreen::Line> m_shown;
    int64_t m_shownOut = -1;
    int m_shownScroll = -1;
    bool m_shownReverse = false;
    bool m_shownSelection = false;
    QPoint m_shownCursor{-1, -1};
    bool m_shownCursorOn = false;
    uint64_t m_paintedGeneration = 0; // of the screen the last paint showed
    std::shared_ptr<Ahead> m_ahead;   // being painted
    bool m_aheadAgain = false;        // the screen changed again meanwhile
    std::shared_ptr<Ahead> m_placing; // put in place by the paint under way
    std::shared_ptr<Ahead> m_spare;   // buffers for the next one, kept while output comes
    QTimer m_spareKept;
    // The format of the window's image, which pictures painted ahead take.
    QImage::Format m_windowFormat = QImage::Format_RGB32;
    int m_picturesPlaced = 0;
};
