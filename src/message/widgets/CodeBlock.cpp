// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/widgets/CodeBlock.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "message/widgets/CodeFrame.h"
#include "message/widgets/FittedTextView.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

using CodeFrame::captionFont;
using CodeFrame::withAlpha;

} // namespace

// Shows a code block with ready-made text views: a gutter and a code view side by side in a
// sideways scroll area, under a header and above an optional note. The constructor builds the
// parts, then applyColours fills both views with text and formats and has fitArea set the area's
// height. A palette change runs applyColours again, and a resize runs fitArea, since the width
// decides whether the scroll bar takes up room. A limit below one line counts as one.
CodeBlock::CodeBlock(const QString& code, const QString& language, int maxLines, QWidget* parent)
    : QFrame(parent), m_block{code, language, std::max(1, maxLines)}
{
    setAccessibleName(tr("Bloque de código %1").arg(m_block.title()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    // Leaves a pixel on every side for the outline that paintEvent draws; fitArea subtracts the
    // same two pixels from the width.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    const CodeFrame::Header header = CodeFrame::header(this, m_block.title());
    m_header = header.bar;
    m_title = header.title;
    m_copy = header.copy;
    connect(m_copy, &QToolButton::clicked, this, &CodeBlock::copyCode);
    column->addWidget(m_header);

    auto* lines = new QWidget;
    auto* row = new QHBoxLayout(lines);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    const QFont mono = TypeScale::monoCallout();
    m_gutter = new FittedTextView(lines);
    m_gutter->setFont(mono);
    m_gutter->setNoWrap(true);
    // Without interaction or focus the numbers stay out of a selection and out of the tab order.
    m_gutter->setTextInteractionFlags(Qt::NoTextInteraction);
    m_gutter->setFocusPolicy(Qt::NoFocus);
    m_gutter->setAccessibleName(tr("Números de línea"));
    m_code = new FittedTextView(lines);
    m_code->setFont(mono);
    m_code->setNoWrap(true);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_code->setAccessibleName(tr("Código"));
    row->addWidget(m_gutter, 0, Qt::AlignTop);
    row->addWidget(m_code, 0, Qt::AlignTop);
    // Takes up the spare width, so short lines stay next to their numbers at the left.
    row->addStretch(1);

    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidget(lines);
    m_area->setWidgetResizable(true);
    // fitArea makes the area as tall as its content, so there is nothing to scroll vertically.
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_area->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns the background fill on; a filled background would cover
    // the frame's tint.
    lines->setAutoFillBackground(false);
    column->addWidget(m_area);

    if (m_block.hiddenCount() > 0) {
        m_note = new QLabel(this);
        // Plain text keeps the label from guessing that its content is rich text.
        m_note->setTextFormat(Qt::PlainText);
        m_note->setText(m_block.note());
        m_note->setFont(captionFont());
        m_note->setContentsMargins(10, 0, 10, 6);
        column->addWidget(m_note);
    }
    // Comes last, as it uses the title, the note, both views and the area.
    applyColours();
}

void CodeBlock::copyCode() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_block.code);
}

void CodeBlock::applyColours()
{
    const QPalette pal = palette();
    const QColor primary = pal.color(QPalette::WindowText);
    const QColor secondary = withAlpha(primary, 0.6);
    const QColor tertiary = withAlpha(primary, 0.3);

    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, secondary);
    m_title->setPalette(titlePalette);
    // Null when no line is hidden.
    if (m_note)
        m_note->setPalette(titlePalette);

    // The gutter: one right-aligned number per shown line.
    m_gutter->setAttributedText(AttributedText::plainText(m_block.lineNumbers()));
    QTextCursor cursor(m_gutter->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    // The formats are merged into the text just set, so this has to come after it on every call.
    cursor.mergeBlockFormat(right);
    QTextCharFormat numbers;
    numbers.setForeground(tertiary);
    cursor.mergeCharFormat(numbers);

    m_code->setAttributedText(m_block.coloured());
    // The text has been set anew, so the height is measured again.
    fitArea();
    update();
}

// The code area is as tall as its lines, plus the sideways scroll bar when
// the lines are wider than the block.
void CodeBlock::fitArea()
{
    const QSize lines = m_area->widget()->sizeHint();
    // The area spans the block inside its 1-pixel border; before the block
    // has its width, the lines are taken to fit.
    const bool wide = testAttribute(Qt::WA_Resized) && lines.width() > width() - 2;
    // In a block 300 wide the area has 298 pixels: lines of 298 fit, lines of 299 add the bar's
    // height.
    const int bar = wide ? m_area->horizontalScrollBar()->sizeHint().height() : 0;
    const int height = lines.height() + bar;
    // Setting a height asks for a new layout, which can resize the block and lead back here;
    // leaving an equal height alone ends that round.
    if (m_area->height() != height || m_area->minimumHeight() != height)
        m_area->setFixedHeight(height);
}

void CodeBlock::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fitArea();
}

void CodeBlock::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // applyColours sets palettes on the children, not on the block itself, so it does not bring
    // this event back.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void CodeBlock::paintEvent(QPaintEvent*)
{
    CodeFrame::paint(this, m_header->geometry().bottom());
}
