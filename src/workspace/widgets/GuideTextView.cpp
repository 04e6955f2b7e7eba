// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/GuideTextView.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QGlyphRun>
#include <QScrollBar>
#include <QTextDocument>

#include "ui/widgets/Theme.h"
#include "workspace/widgets/CodeColours.h"

namespace {

constexpr qreal inset = 6;

// Moves ranges (in text order, not overlapping) for an edit at `position`
// that removed `removed` units and added `added`: ranges after it shift,
// ranges it touches lose the edited part; inserted text carries no range.
// Only the ranges the edit touches are rebuilt; the rest move in place.
template<typename Range, typename Start, typename Length>
void shiftRanges(QList<Range>& ranges, qsizetype position, qsizetype removed, qsizetype added, Start start,
                 Length length)
{
    const qsizetype delta = added - removed;
    const qsizetype editEnd = position + removed;
    // The first range that ends after the edit's start.
    const auto first = std::partition_point(ranges.begin(), ranges.end(), [&](Range& r) {
        return start(r) + length(r) <= position;
    });
    const qsizetype from = first - ranges.begin();
    qsizetype to = from;
    QList<Range> kept;
    while (to < ranges.size() && start(ranges[to]) < editEnd) {
        Range r = ranges[to];
        const qsizetype s = start(r);
        const qsizetype e = s + length(r);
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
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == QChar::ParagraphSeparator)
            data[i] = QLatin1Char('\n');
        else if (c == 0xE00D)
            data[i] = QLatin1Char('\r');
    }
}

} // namespace

GuideTextView::GuideTextView(QWidget* parent)
    : QPlainTextEdit(parent)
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
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { restartCaretBlink(); });
    applyTheme();
}

QString GuideTextView::text() const
{
    if (m_fileTextStale) {
        m_fileText = document()->toRawText();
        toFileText(m_fileText);
        m_fileTextStale = false;
    }
    return m_fileText;
}

void GuideTextView::replaceText(const QString& text, bool keepUndo)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), carriageReturnStandIn());
    m_spans.clear();
    m_marks.clear();
    if (keepUndo) {
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(shown);
        cursor.endEditBlock();
    } else {
        setPlainText(shown);
    }
}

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

int GuideTextView::indent(int line, const QString& text, const QList<qsizetype>& starts, int step)
{
    const int count = int(starts.size());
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
        return p < e && text.at(p) != QLatin1Char('\n') && text.at(p) != QLatin1Char('\r');
    };
    if (line < 0 || line >= count)
        return 0;
    int level = 0;
    if (measure(line, level))
        return level;
    int before = 0;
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
    return std::min(before, after);
}

int GuideTextView::indent(int line) const
{
    return indent(line, text(), m_index.starts(), m_guideStep);
}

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

void GuideTextView::shift(int position, int removed, int added)
{
    // A small edit is carried into the kept text; anything else, or an edit
    // whose counts do not add up, reads the document again when asked.
    if (!m_fileTextStale && added <= 4096 && position + removed <= m_fileText.size()) {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
        QString inserted = cursor.selectedText();
        toFileText(inserted);
        m_fileText.replace(position, removed, inserted);
        if (m_fileText.size() != document()->characterCount() - 1 || inserted.size() != added)
            m_fileTextStale = true;
    } else {
        m_fileTextStale = true;
    }
    auto spanStart = [](SyntaxColouring::Span& s) -> qsizetype& { return s.start; };
    auto spanLength = [](SyntaxColouring::Span& s) -> qsizetype& { return s.length; };
    shiftRanges(m_spans, position, removed, added, spanStart, spanLength);
    auto markStart = [](TextRange& r) -> qsizetype& { return r.location; };
    auto markLength = [](TextRange& r) -> qsizetype& { return r.length; };
    shiftRanges(m_marks, position, removed, added, markStart, markLength);
}

qreal GuideTextView::guideX(int column) const
{
    const qreal origin = contentOffset().x() + inset;
    const qreal space = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    return std::round(origin + column * space);
}

QList<QRectF> GuideTextView::guideBars() const
{
    QList<QRectF> bars;
    if (!m_guidesEnabled || m_guideStep < 1 || document()->isEmpty())
        return bars;
    const QString fileText = text();
    const qreal bottom = viewport()->height();
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (block.position() >= fileText.size())
            break;
        const QRectF geometry = blockBoundingGeometry(block).translated(offset);
        if (geometry.top() > bottom)
            break;
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        const QTextLine first = layout->lineAt(0);
        const qreal top = geometry.top() + layout->position().y() + first.y();
        const int level = indent(block.blockNumber(), fileText, m_index.starts(), m_guideStep);
        for (int c = 0; c < level; c += m_guideStep)
            bars.append(QRectF(guideX(c), top, 1, first.height()));
    }
    return bars;
}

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
        const int from = std::max(lineStart, line.xToCursor(area.left() - origin.x() - 1, QTextLine::CursorOnCharacter) - 1);
        const int to = std::min(lineEnd, line.xToCursor(area.right() - origin.x() + 1, QTextLine::CursorOnCharacter) + 1);
        for (const QTextLayout::FormatRange& range : ranges) {
            const int a = std::max(range.start, from);
            const int b = std::min(range.start + range.length, to);
            if (b <= a)
                continue;
            if (range.format.hasProperty(QTextFormat::BackgroundBrush)) {
                const qreal x1 = line.cursorToX(a);
                const qreal x2 = line.cursorToX(b);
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

QList<QTextLayout::FormatRange> GuideTextView::formats(const QTextBlock& block, int selStart, int selEnd) const
{
    const qsizetype begin = block.position();
    const qsizetype end = begin + block.length() - 1;
    QList<QTextLayout::FormatRange> out;
    if (end <= begin)
        return out;
    const QPalette& pal = palette();
    QColor colours[6];
    for (int c = 0; c < 6; ++c)
        colours[c] = CodeColours::colour(c == 0 ? std::nullopt : std::optional(Syntax::Colour(c - 1)), pal);
    const QColor mark = Theme::match().in(pal);
    const QColor selection = Theme::selection().in(pal);

    // Every place where colour, mark or selection may change.
    QList<qsizetype> cuts{begin, end};
    auto firstSpan = std::lower_bound(m_spans.cbegin(), m_spans.cend(), begin,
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
    if (selEnd > selStart && selStart < end && selEnd > begin) {
        cuts.append(std::max<qsizetype>(begin, selStart));
        cuts.append(std::min<qsizetype>(end, selEnd));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    auto span = firstSpan;
    auto marked = firstMark;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const qsizetype a = cuts[i];
        const qsizetype b = cuts[i + 1];
        while (span != m_spans.cend() && span->start + span->length <= a)
            ++span;
        while (marked != m_marks.cend() && marked->end() <= a)
            ++marked;
        const bool coloured = span != m_spans.cend() && span->start <= a;
        const bool isMarked = marked != m_marks.cend() && marked->location <= a;
        const bool selected = a >= selStart && b <= selEnd && selEnd > selStart;
        QTextLayout::FormatRange range;
        range.start = int(a - begin);
        range.length = int(b - a);
        range.format.setForeground(colours[coloured ? int(span->colour) + 1 : 0]);
        if (selected)
            range.format.setBackground(selection);
        else if (isMarked)
            range.format.setBackground(mark);
        out.append(range);
    }
    return out;
}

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
            if (showCaret && position >= block.position() && position < block.position() + block.length()) {
                p.setPen(QColor::fromRgbF(1.0f, 0.58f, 0.0f));
                layout->drawCursor(&p, offset, position - block.position(), cursorWidth());
            }
        }
        offset.ry() += r.height();
    }
}

void GuideTextView::restartCaretBlink()
{
    m_caretOn = true;
    if (m_blinkTimer)
        killTimer(m_blinkTimer);
    m_blinkTimer = 0;
    const int flash = QApplication::cursorFlashTime();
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
    m_blinkTimer = 0;
    viewport()->update();
}

void GuideTextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_blinkTimer) {
        m_caretOn = !m_caretOn;
        viewport()->update(cursorRect().adjusted(-2, -1, 2, 1));
        return;
    }
    QPlainTextEdit::timerEvent(event);
}
