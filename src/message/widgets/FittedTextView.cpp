// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/widgets/FittedTextView.h"

#include <algorithm>

#include <QEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QWheelEvent>
#include <cmath>

#include "message/widgets/AttributedTextColours.h"
#include "ui/widgets/Theme.h"

FittedTextView::FittedTextView(QWidget* parent) : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Links are never followed by the view itself; the view that holds it
    // decides.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FittedTextView::setNoWrap(bool noWrap)
{
    m_noWrap = noWrap;
    setLineWrapMode(noWrap ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    QSizePolicy policy(noWrap ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Maximum);
    policy.setHeightForWidth(!noWrap);
    setSizePolicy(policy);
    updateGeometry();
}

void FittedTextView::setAttributedText(const AttributedText& text)
{
    m_text = text;
    rebuild();
}

void FittedTextView::rebuild()
{
    QTextDocument* doc = document();
    doc->clear();
    doc->setDefaultFont(font());
    // Laid out at the width it shows at: its own once it has one (its
    // resize may still be on its way while it is hidden), else its parent's,
    // the width a message's prose takes and most often the one it gets.
    if (!m_noWrap) {
        const int width = shownWidth();
        if (width > 0 && doc->textWidth() != width)
            doc->setTextWidth(width);
    }
    QTextCursor cursor(doc);
    // One edit block: the document is laid out once at its end, not again
    // after every run.
    cursor.beginEditBlock();
    fill(cursor, palette());
    // The blocks keep their shaped glyphs after being laid out, so a paint
    // draws them as they are instead of shaping every line again.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    cursor.endEditBlock();
    m_measures.fill(Measure());
    updateGeometry();
}

void FittedTextView::fill(QTextCursor& cursor, const QPalette& pal)
{
    QTextCharFormat plain;
    plain.setForeground(pal.color(QPalette::Text));
    insert(cursor, m_text, plain, pal);
}

void FittedTextView::insert(QTextCursor& cursor, const AttributedText& text, const QTextCharFormat& plain,
                            const QPalette& pal)
{
    // Links in a blue that reads on both the light and the dark surfaces.
    static const Theme::Colour link = Theme::dyn(QColor(0x0a, 0x63, 0xd2), QColor(0x5c, 0xae, 0xff));
    const QColor linkColour = link.in(pal);
    // Runs are ordered and do not overlap; the gaps between them are plain.
    qsizetype at = 0;
    const auto insertPlain = [&](qsizetype end) {
        if (end > at)
            cursor.insertText(text.text.mid(at, end - at), plain);
        at = std::max(at, end);
    };
    for (const AttributedText::Run& run : text.runs) {
        insertPlain(run.start);
        QTextCharFormat format = plain;
        if (run.emphasis)
            format.setFontItalic(true);
        if (run.strong)
            format.setFontWeight(QFont::Bold);
        if (run.strikethrough)
            format.setFontStrikeOut(true);
        if (run.code) {
            format.setFontFamilies(Theme::withEmoji(Theme::monospacedFamily()));
            format.setFontFixedPitch(true);
        }
        if (run.colour)
            format.setForeground(AttributedTextColours::colour(*run.colour, pal));
        if (run.link) {
            format.setAnchor(true);
            format.setAnchorHref(*run.link);
            format.setForeground(linkColour);
            format.setFontUnderline(true);
        }
        cursor.insertText(text.text.mid(run.start, run.length), format);
        at = run.start + run.length;
    }
    insertPlain(text.text.size());
}

int FittedTextView::heightForWidth(int width) const
{
    QTextDocument* doc = document();
    if (m_noWrap)
        return int(std::ceil(doc->size().height()));
    const auto remember = [this](int w, int h) {
        std::move_backward(m_measures.begin(), m_measures.end() - 1, m_measures.end());
        m_measures.front() = Measure{w, h};
        return h;
    };
    for (auto it = m_measures.begin(); it != m_measures.end(); ++it) {
        if (it->width == width) {
            const Measure found = *it;
            std::move_backward(m_measures.begin(), it, it + 1);
            m_measures.front() = found;
            return found.height;
        }
    }
    if (doc->textWidth() == width)
        return remember(width, int(std::ceil(doc->size().height())));
    // Measured at the asked width, then laid out again at the view's own,
    // so the shown text keeps the wrapping of its real width. A text not
    // laid out at a width yet (the view's own is set on its first resize)
    // stays at the one asked, most often the one it then gets.
    const qreal own = doc->textWidth();
    doc->setTextWidth(std::max(1, width));
    const int height = int(std::ceil(doc->size().height()));
    if (own > 0)
        doc->setTextWidth(own);
    return remember(width, height);
}

int FittedTextView::shownWidth() const
{
    if (testAttribute(Qt::WA_Resized))
        return width() - 2 * frameWidth();
    return parentWidget() ? parentWidget()->width() : 0;
}

QSize FittedTextView::sizeHint() const
{
    QTextDocument* doc = document();
    if (m_noWrap) {
        doc->setTextWidth(-1);
        return {int(std::ceil(doc->idealWidth())) + 2, int(std::ceil(doc->size().height()))};
    }
    // At the width the text is laid out at, so that asking does not lay it
    // out at another.
    const int laidOut = int(doc->textWidth());
    const int width = laidOut > 0 ? laidOut + 2 * frameWidth() : std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize FittedTextView::minimumSizeHint() const
{
    return m_noWrap ? sizeHint() : QSize(40, heightForWidth(std::max(width(), 40)));
}

void FittedTextView::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        rebuild();
}

void FittedTextView::resizeEvent(QResizeEvent* event)
{
    // A text already laid out at the new width (given before the view was
    // shown) is not laid out again; its scroll range is still brought up to
    // date.
    if (!m_noWrap && event->oldSize().width() != event->size().width()
        && document()->textWidth() == viewport()->width()) {
        QResizeEvent same(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QTextBrowser::resizeEvent(&same);
    } else {
        QTextBrowser::resizeEvent(event);
    }
    if (!m_noWrap && heightForWidth(viewport()->width()) != height())
        updateGeometry();
}

void FittedTextView::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
