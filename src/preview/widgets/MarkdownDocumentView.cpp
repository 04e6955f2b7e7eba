// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/MarkdownDocumentView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

#include "base/L10n.h"
#include "message/PreviewBlocks.h"
#include "message/SafeMarkdown.h"
#include "message/widgets/CodeBlock.h"
#include "message/widgets/MessageText.h"
#include "preview/MarkdownDocument.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

// Shows Markdown text as a column of widgets that is built piece by piece. setText turns the text
// into rows and groups them into sections; buildNext then makes one widget for the next section, a
// text view for prose or a CodeBlock for code. fill decides how many sections are needed by adding
// up the heights of the views so far, and runs again whenever the view scrolls, resizes, is shown
// or changes its scroll range. The index m_next ties these together: it only moves forward until
// setText sets it back to 0.
constexpr int rowSpacing = 8;
constexpr int padding = 20;

// Levels 1 and 2 have their own fonts; any other level, such as 3 or 6, gets the headline font.
QFont headingFont(int level)
{
    if (level == 1)
        return TypeScale::title1();
    if (level == 2)
        return TypeScale::title2();
    return TypeScale::headline();
}

} // namespace

// The rows are stored in the initialiser list because fill reads m_rows, so they must be in place
// before rebuild runs.
MarkdownSectionView::MarkdownSectionView(QList<MarkdownRow> rows, QWidget* parent)
    : FittedTextView(parent), m_rows(std::move(rows))
{
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
                            | Qt::LinksAccessibleByKeyboard);
    setAccessibleName(tr_("Documento"));
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { MessageText::openLink(url); });
    rebuild();
}

// Writes one text block for each row that is not blank. Each row passes through two switches: the
// first sets the block's margins and font, the second inserts its text.
void MarkdownSectionView::fill(QTextCursor& cursor, const QPalette& pal)
{
    const QFont body = TypeScale::body();
    cursor.document()->setDefaultFont(body);
    QTextCharFormat plain;
    plain.setFont(body);
    plain.setForeground(pal.color(QPalette::Text));
    QTextCharFormat secondary = plain;
    secondary.setForeground(pal.color(QPalette::PlaceholderText));
    const QFontMetricsF metrics(body);
    // Width of the bullet and its space in the body font, used for a hanging indent. With an
    // indent of 16 and a marker of 14, the left margin is 30 and the first line starts at 30 - 14
    // = 16, so wrapped lines align with the text and not with the bullet.
    const qreal marker = metrics.horizontalAdvance(u"•\u2002"_s);

    bool first = true;
    for (const MarkdownRow& row : m_rows) {
        if (row.kind == MarkdownRow::Kind::blank)
            continue;
        QTextBlockFormat block;
        block.setTopMargin(first ? 0 : rowSpacing);
        QTextCharFormat format = plain;
        switch (row.kind) {
        case MarkdownRow::Kind::heading:
            // Added to the spacing already set: a heading gets 8 + 6 = 14 above it, or 6 when it
            // is the first row.
            block.setTopMargin(block.topMargin() + 6);
            format.setFont(headingFont(row.level));
            break;
        case MarkdownRow::Kind::bullet:
            block.setLeftMargin(row.indent + marker);
            block.setTextIndent(-marker);
            break;
        case MarkdownRow::Kind::quote:
            block.setLeftMargin(12);
            format = secondary;
            break;
        case MarkdownRow::Kind::tableRow:
            format.setFont(TypeScale::monoCallout());
            break;
        case MarkdownRow::Kind::rule:
            // The line is a property of an otherwise empty block, so the second switch inserts no
            // text for it.
            block.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                              QTextLength(QTextLength::PercentageLength, 100));
            break;
        default:
            break;
        }
        // A text document starts with one empty block. The first row takes it over, since
        // inserting another would leave an empty line at the top.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, format);
        cursor.setBlockCharFormat(format);
        first = false;
        switch (row.kind) {
        case MarkdownRow::Kind::tableRow:
            // Table rows are shown as they stand: no Markdown at all.
            cursor.insertText(row.text, format);
            break;
        case MarkdownRow::Kind::rule:
            break;
        case MarkdownRow::Kind::bullet:
            cursor.insertText(u"•\u2002"_s, format);
            FittedTextView::insert(cursor, SafeMarkdown::attributed(row.text), format, pal);
            break;
        default:
            FittedTextView::insert(cursor, SafeMarkdown::attributed(row.text), format, pal);
            break;
        }
    }
}

MarkdownDocumentView::MarkdownDocumentView(const QString& text, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(tr_("Vista con formato"));
    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(0);
    m_column = new QWidget(content);
    m_column->setMaximumWidth(columnWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(rowSpacing);
    // This stretch must exist before the first section is built: buildNext inserts at count - 1,
    // just ahead of it.
    m_layout->addStretch(1);
    row->addStretch(0);
    row->addWidget(m_column, 1);
    row->addStretch(0);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownDocumentView::fill);
    // New sections change the scroll range once they are laid out, so fill gets another chance to
    // check whether enough has been built.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &MarkdownDocumentView::fill);
    setText(text);
}

// Replaces everything, even when the text is equal to the old one. The old views are deleted and
// the counters reset before fill runs, as it would otherwise measure views of the previous text.
void MarkdownDocumentView::setText(const QString& text)
{
    m_text = text;
    qDeleteAll(m_views);
    m_views.clear();
    m_sections.clear();
    m_next = 0;
    m_builtRows = 0;
    m_rows = MarkdownDocument::rows(PreviewBlocks::split(text));
    // Code rows stand alone; prose rows go in sections of at most 40.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool code = m_rows.at(i).kind == MarkdownRow::Kind::code;
        // For 45 prose rows, a code row and 3 more prose rows this gives sections of 40, 5, 1 and
        // 3. Blank rows count towards the 40 although they draw nothing.
        if (code || m_sections.isEmpty() || m_sections.last().code || m_sections.last().count >= sectionRows)
            m_sections.append(Section{i, 1, code});
        else
            ++m_sections.last().count;
    }
    fill();
}

// Width used to measure views before the layout has placed them. A viewport of 900 offers 860 and
// gives 760, one of 300 gives 260, and a very narrow one gives 40 at the least.
int MarkdownDocumentView::contentWidth() const
{
    const int offered = viewport()->width() - 2 * padding;
    return std::clamp(offered, 40, columnWidth);
}

int MarkdownDocumentView::viewHeight(QWidget* view, int width) const
{
    return view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
}

// Builds sections until they reach two screens below the part in view.
void MarkdownDocumentView::fill()
{
    // Adding a view can move the scroll bar and so call fill again; the flag makes such a nested
    // call return at once.
    if (m_filling || fullyBuilt())
        return;
    m_filling = true;
    const int width = contentWidth();
    // At least 200, so that a viewport that has no real height yet still gets some content.
    const int screen = std::max(viewport()->height(), 200);
    // Scrolled to 1000 with a viewport of 600, this asks for content down to 2800: the visible
    // part ends at 1600 and two more screens follow.
    const int wanted = verticalScrollBar()->value() + 3 * screen;
    // Summed afresh on each call, because the height of wrapped text changes with the width.
    int built = 0;
    for (QWidget* view : std::as_const(m_views))
        built += viewHeight(view, width) + rowSpacing;
    while (!fullyBuilt() && built < wanted) {
        buildNext();
        built += viewHeight(m_views.last(), width) + rowSpacing;
    }
    m_filling = false;
}

// Needs at least one unbuilt section, so callers check fullyBuilt first. The new view is a child
// of m_column and is also listed in m_views, which setText uses to delete it.
void MarkdownDocumentView::buildNext()
{
    const Section section = m_sections.at(m_next++);
    QWidget* view = nullptr;
    if (section.code) {
        const MarkdownRow& row = m_rows.at(section.first);
        view = new CodeBlock(row.text, row.language, row.maxLines, m_column);
    } else {
        view = new MarkdownSectionView(m_rows.mid(section.first, section.count), m_column);
    }
    m_builtRows += int(section.count);
    // Before the closing stretch.
    m_layout->insertWidget(m_layout->count() - 1, view);
    m_views.append(view);
}

// Ignores the scroll position. It advances the same m_next as fill, so later calls of fill find
// nothing left to do.
void MarkdownDocumentView::buildAll()
{
    while (!fullyBuilt())
        buildNext();
}

// The base class runs first so that fill sees the new viewport size; a taller viewport needs more
// sections.
void MarkdownDocumentView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fill();
}

void MarkdownDocumentView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    fill();
}
