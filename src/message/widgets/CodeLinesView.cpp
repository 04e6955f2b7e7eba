// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/widgets/CodeLinesView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <bitset>
#include <cmath>

#include "base/Futures.h"
#include "message/widgets/CodeFrame.h"
#include "message/ColourCache.h"
#include "message/widgets/AttributedTextColours.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

using CodeFrame::captionFont;
using CodeFrame::withAlpha;

// Draws a code block's numbered lines by hand, laying out just the lines a repaint touches. The
// constructor records where each line starts in the shown text; selection, colour runs and mouse
// positions are all offsets into that same text. An inner widget receives paint, mouse and key
// events and passes them to the block, which places its children itself and reports a height for
// its width. Colours come from a shared cache or a background run started by the first paint;
// until they arrive the lines are drawn plain.
constexpr int padding = 10; // around the lines
constexpr int gutterGap = 12;

} // namespace

QFont CodeLinesView::linesFont()
{
    return TypeScale::monoCallout();
}

// The painted part of the block: it hands every event to the block.
class CodeLinesPaint final : public QWidget
{
public:
    // Created inside the owner's constructor, so it uses only static functions of the owner here.
    explicit CodeLinesPaint(CodeLinesView* owner) : QWidget(owner), m_owner(owner)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::IBeamCursor);
        setAccessibleName(CodeLinesView::tr("Código"));
        setAccessibleDescription(CodeLinesView::tr("Líneas numeradas del bloque de código"));
        // This widget paints no background of its own, so the frame's tint beneath has to show
        // through.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        setFont(CodeLinesView::linesFont());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_owner->paintLines(painter, event->rect());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        const qsizetype at = m_owner->offsetAt(event->position().toPoint());
        // With Shift the anchor stays: after a click at 5, Shift and a click at 12 select 5 to 12.
        // A plain click sets both ends to the same offset, which clears the selection.
        m_owner->setSelection(event->modifiers() & Qt::ShiftModifier ? m_owner->m_anchor : at, at);
        m_owner->m_dragging = true;
        setFocus(Qt::MouseFocusReason);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The anchor is the pressed offset, so dragging back past it turns the selection round.
        if (m_owner->m_dragging)
            m_owner->setSelection(m_owner->m_anchor, m_owner->offsetAt(event->position().toPoint()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_owner->m_dragging = false;
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // A double click takes the word (letters, digits, underscores).
        const qsizetype at = m_owner->offsetAt(event->position().toPoint());
        const QString& text = m_owner->m_shown;
        // Checks the bounds first, so the searches below stop at either end of the text.
        const auto word = [&](qsizetype i) {
            return i >= 0 && i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i) == u'_');
        };
        qsizetype start = at;
        qsizetype end = at;
        while (word(start - 1))
            --start;
        while (word(end))
            ++end;
        // In "foo_bar(x)" a double click at 4 gives 0 to 7. Between two other characters both ends
        // stay at `at`, an empty selection.
        m_owner->setSelection(start, end);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            m_owner->copySelection();
            return;
        }
        if (event->matches(QKeySequence::SelectAll)) {
            m_owner->selectAll();
            return;
        }
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            QScrollBar* bar = m_owner->m_bar;
            // The bar limits the value to its range, so at the ends, or with everything in view,
            // the keys change nothing.
            bar->setValue(bar->value() + (event->key() == Qt::Key_Left ? -1 : 1) * bar->singleStep());
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // Sideways turns move the lines; the rest goes to whatever scrolls
        // the block itself.
        const QPoint delta = event->angleDelta();
        if (delta.x() != 0 && std::abs(delta.x()) > std::abs(delta.y()) && m_owner->m_bar->maximum() > 0) {
            // Half of the turn becomes pixels: a delta of -120 moves the lines on by 60.
            m_owner->m_bar->setValue(m_owner->m_bar->value() - delta.x() / 2);
            event->accept();
            return;
        }
        // An ignored wheel event goes on to the parent widget, so a block inside a scrolled page
        // does not hold the page still.
        event->ignore();
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        QAction* copy = menu.addAction(CodeLinesView::tr("Copiar"), QKeySequence::Copy);
        copy->setEnabled(m_owner->hasSelection());
        QObject::connect(copy, &QAction::triggered, m_owner, &CodeLinesView::copySelection);
        QAction* all = menu.addAction(CodeLinesView::tr("Copiar todo el código"));
        QObject::connect(all, &QAction::triggered, m_owner, &CodeLinesView::copyCode);
        menu.addSeparator();
        QAction* select = menu.addAction(CodeLinesView::tr("Seleccionar todo"), QKeySequence::SelectAll);
        QObject::connect(select, &QAction::triggered, m_owner, &CodeLinesView::selectAll);
        // Returns once the menu has closed, so the menu can live on the stack.
        menu.exec(event->globalPos());
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        // The selection's colours depend on focus, so gaining or losing it needs a repaint.
        update();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    CodeLinesView* m_owner;
};

// m_shown is taken from m_block, which therefore has to be initialised first. A limit of zero or
// less becomes one line.
CodeLinesView::CodeLinesView(const QString& code, const QString& language, int maxLines, QWidget* parent)
    : QFrame(parent), m_block{code, language, std::max(1, maxLines)}, m_shown(m_block.shownCode())
{
    setAccessibleName(tr("Bloque de código %1").arg(m_block.title()));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends on the width, because a narrow block needs the scroll bar; this makes
    // layouts ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // The offset of each line's first character. "ab\n\nc" gives 0, 3 and 4; an empty text still
    // has its one line at 0.
    m_lineStarts.push_back(0);
    for (qsizetype i = m_shown.indexOf(u'\n'); i >= 0; i = m_shown.indexOf(u'\n', i + 1))
        m_lineStarts.push_back(i + 1);

    const CodeFrame::Header header = CodeFrame::header(this, m_block.title());
    m_header = header.bar;
    m_title = header.title;
    m_copy = header.copy;
    connect(m_copy, &QToolButton::clicked, this, &CodeLinesView::copyCode);

    m_lines = new CodeLinesPaint(this);
    m_bar = new QScrollBar(Qt::Horizontal, this);
    m_bar->setAccessibleName(tr("Desplazamiento lateral del código"));
    // Stays hidden until placeBar knows the width.
    m_bar->hide();
    connect(m_bar, &QScrollBar::valueChanged, m_lines, qOverload<>(&QWidget::update));

    if (m_block.hiddenCount() > 0) {
        m_note = new QLabel(this);
        m_note->setTextFormat(Qt::PlainText);
        m_note->setText(m_block.note());
        m_note->setFont(captionFont());
        m_note->setContentsMargins(10, 0, 10, 6);
    }
    applyColours();
}

int CodeLinesView::lineHeight() const
{
    return QFontMetrics(m_lines->font()).lineSpacing();
}

int CodeLinesView::linesHeight() const
{
    // Ten lines of 16 pixels take 180 with the padding above and below.
    return 2 * padding + shownLineCount() * lineHeight();
}

int CodeLinesView::gutterWidth() const
{
    // The last line's number has the most digits, so its width serves for all of them.
    return QFontMetrics(m_lines->font()).horizontalAdvance(QString::number(shownLineCount()));
}

// Measures every line on the first call and keeps the result; a negative value means not yet
// measured. This is the costly path that needsBar tries to avoid.
int CodeLinesView::contentWidth() const
{
    if (m_contentWidth < 0) {
        const QFontMetrics metrics(m_lines->font());
        int widest = 0;
        for (int i = 0; i < shownLineCount(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(lineText(i)));
        m_contentWidth = padding + gutterWidth() + gutterGap + widest + padding;
    }
    return m_contentWidth;
}

// Decides whether the lines are wider than the block. A known content width answers at once;
// otherwise the longest line's length gives a lower and an upper bound, and the exact measurement
// is made when neither settles it.
bool CodeLinesView::needsBar(int width) const
{
    if (m_contentWidth < 0) {
        // Most code is printable ASCII, Latin letters and punctuation
        // (dashes, quotes, the ellipsis), each in the code font itself: in a
        // font of fixed pitch a line of those is as wide as its length times
        // its characters' advances, so the longest line against the
        // narrowest and the widest of them most often settles whether a line
        // is wider than the block without shaping every line.
        if (m_longestPlainLine == unknownLength) {
            // Length times advance says nothing in a proportional font, so there the scan below is
            // skipped.
            m_longestPlainLine = QFontInfo(m_lines->font()).fixedPitch() ? 0 : notPlain;
            const QFontMetricsF metrics(m_lines->font());
            const QRawFont primary = QRawFont::fromFont(m_lines->font());
            // One bit for each code unit that `plain` can accept, the highest being 0x203a; the
            // range test comes first and keeps the index inside.
            std::bitset<0x203b> seen;
            bool any = false;
            const auto plain = [&](char16_t c) {
                // Not the soft hyphen, which the line may not show, nor
                // controls, spaces of no width or marks of direction.
                const bool simple = (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x250 && c != 0xad)
                                    || (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x203b);
                if (!simple)
                    return false;
                // Each distinct character is measured once, however often it occurs.
                if (seen[c])
                    return true;
                // A character the font lacks would be drawn from another font, with an advance
                // these bounds do not cover.
                if (!primary.isValid() || !primary.supportsCharacter(QChar(c)))
                    return false;
                seen[c] = true;
                const qreal advance = metrics.horizontalAdvance(QChar(c));
                m_plainAdvances =
                    any ? std::pair(std::min(m_plainAdvances.first, advance), std::max(m_plainAdvances.second, advance))
                        : std::pair(advance, advance);
                any = true;
                return true;
            };
            for (size_t line = 0; m_longestPlainLine >= 0 && line < m_lineStarts.size(); ++line) {
                const qsizetype start = m_lineStarts[line];
                // The 1 leaves out the line feed; the last line has none and runs to the end of
                // the text.
                const qsizetype end = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] - 1 : m_shown.size();
                for (qsizetype i = start; i < end; ++i) {
                    if (!plain(m_shown[i].unicode())) {
                        // One such character anywhere rules out the estimate for the whole block;
                        // the negative value also ends the outer loop.
                        m_longestPlainLine = notPlain;
                        break;
                    }
                }
                if (m_longestPlainLine >= 0)
                    m_longestPlainLine = std::max(m_longestPlainLine, end - start);
            }
        }
        if (m_longestPlainLine >= 0) {
            // The room for code alone: a block 400 wide with a gutter of 16 leaves 400 - 2 - 48 =
            // 350. At an advance of 7.2, 48 characters need at most 347 and fit, while 49 need at
            // least 351 and call for the bar.
            const double room = double(width) - 2 - (padding + gutterWidth() + gutterGap + padding);
            const double longest = double(m_longestPlainLine);
            // Advances are fractional, widths whole pixels: a pixel spare
            // either way.
            if (std::ceil(longest * m_plainAdvances.second) + 1 <= room)
                return false;
            if (std::floor(longest * m_plainAdvances.first) - 1 > room)
                return true;
        }
    }
    // The 2 is the frame's pixel on either side.
    return contentWidth() > width - 2;
}

// Adds up the parts placeBar stacks, so the two have to change together: a header of 24, lines of
// 180, a bar of 14 and a note of 18 give 238 with the border.
int CodeLinesView::heightForWidth(int width) const
{
    int height = 2 + m_header->sizeHint().height() + linesHeight();
    if (needsBar(width))
        height += m_bar->sizeHint().height();
    if (m_note)
        height += m_note->sizeHint().height();
    return height;
}

QSize CodeLinesView::sizeHint() const
{
    // Before the first layout the width says little, so the hint assumes at least 200.
    const int width = std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize CodeLinesView::minimumSizeHint() const
{
    return {80, heightForWidth(std::max(width(), 80))};
}

void CodeLinesView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeBar();
}

// Stacks header, lines, bar and note from the top, `y` being the next free row. It runs on every
// resize, as the width alone can bring the bar or take it away.
void CodeLinesView::placeBar()
{
    const int inner = width() - 2;
    int y = 1;
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(1, y, inner, headerHeight);
    y += headerHeight;
    m_lines->setGeometry(1, y, inner, linesHeight());
    y += linesHeight();
    const bool wide = needsBar(width());
    m_bar->setVisible(wide);
    if (wide) {
        const int barHeight = m_bar->sizeHint().height();
        m_bar->setGeometry(1, y, inner, barHeight);
        // The value is the count of pixels hidden at the left: content 500 wide in a block of 300
        // scrolls from 0 to 202.
        m_bar->setRange(0, contentWidth() - inner);
        m_bar->setPageStep(inner);
        m_bar->setSingleStep(QFontMetrics(m_lines->font()).averageCharWidth() * 4);
        y += barHeight;
    } else {
        // Painting and offsetAt subtract the bar's value even while it is hidden, so it has to
        // return to 0 once everything fits.
        m_bar->setValue(0);
        m_bar->setRange(0, 0);
    }
    if (m_note)
        m_note->setGeometry(1, y, inner, m_note->sizeHint().height());
}

void CodeLinesView::applyColours()
{
    const QColor secondary = withAlpha(palette().color(QPalette::WindowText), 0.6);
    QPalette titlePalette = m_title->palette();
    // Both roles: inside a scroll area's viewport a label draws with Text.
    titlePalette.setColor(QPalette::WindowText, secondary);
    titlePalette.setColor(QPalette::Text, secondary);
    m_title->setPalette(titlePalette);
    if (m_note)
        m_note->setPalette(titlePalette);
    // The lines look up their colours from the palette at every paint, so a repaint is enough and
    // nothing is coloured again.
    update();
}

void CodeLinesView::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// Called from painting, so a block that is never drawn is never coloured. A cache hit colours the
// current paint; a miss starts one background run.
void CodeLinesView::ensureColoured()
{
    // Repaints during a run must not start a second one.
    if (m_colours || m_colouring)
        return;
    m_colours = ColourCache::shared().find(m_shown, m_block.language);
    if (m_colours)
        return;
    // A block gone before its colouring ends takes nothing.
    m_colouring = true;
    // The lambda takes copies of the code and language, because it runs on another thread and may
    // outlast the block.
    Futures::whenDone(QtConcurrent::run([code = m_shown, language = m_block.language] {
                          return ColourCache::shared().coloured(code, language);
                      }),
                      this, [this](const std::shared_ptr<const AttributedText>& colours) {
                          m_colours = colours;
                          m_colouring = false;
                          m_lines->update();
                      });
}

QString CodeLinesView::lineText(int line) const
{
    const qsizetype start = m_lineStarts[size_t(line)];
    const qsizetype end = size_t(line) + 1 < m_lineStarts.size() ? m_lineStarts[size_t(line) + 1] - 1 : m_shown.size();
    return m_shown.mid(start, end - start);
}

qsizetype CodeLinesView::offsetAt(const QPoint& point) const
{
    // Points above or below the lines go to the first or last one, which lets a drag leave the
    // widget. With lines of 16, y = 45 gives (45 - 10) / 16 = 2, the third line.
    const int line = std::clamp((point.y() - padding) / std::max(1, lineHeight()), 0, shownLineCount() - 1);
    const QString text = lineText(line);
    // Undoes the shift paintLines applies: the code starts right of the gutter and moves left by
    // the bar's value.
    const int x = point.x() - (padding + gutterWidth() + gutterGap) + m_bar->value();
    QTextLayout layout(text, m_lines->font());
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    // The layout uses the font of the painted lines, so the offset falls where the character is
    // drawn, even beside characters of other widths.
    const int column = textLine.isValid() ? textLine.xToCursor(std::max(0, x)) : 0;
    return m_lineStarts[size_t(line)] + std::clamp<qsizetype>(column, 0, text.size());
}

// The two ends may come in either order; both are brought into the shown text, so the readers
// below need no bounds checks.
void CodeLinesView::setSelection(qsizetype anchor, qsizetype position)
{
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_shown.size());
    m_position = std::clamp<qsizetype>(position, 0, m_shown.size());
    m_lines->update();
}

void CodeLinesView::selectAll()
{
    setSelection(0, m_shown.size());
}

bool CodeLinesView::hasSelection() const
{
    return m_anchor != m_position;
}

QString CodeLinesView::selectedText() const
{
    const qsizetype start = std::min(m_anchor, m_position);
    // Anchor 12 and position 5 give the seven characters from 5.
    return m_shown.mid(start, std::max(m_anchor, m_position) - start);
}

void CodeLinesView::copyCode() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Takes the full code, whereas a selection, even of everything, covers the shown lines.
    clipboard->setText(m_block.code);
}

void CodeLinesView::copySelection() const
{
    // Without a selection the clipboard keeps what it has.
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void CodeLinesView::paintLines(QPainter& painter, const QRect& exposed)
{
    ensureColoured();
    const QPalette pal = palette();
    const QColor tertiary = withAlpha(pal.color(QPalette::WindowText), 0.3);
    const QFont font = m_lines->font();
    const int height = lineHeight();
    const int gutter = gutterWidth();
    const int codeLeft = padding + gutter + gutterGap;
    const int first = std::clamp((exposed.top() - padding) / std::max(1, height), 0, shownLineCount());
    const int last = std::clamp((exposed.bottom() - padding) / std::max(1, height) + 1, 0, shownLineCount());
    const qsizetype selStart = std::min(m_anchor, m_position);
    const qsizetype selEnd = std::max(m_anchor, m_position);
    QTextCharFormat selected;
    selected.setBackground(pal.color(m_lines->hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    selected.setForeground(
        pal.color(m_lines->hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
    const QColor plain = pal.color(QPalette::Text);

    // The runs cover the shown code in order: the first one that reaches
    // the first painted line is found once, then walked along.
    static const QList<AttributedText::Run> none;
    const QList<AttributedText::Run>& runs = m_colours ? m_colours->runs : none;
    // Skips the runs that end at or before the first line's start: with runs 0 to 4 and 4 to 10, a
    // line starting at 4 begins at the second. The min keeps the index valid when `first` equals
    // the line count.
    qsizetype run =
        std::lower_bound(runs.begin(), runs.end(), m_lineStarts[size_t(std::min(first, shownLineCount() - 1))],
                         [](const AttributedText::Run& r, qsizetype at) { return r.start + r.length <= at; })
        - runs.begin();

    painter.setFont(font);
    // Counts the lines laid out by this paint, starting over each time.
    m_laidOut = 0;
    for (int line = first; line < last; ++line) {
        const int y = padding + line * height;
        painter.setPen(tertiary);
        painter.drawText(QRect(padding, y, gutter, height), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(line + 1));

        const qsizetype start = m_lineStarts[size_t(line)];
        const QString text = lineText(line);
        const qsizetype end = start + text.size();
        QList<QTextLayout::FormatRange> formats;
        for (; run < runs.size() && runs[run].start < end; ++run) {
            const AttributedText::Run& r = runs[run];
            const qsizetype from = std::max(r.start, start);
            const qsizetype to = std::min(r.start + r.length, end);
            if (to > from) {
                QTextCharFormat format;
                format.setForeground(r.colour ? AttributedTextColours::colour(*r.colour, pal) : plain);
                // Formats count from the line's start: a run from 12 to 18 on a line starting at
                // 10 becomes 2, length 6.
                formats.append({int(from - start), int(to - from), format});
            }
            // A run that goes on past this line, such as a long comment, stays current, and the
            // next line takes its share of it.
            if (r.start + r.length > end)
                break;
        }
        // selStart may equal `end`, so a selection that starts with just the line feed is still
        // marked.
        if (selEnd > start && selStart <= end && selEnd > selStart) {
            const qsizetype from = std::max(selStart, start);
            // A selection that runs on past the line shows its line feed.
            const qsizetype to = std::min(selEnd, end);
            // Added after the colour runs, so the selection's colours win where they overlap.
            if (to > from)
                formats.append({int(from - start), int(to - from), selected});
            if (selEnd > end) {
                const QFontMetrics metrics(font);
                const int x = codeLeft + metrics.horizontalAdvance(text) - m_bar->value();
                // The line feed has no glyph, so a strip one average character wide stands for it,
                // on empty lines too.
                painter.fillRect(QRect(x, y, metrics.averageCharWidth(), height), selected.background());
            }
        }
        QTextLayout layout(text, font);
        layout.setFormats(formats);
        layout.beginLayout();
        // No width is set on the line, so the text is not wrapped, however long it is.
        QTextLine textLine = layout.createLine();
        layout.endLayout();
        painter.save();
        // Keeps code scrolled to the left from running over the line numbers, which do not move.
        painter.setClipRect(QRect(codeLeft - 2, y, m_lines->width() - codeLeft + 2, height));
        painter.setPen(plain);
        // Shifts the code by the scrolled distance and centres it in the row, whose height can
        // differ from the laid-out line's.
        layout.draw(&painter, QPointF(codeLeft - m_bar->value(), y + (height - textLine.height()) / 2));
        painter.restore();
        ++m_laidOut;
    }
}

void CodeLinesView::paintEvent(QPaintEvent*)
{
    // Paints the frame on the block itself; the children are drawn over it afterwards.
    CodeFrame::paint(this, m_header->geometry().bottom());
}
