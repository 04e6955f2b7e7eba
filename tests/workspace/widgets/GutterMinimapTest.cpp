// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include "Palettes.h"
#include "ui/widgets/Theme.h"
#include "workspace/widgets/CodeEditor.h"
#include "workspace/widgets/EditorContainer.h"
#include "workspace/widgets/GuideTextView.h"
#include "workspace/widgets/LineNumberRuler.h"
#include "workspace/widgets/MinimapView.h"

namespace {

// Checks the editor's gutter and minimap through real widgets, and the minimap's bars also through
// its static builder. The widget tests load generated text, show the editor, let pending passes
// end with settle, then compare sizes, scroll values or grabbed pixels. The bar tests need no
// widget: bars indexes a text and passes it straight to MinimapView::build. The gutter width test
// differs in reading its sizes right after each edit, before any wait.
CodeEditorInputs inputsFor(const QString& text)
{
    CodeEditorInputs inputs;
    inputs.text = text;
    inputs.file = QStringLiteral("/p/a.txt");
    return inputs;
}

// Runs the event loop in 5 ms turns until no pass is pending, for about 10 s at most. The result
// asks the editor again instead of the clock, so a pass that ends on the last turn still counts as
// settled.
bool settle(CodeEditor& editor)
{
    QElapsedTimer clock;
    clock.start();
    while (editor.passPending() && clock.elapsed() < 10000)
        QTest::qWait(5);
    return !editor.passPending();
}

// For n = 3 this gives "x\nx\nx", 2n - 1 units long.
QString linesOf(int n)
{
    QString text = QStringLiteral("x\n").repeated(n);
    text.chop(1); // n lines, the last without a line feed
    return text;
}

// Without spans the bars carry no colour and show only where the words are.
MinimapView::Lines bars(const QString& text, int columns, const QList<SyntaxColouring::Span>& spans = {})
{
    DocumentIndex index;
    index.rebuild(text);
    return MinimapView::build(text, index.starts(), spans, columns);
}

} // namespace

TEST(Gutter, WidthFollowsTheDigitsOfTheLineCount)
{
    struct Case
    {
        int lines;
        qreal width;
    };
    // Up to three digits take 43, and each further digit adds 7: 1000 has four, so 43 + 7 = 50,
    // and 10000 has five, so 57. The cases share one editor, so their order matters: the last 999
    // checks that the gutter narrows again after 10000.
    const Case cases[] = {{1, 43}, {999, 43}, {1000, 50}, {9999, 50}, {10000, 57}, {999, 43}};
    CodeEditor editor(inputsFor(QString()));
    editor.resize(500, 300);
    editor.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Typed, so the gutter follows edits as well as loads.
        editor.textView()->selectAll();
        editor.textView()->insertPlainText(linesOf(c.lines));
        // No event loop runs between the insertion and these checks, so the ruler and the text
        // view must be laid out within the edit itself.
        EXPECT_EQ(editor.container()->ruler()->ruleThickness(), c.width);
        EXPECT_EQ(editor.container()->ruler()->width(), int(c.width));
        EXPECT_EQ(editor.container()->textView()->x(), int(c.width));
    }
    ASSERT_TRUE(settle(editor));
}

TEST(Gutter, CaretLineIsDrawnInTheCurrentColour)
{
    for (const QPalette& palette : {Palettes::light(), Palettes::dark()}) {
        CodeEditor editor(inputsFor(QStringLiteral("a\nb\nc\n")));
        editor.setPalette(palette);
        editor.resize(400, 200);
        editor.show();
        QTextCursor cursor = editor.textView()->textCursor();
        cursor.setPosition(2); // line 2
        editor.textView()->setTextCursor(cursor);
        ASSERT_TRUE(settle(editor));
        LineNumberRuler* ruler = editor.container()->ruler();
        const QImage image = ruler->grab().toImage();
        const bool dark = Theme::isDark(palette);
        // The number farthest from the background in each line's band.
        auto strongest = [&](int line) {
            const QTextBlock block = editor.textView()->document()->findBlockByNumber(line);
            const QRectF g =
                editor.textView()->blockGeometry(block).translated(editor.textView()->contentOffsetPublic());
            QColor best = Theme::gutterBackground().in(palette);
            for (int y = int(g.top()); y < int(g.bottom()); ++y) {
                for (int x = 0; x < image.width() - 2; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (dark ? c.lightnessF() > best.lightnessF() : c.lightnessF() < best.lightnessF())
                        best = c;
                }
            }
            return best;
        };
        // Glyph edges are blended, so each line's strongest pixel is compared
        // with the two colours: it lies nearer the one it was drawn in.
        auto nearer = [&](const QColor& c, const Theme::Colour& a, const Theme::Colour& b) {
            return std::abs(c.lightnessF() - a.in(palette).lightnessF())
                   < std::abs(c.lightnessF() - b.in(palette).lightnessF());
        };
        // Index 1 is the caret's line; the lines on either side of it must keep the ordinary
        // colour.
        EXPECT_TRUE(nearer(strongest(1), Theme::gutterCurrent(), Theme::gutterText())) << strongest(1).lightnessF();
        EXPECT_TRUE(nearer(strongest(0), Theme::gutterText(), Theme::gutterCurrent())) << strongest(0).lightnessF();
        EXPECT_TRUE(nearer(strongest(2), Theme::gutterText(), Theme::gutterCurrent())) << strongest(2).lightnessF();
    }
}

TEST(Minimap, BarsFromWordsAndColumns)
{
    EXPECT_EQ(MinimapView::columnsFor(96), 74);
    struct Case
    {
        const char* name;
        QString line;
        QList<MinimapView::Span> bars;
    };
    const QString at70 = QString(70, QLatin1Char(' ')) + QStringLiteral("abcdefghij");
    const QString at74 = QString(74, QLatin1Char(' ')) + QStringLiteral("abcdefghij");
    // With 74 columns, a word at column 70 is cut to 74 - 70 = 4, and one at 74 starts past the
    // last column. In the third case "int" fills 8 to 10, the space at 11 leaves a gap, and "x;"
    // begins at 12.
    const Case cases[] = {
        {"a word at column 70 gets 4 characters", at70, {{70, 4, std::nullopt}}},
        {"a word at column 74 gets none", at74, {}},
        {"indentation leaves a gap", QStringLiteral("        int x;"), {{8, 3, std::nullopt}, {12, 2, std::nullopt}}},
        {"tabs count one column", QStringLiteral("\tab"), {{1, 2, std::nullopt}}},
        {"a one-character word", QStringLiteral("x"), {{0, 1, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MinimapView::Lines lines = bars(c.line, 74);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0], c.bars);
    }
    // Colour runs split a word into bars of their colours.
    const MinimapView::Lines split = bars(QStringLiteral("foo\"bar\""), 74, {{3, 5, Syntax::Colour::string}});
    // The span covers both quotes, 3 to 7. The list is in parentheses because the macro would
    // otherwise split it at its commas.
    EXPECT_EQ(split[0], (QList<MinimapView::Span>{{0, 3, std::nullopt}, {3, 5, Syntax::Colour::string}}));
}

TEST(Minimap, HoldsAtMostFortyThousandLinesAndTheFirstUnits)
{
    const MinimapView::Lines many = bars(linesOf(50000), 74);
    EXPECT_EQ(many.size(), 40000);
    // The last kept line still has its bar: 40000 short lines stay far below the limit on units.
    EXPECT_EQ(many.last().size(), 1);

    // Two long lines: the second starts after 1,500,000 units.
    const QString first = QStringLiteral("w ").repeated(750000);
    const MinimapView::Lines cut = bars(first + QStringLiteral("\nafter"), 74);
    // A line past the limit on units keeps its place with no bars, so later lines aren't dropped
    // from the count.
    ASSERT_EQ(cut.size(), 2);
    EXPECT_FALSE(cut[0].isEmpty());
    EXPECT_TRUE(cut[1].isEmpty());

    // An empty text still counts as one line.
    const MinimapView::Lines empty = bars(QString(), 74);
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty[0].isEmpty());
}

TEST(Minimap, ClickAndDragScrollTheEditor)
{
    // A miniature that fits in its strip (100 lines of 2.4).
    CodeEditor editor(inputsFor(linesOf(100)));
    editor.resize(500, 300);
    editor.show();
    ASSERT_TRUE(settle(editor));
    MinimapView* minimap = editor.container()->minimap();
    QScrollBar* bar = editor.textView()->verticalScrollBar();
    // Without room to scroll, both clicks would expect 0 and prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    struct Case
    {
        const char* name;
        int y;
        int value;
    };
    // Bottom comes first, so that the click at the top has to bring the bar back from its maximum.
    const Case cases[] = {
        {"bottom", minimap->height() - 1, bar->maximum()},
        {"top", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(minimap, Qt::LeftButton, {}, QPoint(40, c.y));
        EXPECT_EQ(bar->value(), c.value);
    }
    // Dragging follows the pointer: the pointed line comes to the centre.
    QTest::mousePress(minimap, Qt::LeftButton, {}, QPoint(40, 10));
    // A move has no button of its own; the held left button goes in the next argument. sendEvent
    // delivers it before returning, so the bar can be read at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 150), minimap->mapToGlobal(QPointF(40, 150)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(minimap, &move);
    // The pointer's height in the miniature gives a line, and half a page less puts that line in
    // the centre. With offset 0 and a page of 21 lines, 150 / 2.4 = 62.5, less 10.5 is 52.
    const int expected = int(std::lround((150 + minimap->offset()) / MinimapView::lh - bar->pageStep() / 2.0));
    EXPECT_NEAR(bar->value(), expected, 1);
    QTest::mouseRelease(minimap, Qt::LeftButton, {}, QPoint(40, 150));

    // The visible part's box stays at least 8 high, however few lines show.
    editor.resize(500, 40);
    QTest::qWait(10);
    // Makes sure the minimum is what's measured: three lines take 7.2, while four would take 9.6
    // and exceed 8 by themselves.
    ASSERT_LT(bar->pageStep() * MinimapView::lh, 8);
    EXPECT_EQ(minimap->viewportBox().height(), 8);
}

TEST(Minimap, MovesOnlyWhenTallerThanItsStrip)
{
    struct Case
    {
        int lines;
        bool moves;
    };
    // At 2.4 a line, 80 lines take 192 and 3000 take 7200, against an editor 300 high.
    const Case cases[] = {{80, false}, {3000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        CodeEditor editor(inputsFor(linesOf(c.lines)));
        editor.resize(500, 300);
        editor.show();
        ASSERT_TRUE(settle(editor));
        MinimapView* minimap = editor.container()->minimap();
        QScrollBar* bar = editor.textView()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        EXPECT_EQ(minimap->offset() > 0, c.moves);
        if (c.moves) {
            // The miniature's hidden height is shared out in proportion to the bar. In a strip 300
            // high, 7200 - 300 = 6900, so halfway down the offset is about 3450.
            EXPECT_NEAR(minimap->offset(),
                        (c.lines * MinimapView::lh - minimap->height()) * bar->value() / bar->maximum(), 0.01);
        }
        // Bars drawn at 6 + 1.15 × column, 1.728 high (read from a grab).
        const QImage image = minimap->grab().toImage();
        // Column 0 starts at x = 6. The gap between bars is 2.4 - 1.728 = 0.672, less than a
        // pixel, so row 1 overlaps a bar at any offset.
        EXPECT_NE(image.pixelColor(6, 1), Theme::minimapBackground().in(minimap));
    }
}
