// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QFrame>

#include "message/CodeBlockText.h"

class QLabel;
class QScrollBar;
class QToolButton;

// A fenced code block drawn line by line: the header with the block's tag
// and "Copiar" (the whole code), right-aligned line numbers, the coloured
// lines (at most `maxLines`, never wrapped, scrolling sideways) and the note
// on the lines left out. Only the lines inside the painted part are laid
// out. The code is coloured when the block first paints: from the shared
// ColourCache when it is there, else on the thread pool (the lines show in
// the text colour meanwhile), so a long block never holds up the window.
// The lines can be selected with the mouse or Ctrl+A; Ctrl+C and the context
// menu copy the selection.
class CodeLinesView : public QFrame
{
    Q_OBJECT

public:
    CodeLinesView(const QString& code, const QString& language, int maxLines = CodeBlockText::defaultMaxLines,
                  QWidget* parent = nullptr);

    const CodeBlockText& block() const { return m_block; }
    // The font the lines and their numbers are drawn in.
    static QFont linesFont();

    QLabel* titleLabel() const { return m_title; }
    QToolButton* copyButton() const { return m_copy; }
    // The painted lines and line numbers (focus, selection, keys).
    QWidget* linesView() const { return m_lines; }
    QScrollBar* sidewaysBar() const { return m_bar; }
    // Null when every line is shown.
    QLabel* noteLabel() const { return m_note; }

    // Puts the whole code, hidden lines included, on the clipboard.
    void copyCode() const;
    // Puts the selected text on the clipboard; nothing when none is selected.
    void copySelection() const;

    // The selection, as UTF-16 offsets into the shown lines joined by line
    // feeds; start and end in any order.
    void setSelection(qsizetype anchor, qsizetype position);
    void selectAll();
    QString selectedText() const;
    bool hasSelection() const;

    // How many lines the last paint laid out, and whether the code has been
    // coloured yet.
    int lastLaidOutLines() const { return m_laidOut; }
    bool coloured() const { return m_colours != nullptr; }

    int shownLineCount() const { return int(m_lineStarts.size()); }
    // The height of one line.
    int lineHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CodeLinesPaint;

    // The widest line in pixels, measured once.
    int contentWidth() const;
    int gutterWidth() const;
    int linesHeight() const;
    bool needsBar(int width) const;
    void placeBar();
    void applyColours();
    void ensureColoured();
    QString lineText(int line) const;
    qsizetype offsetAt(const QPoint& point) const;
    void paintLines(QPainter& painter, const QRect& exposed);

    CodeBlockText m_block;
    QString m_shown;
    std::vector<qsizetype> m_lineStarts;
    std::shared_ptr<const AttributedText> m_colours;
    bool m_colouring = false; // the colouring runs on the pool
    mutable int m_contentWidth = -1;
    // The longest line's length when every line is printable ASCII, Latin
    // letters or punctuation of the code font, and the narrowest and widest
    // advance of those characters.
    static constexpr qsizetype unknownLength = -2;
    static constexpr qsizetype notPlain = -1;
    mutable qsizetype m_longestPlainLine = unknownLength;
    mutable std::pair<qreal, qreal> m_plainAdvances{0, 0};
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_copy = nullptr;
    QWidget* m_lines = nullptr;
    QScrollBar* m_bar = nullptr;
    QLabel* m_note = nullptr;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    bool m_dragging = false;
    int m_laidOut = 0;
};
