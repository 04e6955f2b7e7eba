// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "workspace/Syntax.h"
#include "workspace/SyntaxColouring.h"

class GuideTextView;

// The strip right of the editor that draws every word as a coloured bar,
// boxes the visible part and scrolls the editor when clicked or dragged.
class MinimapView : public QWidget
{
    Q_OBJECT

public:
    // One bar: its first column (UTF-16 units from the line start, a tab
    // counting one), how many characters it covers, its colour (none: plain
    // text).
    struct Span
    {
        int x = 0;
        int w = 0;
        std::optional<Syntax::Colour> colour;
        friend bool operator==(const Span&, const Span&) = default;
    };
    using Lines = QList<QList<Span>>;

    static constexpr qreal lh = 2.4;  // height of a text line in the miniature
    static constexpr qreal cw = 1.15; // width of a character in the miniature
    static constexpr qreal barHeight = 1.728;
    static constexpr int maxLines = 40000;
    static constexpr qsizetype maxUnits = 1500000;

    explicit MinimapView(QWidget* parent = nullptr);

    void attach(GuideTextView* textView);

    // The columns a width holds.
    static int columnsFor(qreal width);

    // The bars of a text from its line starts and colour runs: at most
    // `maxLines` lines, looking at the first `maxUnits` units.
    static Lines build(const QString& text, const QList<qsizetype>& starts, const QList<SyntaxColouring::Span>& spans,
                       int columns);

    // Rebuilds from the editor's text and its last colour runs.
    void rebuild();
    // Takes bars computed elsewhere for `columns`.
    void setLines(Lines lines, int columns);

    const Lines& lines() const { return m_lines; }
    int columns() const { return m_columns; }

    // How far the miniature is scrolled, and the box of the visible part.
    qreal offset() const;
    QRectF viewportBox() const;

    // Scrolls the editor so that the line at `y` of the miniature comes to
    // its vertical centre.
    void scrollToY(qreal y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointer<GuideTextView> m_textView;
    Lines m_lines;
    int m_columns = 0;
};
