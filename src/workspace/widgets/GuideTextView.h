// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <utility>

#include <QList>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include "catalogue/CompiledRegex.h"
#include "workspace/SyntaxColouring.h"
#include "workspace/widgets/DocumentIndex.h"

class QScrollBar;

// The editor's text view: plain text on the palette of code, with the
// indentation guides behind it, the colour runs and find marks of the last
// pass painted over it, an orange caret and the palette's selection colour.
//
// The text in the document differs from the file's text in one way only: a
// carriage return is kept as the private character U+E00D, because the
// document would otherwise take it for a line break and lose it. text()
// gives the file's text back.
//
// A big text (from bigTextFrom units, or the length the host sets) is not handed to the document whole:
// the document holds a window of it (at most windowLines lines or
// windowUnits units, or a sliceUnits slice of a line longer than that),
// moved on as the view scrolls, and a scroll bar of the view's own stands
// for the whole text. Offsets the view gives out (colour runs, marks, the
// index, wholePosition()) are offsets in the whole text; an edit inside the
// window is carried into it. Moving the window forgets the undo history and
// keeps the caret and selection only as far as they fall inside it.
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

    static constexpr qsizetype bigTextFrom = 1 << 20;
    // The length from which a text is shown through a window; it counts
    // from the next replaceText().
    qsizetype windowFrom() const { return m_windowFrom; }
    void setWindowFrom(qsizetype length) { m_windowFrom = std::max<qsizetype>(length, windowUnits); }
    static constexpr int windowLines = 1000;
    static constexpr qsizetype windowUnits = 256 * 1024;
    static constexpr qsizetype sliceUnits = 4 * 1024;

    // A text longer than this (not shown through a window) reaches the
    // document in parts of about this many units, the first at once and one
    // more per event-loop turn, so opening it never holds the window up for
    // long. Any edit, by key, input method, paste or drop, first takes in the
    // rest; so do scrollToLine() and placeCaret(). The undo history starts
    // once the whole text is in.
    static constexpr qsizetype loadUnits = 32 * 1024;
    // Whether part of the text is still to reach the document, and taking it
    // in now.
    bool isLoading() const { return m_loadTimer.isActive(); }
    void finishLoading();

    // Whether the document holds only a window of the text, and where that
    // window lies in it.
    bool isWindowed() const { return m_windowed; }
    // Whether the document is being refilled (a new text or another window),
    // rather than edited.
    bool isReplacing() const { return m_replacing; }
    qsizetype windowStart() const { return m_windowStart; }
    qsizetype windowEnd() const { return m_windowStart + m_windowLength; }
    // The whole text's offset of a document position, and its line of a
    // document block.
    qsizetype wholePosition(int position) const { return m_windowStart + position; }
    int lineOfBlock(int block) const { return m_windowFirstLine + block; }
    // The 0-based line of the whole text at the top of the view.
    int firstVisibleLine() const { return lineOfBlock(firstVisibleBlock().blockNumber()); }
    // Brings a line of the whole text to the top of the view.
    void scrollToLine(int line);
    // Puts the caret at an offset of the whole text and shows it.
    void placeCaret(qsizetype position);
    // The scroll bar over the whole text (shown while windowed).
    QScrollBar* wholeScrollBar() const { return m_wholeBar; }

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
    // A block's rectangle at the origin: walking down from the first visible
    // block, each block's top is the previous one's bottom.
    QRectF blockRect(const QTextBlock& block) const { return blockBoundingRect(block); }

    // The x of a guide column inside the viewport, and the guide bars of the
    // visible lines as drawn (for the checks of the look).
    qreal guideX(int column) const;
    QList<QRectF> guideBars() const;

    static QChar carriageReturnStandIn() { return QChar(0xE00D); }

signals:
    // The window moved to another part of the text.
    void windowMoved();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setWindow(qsizetype start, qsizetype end);
    // The end of the next part to load from a whole-text offset: a line's
    // end about loadUnits on.
    qsizetype loadEnd(qsizetype from) const;
    void loadMore();
    void stopLoading();
    // The window around a whole-text offset.
    std::pair<qsizetype, qsizetype> windowAround(qsizetype position) const;
    void moveWindowAround(qsizetype position);
    void scheduleWindowCheck();
    void checkWindow();
    void syncWholeBar();
    void placeWholeBar();
    void spliceText(qsizetype at, qsizetype removed, const QString& inserted);
    void prepareSpareTexts();
    void shift(int position, int removed, int added);
    QList<QTextLayout::FormatRange> formats(const QTextBlock& block, int selStart, int selEnd) const;
    void restartCaretBlink();
    void drawBlock(QPainter& p, const QTextBlock& block, const QPointF& offset, const QRect& area, int selStart,
                   int selEnd) const;

    DocumentIndex m_index;
    QString m_fileText; // text(), carried along every edit
    QList<QString> m_spareTexts;
    bool m_replacing = false;
    QTimer m_loadTimer;
    qsizetype m_windowFrom = bigTextFrom;
    bool m_windowed = false;
    qsizetype m_windowStart = 0;
    qsizetype m_windowLength = 0; // document characters, the final paragraph mark left out
    int m_windowFirstLine = 0;
    bool m_windowCheckPending = false;
    bool m_syncingBar = false;
    QScrollBar* m_wholeBar = nullptr;
    int m_guideStep = 2;
    bool m_guidesEnabled = true;
    QList<SyntaxColouring::Span> m_spans;
    QList<TextRange> m_marks;
    int m_blinkTimer = 0;
    bool m_caretOn = true;
};
