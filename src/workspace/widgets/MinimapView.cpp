// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/MinimapView.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "ui/widgets/Theme.h"
#include "workspace/widgets/CodeColours.h"
#include "workspace/widgets/GuideTextView.h"

namespace {

// The scroll bar over the whole text: the view's own while it shows a
// window of a big text.
QScrollBar* wholeBar(GuideTextView* view)
{
    return view->isWindowed() ? view->wholeScrollBar() : view->verticalScrollBar();
}

} // namespace

MinimapView::MinimapView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr("Minimapa"));
}

void MinimapView::attach(GuideTextView* textView)
{
    m_textView = textView;
}

int MinimapView::columnsFor(qreal width)
{
    // The division is cut to whole columns: a width of 100 gives 90 / 1.15, so 78. A width below
    // 10 gives 0, for which build makes no bars.
    return std::max(0, int((width - 10) / cw));
}

MinimapView::Lines MinimapView::build(const QString& text, const QList<qsizetype>& starts,
                                      const QList<SyntaxColouring::Span>& spans, int columns)
{
    Lines lines;
    const qsizetype limit = std::min<qsizetype>(text.size(), maxUnits);
    const int count = std::min<int>(int(starts.size()), maxLines);
    // Each line gets an entry even if it stays empty, because painting and scrolling use the
    // position in this list as the line number.
    lines.resize(count);
    if (columns <= 0)
        return lines;
    const QChar* data = text.constData();
    qsizetype run = 0; // first colour run that does not end before the position
    auto colourAt = [&](qsizetype p) -> std::optional<Syntax::Colour> {
        // The cursor only moves forward and is shared by all lines, so the runs must be sorted and
        // the positions asked for must never go back.
        while (run < spans.size() && spans[run].start + spans[run].length <= p)
            ++run;
        if (run < spans.size() && spans[run].start <= p)
            return spans[run].colour;
        return std::nullopt;
    };
    for (int i = 0; i < count; ++i) {
        const qsizetype start = starts[i];
        if (start >= limit)
            break;
        // Minus one leaves out the line break: for "ab\ncd" with starts 0 and 3, the first line
        // ends at 2 and the last at the limit.
        const qsizetype end = i + 1 < starts.size() ? std::min(starts[i + 1] - 1, limit) : limit;
        // Only the first `columns` columns can hold a bar.
        const qsizetype stop = std::min(end, start + columns);
        QList<Span>& bars = lines[i];
        qsizetype p = start;
        while (p < stop) {
            const char16_t c = data[p].unicode();
            if (c == u' ' || c == u'\t') {
                ++p;
                continue;
            }
            const std::optional<Syntax::Colour> colour = colourAt(p);
            const qsizetype a = p;
            ++p;
            while (p < end) {
                const char16_t d = data[p].unicode();
                if (d == u' ' || d == u'\t' || colourAt(p) != colour)
                    break;
                ++p;
                if (p >= stop)
                    break;
            }
            const int x = int(a - start);
            // The inner loop can step one unit past the last column, so the width is cut here:
            // with 4 columns, "ab cdef" has its second word at 3, p reaches 5, and the bar is 1
            // wide instead of 2.
            bars.append({x, int(std::min<qsizetype>(columns - x, p - a)), colour});
        }
    }
    return lines;
}

void MinimapView::rebuild()
{
    if (!m_textView)
        return;
    setLines(build(m_textView->text(), m_textView->index().starts(), m_textView->colourRuns(), columnsFor(width())),
             columnsFor(width()));
}

void MinimapView::setLines(Lines lines, int columns)
{
    m_lines = std::move(lines);
    m_columns = columns;
    update();
}

qreal MinimapView::offset() const
{
    if (!m_textView)
        return 0;
    const QScrollBar* bar = wholeBar(m_textView);
    // At least 1, so that a text that fits entirely does not divide by zero.
    const qreal range = std::max(bar->maximum() - bar->minimum(), 1);
    const qreal fraction = std::clamp((bar->value() - bar->minimum()) / range, 0.0, 1.0);
    // With 1000 lines the miniature is 2400 high; in a widget 600 high 1800 overflow, and a bar
    // halfway along gives an offset of 900.
    const qreal overflow = std::max(m_lines.size() * lh - height(), 0.0);
    return overflow * fraction;
}

QRectF MinimapView::viewportBox() const
{
    if (!m_textView)
        return {};
    // The editor scrolls by whole lines: its scroll position and visible
    // height are counted in lines already.
    const QScrollBar* bar = wholeBar(m_textView);
    // Continuing that example with a page of 40 lines and a maximum of 960: at value 960 the top
    // is 2304 - 1800 = 504, and the box of 96 ends exactly at the bottom edge.
    const qreal top = bar->value() * lh - offset();
    const qreal visible = std::max(bar->pageStep(), 1);
    return QRectF(1, top, width() - 1, std::max(8.0, visible * lh));
}

void MinimapView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::minimapBackground().in(this));
    p.fillRect(QRectF(0, 0, 1, height()), Theme::hairline().in(this));
    const qreal off = offset();
    const int first = std::max(0, int(std::floor((off + event->rect().top()) / lh)));
    // One past the last line touched by the damaged area, cut to the lines that exist, so a small
    // repaint does not go through the whole text.
    const int last = std::min<int>(int(std::floor((event->rect().bottom() + 1 + off) / lh)) + 1, int(m_lines.size()));
    QColor colours[6];
    for (int c = 0; c < 6; ++c) {
        // Slot 0 is plain text and a colour of value n sits in slot n + 1. The array size and the
        // loop must grow together with the enumeration.
        colours[c] = CodeColours::colour(c == 0 ? std::nullopt : std::optional(Syntax::Colour(c - 1)), palette());
        colours[c].setAlphaF(colours[c].alphaF() * 0.8f);
    }
    for (int i = first; i < last; ++i) {
        const qreal y = i * lh - off;
        for (const Span& bar : m_lines[i]) {
            const QColor& colour = colours[bar.colour ? int(*bar.colour) + 1 : 0];
            // A bar of one thin character still gets 0.8 of width, and barHeight being less than
            // lh leaves a gap between lines.
            p.fillRect(QRectF(bar.x * cw + 6, y, std::max(0.8, bar.w * cw), barHeight), colour);
        }
    }
    if (m_textView) {
        const QRectF box = viewportBox();
        p.fillRect(box, Theme::viewportFill().in(this));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::viewportStroke().in(this), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void MinimapView::scrollToY(qreal y)
{
    if (!m_textView)
        return;
    QScrollBar* bar = wholeBar(m_textView);
    const qreal line = (y + offset()) / lh;
    const qreal target = line - bar->pageStep() / 2.0;
    bar->setValue(int(std::lround(std::clamp(target, 0.0, double(std::max(bar->maximum(), 0))))));
    update();
}

void MinimapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        scrollToY(event->position().y());
}

void MinimapView::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no single button, so the held ones are tested instead.
    if (event->buttons() & Qt::LeftButton)
        scrollToY(event->position().y());
}
