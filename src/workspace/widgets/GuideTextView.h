// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "catalogue/CompiledRegex.h"
#include "workspace/SyntaxColouring.h"
#include "workspace/widgets/DocumentIndex.h"

// The editor's text view: plain text on the palette of code, with the
// indentation guides behind it, the colour runs and find marks of the last
// pass painted over it, an orange caret and the palette's selection colour.
//
// The text in the document differs from the file's text in one way only: a
// carriage return is kept as the private character U+E00D, because the
// document would otherwise take it for a line break and lose it. text()
// gives the file's text back.
class GuideTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit GuideTextView(QWidget* parent = nullptr);

    // The text as the file holds it.
    QString text() const;
    // Replaces the whole text: keeping the undo history, or starting a new
    // one.
    void replaceText(const QString& text, bool keepUndo);

    DocumentIndex& index() { return m_index; }
    const DocumentIndex& index() const { return m_index; }

    int guideStep() const { return m_guideStep; }
    void setGuideStep(int step);
    bool guidesEnabled() const { return m_guidesEnabled; }
    void setGuidesEnabled(bool enabled);

    // The indentation level of a 0-based line, in columns: its leading
    // white space, or for a blank line the smaller of the levels of the
    // nearest lines with content within 40 lines before and after it.
    static int indent(int line, const QString& text, const QList<qsizetype>& starts, int step);
    int indent(int line) const;

    // The colour runs and marks shown, kept in place while the text is
    // edited until the next pass replaces them.
    const QList<SyntaxColouring::Span>& colourRuns() const { return m_spans; }
    const QList<TextRange>& marks() const { return m_marks; }
    void setColouring(QList<SyntaxColouring::Span> spans, QList<TextRange> marks);

    // Appearance colours from the current palette.
    void applyTheme();

    // What the gutter needs of the layout.
    QTextBlock firstVisibleBlockPublic() const { return firstVisibleBlock(); }
    QPointF contentOffsetPublic() const { return contentOffset(); }
    QRectF blockGeometry(const QTextBlock& block) const { return blockBoundingGeometry(block); }

    // The x of a guide column inside the viewport, and the guide bars of the
    // visible lines as drawn (for the checks of the look).
    qreal guideX(int column) const;
    QList<QRectF> guideBars() const;

    static QChar carriageReturnStandIn() { return QChar(0xE00D); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void shift(int position, int removed, int added);
    QList<QTextLayout::FormatRange> formats(const QTextBlock& block, int selStart, int selEnd) const;
    void restartCaretBlink();
    void drawBlock(QPainter& p, const QTextBlock& block, const QPointF& offset, const QRect& area, int selStart,
                   int selEnd) const;

    DocumentIndex m_index;
    mutable QString m_fileText; // text(), kept until the next change
    mutable bool m_fileTextStale = true;
    int m_guideStep = 2;
    bool m_guidesEnabled = true;
    QList<SyntaxColouring::Span> m_spans;
    QList<TextRange> m_marks;
    int m_blinkTimer = 0;
    bool m_caretOn = true;
};
