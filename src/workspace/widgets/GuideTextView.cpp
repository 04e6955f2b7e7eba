// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/GuideTextView.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QGlyphRun>
#include <QScrollBar>
#include <QTextDocument>

#include "ui/widgets/Theme.h"
#include "workspace/widgets/CodeColours.h"

namespace {

// Edits and paints a text that may be larger than the document on screen. m_fileText and m_index
// describe the whole text, while the document holds m_windowLength units from m_windowStart: a
// window of a big text, or the growing first part of one still loading. shift() carries document
// edits into the whole text, the index, the colour runs and the marks, except while m_replacing
// tells that the class itself is writing. paintEvent() draws the characters from those runs.
// Document positions and whole-text offsets differ by the window's start, so they must be
// converted before they are mixed.
constexpr qreal inset = 6;
// From this length an edit writes the text into a buffer kept for it
// rather than a fresh one (see spliceText()).
constexpr qsizetype spareFrom = 64 * 1024;

// Moves ranges (in text order, not overlapping) for an edit at `position`
// that removed `removed` units and added `added`: ranges after it shift,
// ranges it touches lose the edited part; inserted text carries no range.
// Only the ranges the edit touches are rebuilt; the rest move in place.
template <typename Range, typename Start, typename Length>
void shiftRanges(QList<Range>& ranges, qsizetype position, qsizetype removed, qsizetype added, Start start,
                 Length length)
{
    const qsizetype delta = added - removed;
    const qsizetype editEnd = position + removed;
    // The first range that ends after the edit's start.
    const auto first =
        std::partition_point(ranges.begin(), ranges.end(), [&](Range& r) { return start(r) + length(r) <= position; });
    // Ranges that end exactly at the position lie before this index and stay whole. The search
    // needs the ends in ascending order, which ordered ranges without overlap provide.
    const qsizetype from = first - ranges.begin();
    qsizetype to = from;
    QList<Range> kept;
    // For a pure insertion editEnd equals position: a range that starts there is just shifted,
    // while one that contains the position is split around the new text.
    while (to < ranges.size() && start(ranges[to]) < editEnd) {
        Range r = ranges[to];
        const qsizetype s = start(r);
        const qsizetype e = s + length(r);
        // A range from 10 to 20, with 4 units removed at 12 and 1 added, leaves a piece from 10 to
        // 12 and another from 13 to 17.
        if (s < position) {
            Range before = r;
            length(before) = position - s;
            kept.append(before);
        }
        if (e > editEnd) {
            Range after = r;
            start(after) = position + added;
            length(after) = e - editEnd;
            kept.append(after);
        }
        ++to;
    }
    if (delta != 0) {
        // This must come before the removal below, since the index still refers to the old list.
        // The kept pieces already have their final places.
        for (qsizetype i = to; i < ranges.size(); ++i)
            start(ranges[i]) += delta;
    }
    if (to > from || !kept.isEmpty()) {
        ranges.remove(from, to - from);
        for (qsizetype i = 0; i < kept.size(); ++i)
            ranges.insert(from + i, kept[i]);
    }
}

// The document's characters as the file has them.
void toFileText(QString& text)
{
    QChar* data = text.data();
    const qsizetype n = text.size();
    // Each replacement puts one unit in the place of one, so the length and the offsets stay as
    // they are. Qt gives paragraph separators where the file has line feeds.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == QChar::ParagraphSeparator)
            data[i] = QLatin1Char('\n');
        else if (c == 0xE00D)
            data[i] = QLatin1Char('\r');
    }
}

} // namespace

GuideTextView::GuideTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    setFont(Theme::codeFont());
    document()->setDocumentMargin(inset);
    document()->setUndoRedoEnabled(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setCursorWidth(2);
    setTabChangesFocus(false);
    setAccessibleName(tr("Editor de código"));
    setGuideStep(2);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { shift(position, removed, added); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        restartCaretBlink();
        scheduleWindowCheck();
    });
    // The document's own bar covers just the window, so a big text gets this second bar, whose
    // values are lines of the whole text.
    m_wholeBar = new QScrollBar(Qt::Vertical, this);
    m_wholeBar->setAccessibleName(tr("Desplazamiento del texto"));
    m_wholeBar->hide();
    connect(m_wholeBar, &QScrollBar::valueChanged, this, [this](int line) {
        // Without this test a value set by syncWholeBar() would come back as a request to scroll.
        if (!m_syncingBar)
            scrollToLine(line);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleWindowCheck(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleWindowCheck(); });
    // An interval of 0 lets the event loop handle waiting events between two parts of a text.
    m_loadTimer.setInterval(0);
    connect(&m_loadTimer, &QTimer::timeout, this, &GuideTextView::loadMore);
    applyTheme();
}

QString GuideTextView::text() const
{
    return m_fileText;
}

// Replaces the whole text. A text of m_windowFrom units or more is shown through a window. A
// shorter one either replaces the document's content as a single undoable edit, with keepUndo, or
// is set afresh and brought in by parts.
void GuideTextView::replaceText(const QString& text, bool keepUndo)
{
    // The load has to end before m_fileText changes, or loadMore() would append a part of the new
    // text to the old document. It also turns the undo history back on, which the keepUndo branch
    // relies on.
    stopLoading();
    m_fileText = text;
    prepareSpareTexts();
    m_index.rebuild(text);
    // The runs and marks hold offsets of the former text; until setColouring() is called again the
    // text is drawn in the plain colour.
    m_spans.clear();
    m_marks.clear();
    const bool windowed = text.size() >= m_windowFrom;
    if (windowed != m_windowed) {
        m_windowed = windowed;
        setVerticalScrollBarPolicy(windowed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        m_wholeBar->setVisible(windowed);
        placeWholeBar();
    }
    if (windowed) {
        // The history of another window's text is of no use here.
        const qsizetype caret = std::min(wholePosition(textCursor().position()), text.size());
        const auto [start, end] = windowAround(keepUndo ? caret : 0);
        setWindow(start, end);
        return;
    }
    m_windowStart = 0;
    m_windowFirstLine = 0;
    // An undoable replacement goes in at once, since loading by parts runs with the history off.
    m_windowLength = keepUndo ? text.size() : loadEnd(0);
    QString shown = text.left(m_windowLength);
    shown.replace(QLatin1Char('\r'), carriageReturnStandIn());
    // m_fileText already holds the new text; without the flag shift() would treat this change as
    // an edit and splice it in again.
    m_replacing = true;
    if (keepUndo) {
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(shown);
        cursor.endEditBlock();
    } else {
        setPlainText(shown);
    }
    m_replacing = false;
    if (m_windowLength < text.size()) {
        // No history of the parts while they come in.
        document()->setUndoRedoEnabled(false);
        m_loadTimer.start();
    }
}

// Gives the end of the part that starts at from. A part ends just after the first line feed found
// at loadUnits or more from its start, so a line is not divided between two parts: a line feed at
// from + loadUnits + 7 gives from + loadUnits + 8. With no line feed left, the whole remainder is
// one part.
qsizetype GuideTextView::loadEnd(qsizetype from) const
{
    const qsizetype size = m_fileText.size();
    if (size - from <= loadUnits)
        return size;
    const qsizetype line = m_fileText.indexOf(QLatin1Char('\n'), from + loadUnits);
    return line < 0 ? size : line + 1;
}

// Appends the next part and advances m_windowLength to its end. Reaching the end of the text stops
// the timer, which is also what ends the loop in finishLoading().
void GuideTextView::loadMore()
{
    // The document holds the whole text's first m_windowLength units (edits
    // carried into both): the next part follows them.
    const qsizetype from = m_windowLength;
    const qsizetype to = loadEnd(from);
    QString part = m_fileText.mid(from, to - from);
    part.replace(QLatin1Char('\r'), carriageReturnStandIn());
    m_replacing = true;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(part);
    m_replacing = false;
    m_windowLength = to;
    if (to >= m_fileText.size())
        stopLoading();
}

void GuideTextView::stopLoading()
{
    // With no load under way, the history and the modified flag reflect the user's edits and must
    // not be touched.
    if (!m_loadTimer.isActive())
        return;
    m_loadTimer.stop();
    document()->setUndoRedoEnabled(true);
    // Appending the parts marked the document as modified although nobody had edited it.
    document()->setModified(false);
}

// Brings in the remaining parts at once. Callers that edit, or that go to a place in the whole
// text, need this first, since a place beyond the loaded part does not exist in the document yet.
void GuideTextView::finishLoading()
{
    while (m_loadTimer.isActive())
        loadMore();
}

// Chooses the range of the whole text to show around a position. A line longer than windowUnits
// gives a slice of itself; otherwise whole lines are gathered until windowLines, windowUnits or
// the ends of the text stop the growth. The end leaves out the last line's own line feed.
std::pair<qsizetype, qsizetype> GuideTextView::windowAround(qsizetype position) const
{
    const QList<qsizetype>& starts = m_index.starts();
    const int count = m_index.lineCount();
    const qsizetype size = m_fileText.size();
    auto lineEnd = [&](int l) { return l + 1 < count ? starts[l + 1] - 1 : size; };
    const int line = m_index.line(position);
    if (lineEnd(line) - starts[line] > windowUnits) {
        // A slice of a long line, not splitting a surrogate pair.
        const qsizetype first = starts[line];
        const qsizetype last = lineEnd(line);
        // The slice is centred on the position and then slid back inside the line. In a line from
        // 0 to 1000 with slices of 200, position 950 would start at 850 and is held at 800. The
        // inner max() keeps the bounds in order for a line shorter than a slice.
        qsizetype start = std::clamp<qsizetype>(position - sliceUnits / 2, first, std::max(first, last - sliceUnits));
        if (start > first && m_fileText.at(start).isLowSurrogate())
            --start;
        qsizetype end = std::min(last, start + sliceUnits);
        // The end is exclusive, so a low surrogate standing there would be parted from its first
        // half; it is taken in too.
        if (end < last && m_fileText.at(end).isLowSurrogate())
            ++end;
        return {start, end};
    }
    // Whole lines around it, one below and one above in turn.
    int a = line;
    // The window is the lines from a up to, but not including, b.
    int b = line + 1;
    bool grew = true;
    // Growing on both sides in turn keeps the position near the middle. When one side is blocked
    // the other goes on alone, and a round that adds nothing ends the loop.
    while (grew && b - a < windowLines) {
        grew = false;
        if (b < count && lineEnd(b) - starts[a] <= windowUnits) {
            ++b;
            grew = true;
        }
        // The line count is tested again because the line just added below may have filled the
        // window.
        if (a > 0 && b - a < windowLines && lineEnd(b - 1) - starts[a - 1] <= windowUnits) {
            --a;
            grew = true;
        }
    }
    return {starts[a], lineEnd(b - 1)};
}

// Loads a range of the whole text into the document and puts the selection back. Anchor and caret
// are taken as whole-text offsets before m_windowStart changes, because their document positions
// mean other characters afterwards. Setting the plain text also clears the document's undo
// history.
void GuideTextView::setWindow(qsizetype start, qsizetype end)
{
    const QTextCursor old = textCursor();
    const qsizetype anchor = wholePosition(old.anchor());
    const qsizetype caret = wholePosition(old.position());
    QString shown = m_fileText.mid(start, end - start);
    shown.replace(QLatin1Char('\r'), carriageReturnStandIn());
    m_windowStart = start;
    m_windowLength = end - start;
    m_windowFirstLine = m_index.line(start);
    // Besides keeping shift() out, the flag stops scheduleWindowCheck() from answering the caret
    // and scroll signals of the load.
    m_replacing = true;
    setPlainText(shown);
    m_replacing = false;
    // Offsets outside the window land on its nearer edge: for a window from 1000 to 3000, 500
    // becomes 0 and 3500 becomes 2000.
    auto inside = [&](qsizetype p) { return int(std::clamp(p - start, qsizetype(0), end - start)); };
    QTextCursor cursor(document());
    cursor.setPosition(inside(anchor));
    cursor.setPosition(inside(caret), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    syncWholeBar();
    // Sent last, when the window, the document and the caret agree again.
    emit windowMoved();
}

void GuideTextView::moveWindowAround(qsizetype position)
{
    const auto [start, end] = windowAround(position);
    // Loading the same window again would throw away the undo history for no gain.
    if (start == m_windowStart && end == windowEnd())
        return;
    // The line at the top and the horizontal scroll stay where they were.
    const int top = firstVisibleLine();
    const int x = horizontalScrollBar()->value();
    const qreal before = cursorRect(cursorForPosition(QPoint(viewport()->width() / 2, 1))).x();
    // The character is remembered by its whole-text offset, since its document position will not
    // name the same character in the new window.
    const qsizetype middle = wholePosition(cursorForPosition(QPoint(viewport()->width() / 2, 1)).position());
    setWindow(start, end);
    verticalScrollBar()->setValue(top - m_windowFirstLine);
    if (middle >= start && middle <= end) {
        QTextCursor at(document());
        at.setPosition(int(middle - start));
        horizontalScrollBar()->setValue(x + int(cursorRect(at).x() - before));
    }
    syncWholeBar();
}

// Scrolls so that a line of the whole text comes to the top, loading another window when the line
// is outside the present one or too near an edge of it.
void GuideTextView::scrollToLine(int line)
{
    finishLoading();
    line = std::clamp(line, 0, m_index.lineCount() - 1);
    if (m_windowed) {
        // Both max() calls matter: one avoids a division by zero, the other counts at least one
        // row in a very low viewport.
        const int visible = std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
        const int last = m_index.line(windowEnd());
        const bool atStart = m_windowStart == 0;
        const bool atEnd = windowEnd() == m_fileText.size();
        const int margin = std::min(100, (last - m_windowFirstLine) / 4);
        const bool fits = (line - m_windowFirstLine >= margin || atStart)
                          && (last - (line + visible) >= margin || atEnd) && line >= m_windowFirstLine && line <= last;
        if (!fits) {
            const auto [start, end] = windowAround(m_index.starts()[line]);
            if (start != m_windowStart || end != windowEnd())
                setWindow(start, end);
        }
    }
    // m_windowFirstLine is read after the possible setWindow(), so it belongs to the window now
    // loaded.
    verticalScrollBar()->setValue(line - m_windowFirstLine);
    syncWholeBar();
}

// Puts the caret at an offset of the whole text, limited to its size, and scrolls it into view. It
// clears any selection, since anchor and caret are set together.
void GuideTextView::placeCaret(qsizetype position)
{
    finishLoading();
    position = std::clamp<qsizetype>(position, 0, m_fileText.size());
    // An offset equal to windowEnd() is still a caret place in the document, behind its last
    // character.
    if (m_windowed && (position < m_windowStart || position > windowEnd()))
        moveWindowAround(position);
    QTextCursor cursor(document());
    cursor.setPosition(int(position - m_windowStart));
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Asks for one checkWindow() however many scroll and caret signals arrive before it runs. The call
// is queued so that the document is not replaced while the handler that sent the signal is still
// working with it.
void GuideTextView::scheduleWindowCheck()
{
    if (!m_windowed || m_windowCheckPending || m_replacing)
        return;
    m_windowCheckPending = true;
    QMetaObject::invokeMethod(this, &GuideTextView::checkWindow, Qt::QueuedConnection);
}

void GuideTextView::checkWindow()
{
    // Cleared first, so that changes made from here on can ask for another check.
    m_windowCheckPending = false;
    if (!m_windowed)
        return;
    syncWholeBar();
    const int blocks = document()->blockCount();
    const int first = firstVisibleBlock().blockNumber();
    const int visible = std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
    const int margin = std::min(100, blocks / 4);
    const bool atStart = m_windowStart == 0;
    const bool atEnd = windowEnd() == m_fileText.size();
    // With 400 blocks the margin is 100 and, for 40 visible rows, the window moves when the first
    // visible block is under 100 or over 260. A side that is already an end of the text does not
    // count.
    if ((!atStart && first < margin) || (!atEnd && first + visible > blocks - margin)) {
        moveWindowAround(wholePosition(firstVisibleBlock().position()));
        return;
    }
    if (blocks == 1 && (!atStart || !atEnd)) {
        // A slice of a long line moves on when the caret or the scroll
        // comes near one of its ends.
        const int caret = textCursor().position();
        const QScrollBar* bar = horizontalScrollBar();
        const int near = int(sliceUnits / 8);
        const int width = std::max(1, bar->maximum() + bar->pageStep());
        const bool barLow = bar->value() < width / 8;
        const bool barHigh = bar->value() + bar->pageStep() > width - width / 8;
        if ((!atStart && (caret < near || barLow)) || (!atEnd && (caret > m_windowLength - near || barHigh))) {
            const bool byCaret = hasFocus() && (caret < near || caret > m_windowLength - near);
            const qsizetype centre =
                byCaret ? wholePosition(caret)
                        : wholePosition(cursorForPosition(QPoint(viewport()->width() / 2, 1)).position());
            moveWindowAround(centre);
        }
    }
}

// Brings the whole-text bar in line with the view. The range stops one page before the last line:
// 100000 lines with 40 visible rows give 0 to 99960.
void GuideTextView::syncWholeBar()
{
    if (!m_windowed)
        return;
    const int visible = std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
    // Raised before setRange(), because a narrower range can change the value as well.
    m_syncingBar = true;
    m_wholeBar->setRange(0, std::max(0, m_index.lineCount() - visible));
    m_wholeBar->setPageStep(visible);
    m_wholeBar->setSingleStep(1);
    m_wholeBar->setValue(firstVisibleLine());
    m_syncingBar = false;
}

void GuideTextView::placeWholeBar()
{
    const int w = m_windowed ? m_wholeBar->sizeHint().width() : 0;
    // The margin narrows the viewport and leaves a strip at its right, so the geometry has to be
    // read afterwards. QRect::right() is the last column inside the viewport, hence the + 1 for
    // the bar.
    setViewportMargins(0, 0, w, 0);
    const QRect area = viewport()->geometry();
    m_wholeBar->setGeometry(area.right() + 1, area.top(), w, area.height());
}

void GuideTextView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    placeWholeBar();
    // A taller viewport shows more lines and may now come near an edge of the window.
    scheduleWindowCheck();
}

void GuideTextView::keyPressEvent(QKeyEvent* event)
{
    // A key may edit the text or move to its end, and both need the whole document with its
    // history on.
    finishLoading();
    if (m_windowed) {
        // The ends of the whole text, not of the window.
        if (event->matches(QKeySequence::MoveToStartOfDocument)
            || event->matches(QKeySequence::SelectStartOfDocument)) {
            // Once the first window is loaded, the base class finds the start of the whole text at
            // the start of the document.
            if (m_windowStart > 0)
                moveWindowAround(0);
        } else if (event->matches(QKeySequence::MoveToEndOfDocument)
                   || event->matches(QKeySequence::SelectEndOfDocument)) {
            if (windowEnd() < m_fileText.size())
                moveWindowAround(m_fileText.size());
        }
    }
    QPlainTextEdit::keyPressEvent(event);
    scheduleWindowCheck();
}

void GuideTextView::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text is an edit too; made during a load it would miss the undo history, which is
    // off until the load ends.
    finishLoading();
    QPlainTextEdit::inputMethodEvent(event);
}

void GuideTextView::insertFromMimeData(const QMimeData* source)
{
    // Pasted and dropped content arrives here, and it must not land in a document that is still
    // being filled.
    finishLoading();
    QPlainTextEdit::insertFromMimeData(source);
}

void GuideTextView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu's cut, paste and delete act on the whole text.
    finishLoading();
    QPlainTextEdit::contextMenuEvent(event);
}

// Sets the columns between two guides. With a step below 1 guideBars() draws none, while the tab
// stops keep a width of at least one space.
void GuideTextView::setGuideStep(int step)
{
    if (m_guideStep == step && tabStopDistance() > 0)
        return;
    m_guideStep = step;
    // Tab stops at every step, so tab-indented lines meet their guides.
    setTabStopDistance(std::max(1, step) * QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')));
    viewport()->update();
}

void GuideTextView::setGuidesEnabled(bool enabled)
{
    m_guidesEnabled = enabled;
    viewport()->update();
}

// Gives the indentation of a line in columns, a tab counting as a whole step. A blank line has
// none of its own and borrows from its surroundings, so that guides run on through gaps inside a
// block.
int GuideTextView::indent(int line, const QString& text, const QList<qsizetype>& starts, int step)
{
    const int count = int(starts.size());
    // Returns whether the line holds anything but blanks; level is set in both cases.
    auto measure = [&](int l, int& level) {
        const qsizetype s = starts[l];
        const qsizetype e = l + 1 < count ? starts[l + 1] - 1 : text.size();
        qsizetype p = s;
        int columns = 0;
        while (p < e) {
            const QChar c = text.at(p);
            if (c == QLatin1Char(' '))
                columns += 1;
            else if (c == QLatin1Char('\t'))
                columns += step;
            else
                break;
            ++p;
        }
        level = columns;
        // A carriage return counts as blank, so the empty lines of a text with CR LF endings are
        // recognised.
        return p < e && text.at(p) != QLatin1Char('\n') && text.at(p) != QLatin1Char('\r');
    };
    if (line < 0 || line >= count)
        return 0;
    int level = 0;
    if (measure(line, level))
        return level;
    int before = 0;
    // The search stops after 40 lines, which bounds the cost of each blank line in a long empty
    // stretch.
    for (int l = line - 1; l >= std::max(0, line - 40); --l) {
        int found = 0;
        if (measure(l, found)) {
            before = found;
            break;
        }
    }
    int after = 0;
    for (int l = line + 1; l <= std::min(count - 1, line + 40); ++l) {
        int found = 0;
        if (measure(l, found)) {
            after = found;
            break;
        }
    }
    // Between lines indented by 8 and 4 a blank line gets 4, so a guide does not reach past the
    // end of the deeper block. A side without text within 40 lines counts as 0.
    return std::min(before, after);
}

int GuideTextView::indent(int line) const
{
    return indent(line, text(), m_index.starts(), m_guideStep);
}

// Takes runs and marks in whole-text offsets. Both lists must be in text order and without
// overlap, because formats() searches them by bisection and shiftRanges() moves them on that
// assumption.
void GuideTextView::setColouring(QList<SyntaxColouring::Span> spans, QList<TextRange> marks)
{
    m_spans = std::move(spans);
    m_marks = std::move(marks);
    viewport()->update();
}

void GuideTextView::applyTheme()
{
    QPalette pal = palette();
    const QColor background = Theme::editorBackground().in(pal);
    pal.setColor(QPalette::Base, background);
    // The document's own drawing is invisible: every character is painted
    // again in its colour (see formats()).
    pal.setColor(QPalette::Text, Qt::transparent);
    pal.setColor(QPalette::Highlight, Theme::selection().in(pal));
    setPalette(pal);
    viewport()->update();
}

// Follows each change of the document into the data kept for the whole text.
void GuideTextView::shift(int position, int removed, int added)
{
    if (m_replacing)
        return;
    // The edit is carried into the whole text and its index. When the
    // document's counts do not add up (it may report a wider change than
    // it made), the window's part of the text is read again whole.
    const qsizetype length = document()->characterCount() - 1;
    const qsizetype at = m_windowStart + position;
    // The character count includes the closing paragraph separator, so the length is one less. A
    // window of 100 units in which 3 gave way to 5 must now hold 102; any other length means that
    // the reported counts cannot be used as they are.
    if (position + removed <= m_windowLength && length == m_windowLength - removed + added) {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
        QString inserted = cursor.selectedText();
        // The selected text has paragraph separators for line breaks, which the index would not
        // count as line feeds.
        toFileText(inserted);
        spliceText(at, removed, inserted);
        m_index.edit(at, removed, inserted);
    } else {
        QString shown = document()->toRawText();
        shown.chop(1);
        toFileText(shown);
        m_fileText = m_fileText.left(m_windowStart) + shown + m_fileText.mid(windowEnd());
        m_index.rebuild(m_fileText);
    }
    // Stored after both branches, since they compare with the former length and use the former
    // window end to find the text behind it.
    m_windowLength = length;
    const qsizetype wholeRemoved = removed;
    const qsizetype wholeAdded = added;
    auto spanStart = [](SyntaxColouring::Span& s) -> qsizetype& { return s.start; };
    auto spanLength = [](SyntaxColouring::Span& s) -> qsizetype& { return s.length; };
    // The runs and marks move at once, so colours stay with their characters until the next
    // setColouring().
    shiftRanges(m_spans, at, wholeRemoved, wholeAdded, spanStart, spanLength);
    auto markStart = [](TextRange& r) -> qsizetype& { return r.location; };
    auto markLength = [](TextRange& r) -> qsizetype& { return r.length; };
    shiftRanges(m_marks, at, wholeRemoved, wholeAdded, markStart, markLength);
}

void GuideTextView::spliceText(qsizetype at, qsizetype removed, const QString& inserted)
{
    // An unshared buffer can be changed in place, and a small text is cheap to copy, so neither
    // needs a spare.
    if (m_fileText.isDetached() || m_fileText.size() < spareFrom) {
        m_fileText.replace(at, removed, inserted);
        return;
    }
    // The host still holds the text as it was: the edited text is written
    // into a spare buffer (an earlier version, given up since), so a big
    // text costs one copy into memory already in use rather than a fresh
    // allocation on every key.
    const qsizetype size = m_fileText.size() - removed + inserted.size();
    // A shared spare would be copied as soon as it was written to, and a smaller one would have to
    // grow; both would cost the allocation this avoids.
    auto spare = std::find_if(m_spareTexts.begin(), m_spareTexts.end(),
                              [&](const QString& s) { return s.isDetached() && s.capacity() >= size; });
    if (spare == m_spareTexts.end()) {
        QString fresh;
        // The extra sixteenth lets later insertions fit in the same buffer: 1600000 units reserve
        // room for 1700000.
        fresh.reserve(size + size / 16);
        m_spareTexts.append(fresh);
        spare = m_spareTexts.end() - 1;
    }
    spare->resize(size);
    QChar* out = spare->data();
    const QChar* in = m_fileText.constData();
    // The three copies are the text before the edit, the inserted text and the rest. For "abcdef"
    // with 1 unit removed at 2 and "XY" inserted they are "ab", "XY" and "def".
    std::copy(in, in + at, out);
    std::copy(inserted.constData(), inserted.constData() + inserted.size(), out + at);
    std::copy(in + at + removed, in + m_fileText.size(), out + at + inserted.size());
    // The former text takes the spare's place in the list and can be written to once its other
    // holders have let it go.
    std::swap(m_fileText, *spare);
    // Versions still held elsewhere beyond the few kept are let go.
    while (m_spareTexts.size() > 4) {
        const auto shared =
            std::find_if(m_spareTexts.begin(), m_spareTexts.end(), [](const QString& s) { return !s.isDetached(); });
        // A shared spare goes first, since it cannot be reused yet; when none is shared the oldest
        // entry goes.
        m_spareTexts.erase(shared == m_spareTexts.end() ? m_spareTexts.begin() : shared);
    }
}

void GuideTextView::prepareSpareTexts()
{
    // Buffers written through once, so the first keys of a big text
    // find their memory ready.
    m_spareTexts.clear();
    // Texts below the window size and read-only views get no buffers in advance; spliceText() can
    // still create its own when needed.
    if (m_fileText.size() < m_windowFrom || isReadOnly())
        return;
    const qsizetype size = m_fileText.size();
    for (int i = 0; i < 3; ++i) {
        QString spare;
        spare.reserve(size + size / 16);
        // Filling the whole capacity, not just the text's size, makes the system provide all of
        // the buffer's memory now.
        spare.resize(spare.capacity());
        spare.fill(QChar(0));
        // The local string ends with each turn, which leaves the list as sole owner, as
        // spliceText() requires of a spare.
        m_spareTexts.append(spare);
    }
}

// Gives the x of a column in the viewport. The inset equals the document margin set in the
// constructor, so guides line up with the text. Rounding keeps the bar on a whole pixel: an origin
// of 6 and spaces of 7.8 put column 4 at 37.2, drawn at 37.
qreal GuideTextView::guideX(int column) const
{
    const qreal origin = contentOffset().x() + inset;
    const qreal space = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    return std::round(origin + column * space);
}

QList<QRectF> GuideTextView::guideBars() const
{
    QList<QRectF> bars;
    // A step below 1 must stop here, because the column loop further down would not advance.
    if (!m_guidesEnabled || m_guideStep < 1 || document()->isEmpty())
        return bars;
    const QString fileText = text();
    const qreal bottom = viewport()->height();
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (wholePosition(block.position()) >= fileText.size())
            break;
        const QRectF geometry = blockBoundingRect(block).translated(offset);
        // Moved on before the tests that skip a block, so that a skipped block still takes up its
        // height.
        offset.ry() += geometry.height();
        if (geometry.top() > bottom)
            break;
        // A slice that starts inside a line has no guides of its own.
        if (block.blockNumber() == 0 && m_windowStart > 0 && fileText.at(m_windowStart - 1) != QLatin1Char('\n'))
            continue;
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        // When lines wrap, bars stand beside the first visual line of a block and not beside its
        // continuations.
        const QTextLine first = layout->lineAt(0);
        const qreal top = geometry.top() + layout->position().y() + first.y();
        const int level = indent(lineOfBlock(block.blockNumber()), fileText, m_index.starts(), m_guideStep);
        // A level of 5 with a step of 2 gives bars at columns 0, 2 and 4.
        for (int c = 0; c < level; c += m_guideStep)
            bars.append(QRectF(guideX(c), top, 1, first.height()));
    }
    return bars;
}

// Paints the part of one block that meets the area, in the colours from formats(). All backgrounds
// of a line are filled before its glyphs, so the fill of one range cannot cover a glyph that
// reaches over from its neighbour.
void GuideTextView::drawBlock(QPainter& p, const QTextBlock& block, const QPointF& offset, const QRect& area,
                              int selStart, int selEnd) const
{
    const QTextLayout* layout = block.layout();
    const QList<QTextLayout::FormatRange> ranges = formats(block, selStart, selEnd);
    const QPointF origin = offset + layout->position();
    for (int l = 0; l < layout->lineCount(); ++l) {
        const QTextLine line = layout->lineAt(l);
        const qreal top = origin.y() + line.y();
        if (top > area.bottom() || top + line.height() < area.top())
            continue;
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        // Only the characters inside the area are drawn: a long line costs
        // no more than a short one.
        const int from =
            std::max(lineStart, line.xToCursor(area.left() - origin.x() - 1, QTextLine::CursorOnCharacter) - 1);
        // The extra character on each side keeps glyphs that are cut by the edge of the area.
        const int to =
            std::min(lineEnd, line.xToCursor(area.right() - origin.x() + 1, QTextLine::CursorOnCharacter) + 1);
        for (const QTextLayout::FormatRange& range : ranges) {
            const int a = std::max(range.start, from);
            const int b = std::min(range.start + range.length, to);
            if (b <= a)
                continue;
            if (range.format.hasProperty(QTextFormat::BackgroundBrush)) {
                const qreal x1 = line.cursorToX(a);
                const qreal x2 = line.cursorToX(b);
                // In right-to-left text the end of a range lies left of its start, hence the min()
                // and abs().
                p.fillRect(QRectF(origin.x() + std::min(x1, x2), top, std::abs(x2 - x1), line.height()),
                           range.format.background());
            }
        }
        for (const QTextLayout::FormatRange& range : ranges) {
            const int a = std::max(range.start, from);
            const int b = std::min(range.start + range.length, to);
            if (b <= a)
                continue;
            p.setPen(range.format.foreground().color());
            for (const QGlyphRun& run : line.glyphRuns(a, b - a))
                p.drawGlyphRun(origin, run);
        }
    }
}

// Divides a block into ranges that each have one colour and one background. The borders of runs,
// marks and selection are collected as cuts, and each stretch between two cuts is then looked up.
// The work is done in whole-text offsets, while the returned starts count from the block.
QList<QTextLayout::FormatRange> GuideTextView::formats(const QTextBlock& block, int selStart, int selEnd) const
{
    const qsizetype begin = wholePosition(block.position());
    // The block's length includes its separator, which is not drawn; an empty block therefore
    // gives no ranges.
    const qsizetype end = begin + block.length() - 1;
    // The selection in the whole text's offsets.
    const qsizetype selA = wholePosition(selStart);
    const qsizetype selB = wholePosition(selEnd);
    QList<QTextLayout::FormatRange> out;
    if (end <= begin)
        return out;
    const QPalette& pal = palette();
    QColor colours[6];
    // Slot 0 is the plain colour and slot c the syntax colour c - 1, matching the + 1 used below.
    // Syntax colour values above 4 would fall outside this table.
    for (int c = 0; c < 6; ++c)
        colours[c] = CodeColours::colour(c == 0 ? std::nullopt : std::optional(Syntax::Colour(c - 1)), pal);
    const QColor mark = Theme::match().in(pal);
    const QColor selection = Theme::selection().in(pal);

    // Every place where colour, mark or selection may change.
    QList<qsizetype> cuts{begin, end};
    // Finds the first run that ends after the block's start, so the cost does not grow with all
    // the runs before it.
    auto firstSpan =
        std::lower_bound(m_spans.cbegin(), m_spans.cend(), begin,
                         [](const SyntaxColouring::Span& s, qsizetype p) { return s.start + s.length <= p; });
    for (auto it = firstSpan; it != m_spans.cend() && it->start < end; ++it) {
        cuts.append(std::max(begin, it->start));
        cuts.append(std::min(end, it->start + it->length));
    }
    auto firstMark = std::lower_bound(m_marks.cbegin(), m_marks.cend(), begin,
                                      [](const TextRange& r, qsizetype p) { return r.end() <= p; });
    for (auto it = firstMark; it != m_marks.cend() && it->location < end; ++it) {
        cuts.append(std::max(begin, it->location));
        cuts.append(std::min(end, it->end()));
    }
    if (selB > selA && selA < end && selB > begin) {
        cuts.append(std::max(begin, selA));
        cuts.append(std::min(end, selB));
    }
    // A block from 0 to 10 with a run from 2 to 5 and a selection from 4 to 8 gives the cuts 0, 2,
    // 4, 5, 8 and 10, hence five ranges. Removing duplicates avoids ranges of length zero.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    auto span = firstSpan;
    auto marked = firstMark;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const qsizetype a = cuts[i];
        const qsizetype b = cuts[i + 1];
        // The cuts ascend, so both iterators just move forward and each list is passed over once.
        while (span != m_spans.cend() && span->start + span->length <= a)
            ++span;
        while (marked != m_marks.cend() && marked->end() <= a)
            ++marked;
        const bool coloured = span != m_spans.cend() && span->start <= a;
        const bool isMarked = marked != m_marks.cend() && marked->location <= a;
        // The selection's ends are cuts themselves, so a stretch lies wholly inside or wholly
        // outside it.
        const bool selected = a >= selA && b <= selB && selB > selA;
        QTextLayout::FormatRange range;
        range.start = int(a - begin);
        range.length = int(b - a);
        range.format.setForeground(colours[coloured ? int(span->colour) + 1 : 0]);
        // The selection wins over a find mark, so selected matches look selected.
        if (selected)
            range.format.setBackground(selection);
        else if (isMarked)
            range.format.setBackground(mark);
        out.append(range);
    }
    return out;
}

// Does all the drawing itself, without the base class: background, guides, then the text of each
// block with the caret on top. The order matters, as each layer covers the one before.
void GuideTextView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QRect area = event->rect();
    p.fillRect(area, Theme::editorBackground().in(this));

    const QColor guide = Theme::guide().in(this);
    for (const QRectF& bar : guideBars()) {
        if (bar.intersects(area))
            p.fillRect(bar, guide);
    }

    const QTextCursor cursor = textCursor();
    const int selStart = cursor.selectionStart();
    const int selEnd = cursor.selectionEnd();
    const bool showCaret = hasFocus() && m_caretOn && !isReadOnly();
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF r = blockBoundingRect(block).translated(offset);
        if (r.top() > area.bottom())
            break;
        QTextLayout* layout = block.layout();
        if (r.bottom() >= area.top() && layout) {
            drawBlock(p, block, offset, area, selStart, selEnd);
            const int position = cursor.position();
            // A block's length counts its separator, so a caret at the end of a line still belongs
            // to it: a block at 10 with length 5 takes positions 10 to 14.
            if (showCaret && position >= block.position() && position < block.position() + block.length()) {
                p.setPen(QColor::fromRgbF(1.0f, 0.58f, 0.0f));
                layout->drawCursor(&p, offset, position - block.position(), cursorWidth());
            }
        }
        // Added for blocks above the area too, since the next block's place depends on it.
        offset.ry() += r.height();
    }
}

// Shows the caret at once and starts a new blink phase, so that it stays visible while it is being
// moved.
void GuideTextView::restartCaretBlink()
{
    m_caretOn = true;
    // The former timer is ended first, or two would switch the caret at different moments.
    if (m_blinkTimer)
        killTimer(m_blinkTimer);
    m_blinkTimer = 0;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one full cycle, so half of it is one phase: 1000 ms switches every
    // 500. A value of 0 or less means a steady caret.
    if (hasFocus() && flash > 0)
        m_blinkTimer = startTimer(flash / 2);
    viewport()->update(cursorRect().adjusted(-2, -1, 2, 1));
}

void GuideTextView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    restartCaretBlink();
}

void GuideTextView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_blinkTimer)
        killTimer(m_blinkTimer);
    // Zero marks that no timer runs, which keeps a later restart from ending an identifier already
    // given up.
    m_blinkTimer = 0;
    viewport()->update();
}

void GuideTextView::timerEvent(QTimerEvent* event)
{
    // Timers other than the blink timer belong to the base class and are passed on to it.
    if (event->timerId() == m_blinkTimer) {
        m_caretOn = !m_caretOn;
        viewport()->update(cursorRect().adjusted(-2, -1, 2, 1));
        return;
    }
    QPlainTextEdit::timerEvent(event);
}
