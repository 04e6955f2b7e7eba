// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "Sandbox.h"
#include "workspace/widgets/CodeEditor.h"
#include "workspace/widgets/DocumentIndex.h"
#include "workspace/widgets/EditorContainer.h"
#include "workspace/widgets/GuideTextView.h"
#include "workspace/widgets/MinimapView.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// `count` numbered lines joined by `breakText`, without a final break.
QString numberedLines(int count, const QString& breakText)
{
    QString text;
    // Sixteen units a line is enough for a single allocation: "línea " takes 6, the longest number
    // in these tests (120000) takes 6 and "\r\n" takes 2, which makes 14.
    text.reserve(qsizetype(count) * 16);
    for (int i = 1; i <= count; ++i) {
        // The break goes before each line but the first, so the text has exactly `count` lines and
        // the last block holds the last number, not an empty line.
        if (i > 1)
            text += breakText;
        // Numbers count from 1 while the view counts lines from 0, so line index n must read
        // "línea n+1". The scrolling tests use this to prove that the right part of the text is
        // shown.
        text += u"línea "_s + QString::number(i);
    }
    return text;
}

CodeEditorInputs inputsFor(const QString& text, const QString& language = u"txt"_s)
{
    CodeEditorInputs inputs;
    inputs.text = text;
    inputs.file = u"/p/grande.txt"_s;
    inputs.language = language;
    // The minimap stays off unless a test asks for it, as the minimap test below does.
    inputs.showMinimap = false;
    return inputs;
}

void showEditor(CodeEditor& editor)
{
    // The fixed size bounds how many lines fit in view; the leeway of 100 lines in the scrolling
    // tests counts on it.
    editor.resize(600, 400);
    editor.show();
    editor.activateWindow();
    editor.textView()->setFocus();
    // Lets the events of showing and resizing be handled before a test asks the view what is
    // visible.
    QCoreApplication::processEvents();
}

// The text of the block at the top of the view, as the file has it.
QString topLineText(GuideTextView* view)
{
    QString shown = view->firstVisibleBlockPublic().text();
    shown.replace(GuideTextView::carriageReturnStandIn(), u'\r');
    return shown;
}

} // namespace

TEST(BigTextWindow, EditsAnywhereReachTheWholeTextExactly)
{
    struct Case
    {
        const char* name;
        QString text;
    };
    // The first text has 1,288,893 units in 100,000 lines. The second has 1,400,000 units and no
    // line feed; a lone carriage return does not start a line, so the window has no line break to
    // go by.
    const Case cases[] = {
        {"lines with carriage returns", numberedLines(100000, u"\r\n"_s)},
        {"one long line", u"x\r"_s.repeated(700000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the test itself: if the threshold were raised above these sizes, the test would
        // stop here instead of checking a text that needs no window.
        ASSERT_GE(c.text.size(), GuideTextView::bigTextFrom);
        CodeEditor editor(inputsFor(c.text));
        showEditor(editor);
        GuideTextView* view = editor.textView();
        ASSERT_TRUE(view->isWindowed());
        // A QTextDocument counts one closing paragraph separator that is not part of the text,
        // hence the minus one.
        EXPECT_LE(view->document()->characterCount() - 1, GuideTextView::windowUnits);
        // The document holds only the window, yet `text()` must give the whole text, carriage
        // returns included.
        EXPECT_EQ(view->text(), c.text);

        QSignalSpy edits(&editor, &CodeEditor::textEdited);
        QString expected = c.text;
        // The start, the end and the middle, in that order, so the window
        // moves away from each edit before the next.
        const qsizetype places[] = {0, c.text.size(), c.text.size() / 2 + 1};
        // In the long line the middle is 1,400,000 / 2 + 1 = 700,001, between an "x" and its
        // carriage return, so that edit splits a pair.
        for (qsizetype place : places) {
            const qsizetype at = std::min(place, expected.size());
            view->placeCaret(at);
            // The cursor counts from the start of the window, `placeCaret` from the start of the
            // whole text; `wholePosition` must lead back to the same offset.
            ASSERT_EQ(view->wholePosition(view->textCursor().position()), at);
            // The spy keeps its signals from earlier places, so each round compares with the count
            // at its own start.
            const qsizetype before = edits.size();
            // The four keys leave two units: "z" and "y" are typed, Backspace takes the "y" away
            // and Return adds a line feed, which gives the "z\n" put into `expected`.
            QTest::keyClicks(view, u"zy"_s);
            QTest::keyClick(view, Qt::Key_Backspace);
            QTest::keyClick(view, Qt::Key_Return);
            expected.insert(at, u"z\n"_s);
            EXPECT_EQ(view->text(), expected);
            // The host hears of the four keys once.
            ASSERT_TRUE(waitFor([&] { return edits.size() > before; }, 20000));
            // One more turn of the event loop gives a surplus signal the chance to arrive before
            // the count is compared.
            QCoreApplication::processEvents();
            EXPECT_EQ(edits.size(), before + 1);
            EXPECT_EQ(edits.last().first().toString(), expected);
            EXPECT_EQ(editor.text(), expected);
        }
        DocumentIndex fresh;
        fresh.rebuild(expected);
        // The view's index has been through all the edits; it must equal one built from the final
        // text in one go.
        EXPECT_EQ(view->index().starts(), fresh.starts());
    }
}

TEST(BigTextWindow, ScrollingToTheEndShowsTheLastLines)
{
    const int count = 120000;
    const QString text = numberedLines(count, u"\n"_s);
    struct Case
    {
        const char* name;
        std::function<void(GuideTextView*)> scroll;
    };
    const Case cases[] = {
        {"whole scroll bar",
         [](GuideTextView* view) {
             QScrollBar* bar = view->wholeScrollBar();
             bar->setValue(bar->maximum());
         }},
        {"Ctrl+End", [](GuideTextView* view) { QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeEditor editor(inputsFor(text));
        showEditor(editor);
        GuideTextView* view = editor.textView();
        ASSERT_TRUE(view->isWindowed());
        ASSERT_TRUE(view->wholeScrollBar()->isVisible());
        // The bar counts lines of the whole text, not of the window. Its maximum may fall short of
        // the line count by the lines that fit in one view.
        EXPECT_GE(view->wholeScrollBar()->maximum(), count - 100);
        c.scroll(view);
        // The last line is in the document and in view, under its number.
        ASSERT_TRUE(waitFor([&] { return view->windowEnd() == text.size(); }, 20000));
        const QTextBlock last = view->document()->lastBlock();
        // Block numbers count within the window; `lineOfBlock` turns them into lines of the whole
        // text, from 0, so the last one is 119,999 and reads "línea 120000".
        EXPECT_EQ(view->lineOfBlock(last.blockNumber()), count - 1);
        EXPECT_EQ(last.text(), u"línea "_s + QString::number(count));
        ASSERT_TRUE(waitFor([&] { return view->firstVisibleLine() > count - 100; }, 20000));
        EXPECT_EQ(topLineText(view), u"línea "_s + QString::number(view->firstVisibleLine() + 1));
        // The whole bar must follow also when the keyboard did the scrolling.
        ASSERT_TRUE(waitFor([&] { return view->wholeScrollBar()->value() > count - 100; }, 20000));
    }
}

TEST(BigTextWindow, TheWheelMovesTheWindowOn)
{
    const QString text = numberedLines(120000, u"\n"_s);
    CodeEditor editor(inputsFor(text));
    showEditor(editor);
    GuideTextView* view = editor.textView();
    ASSERT_TRUE(view->isWindowed());
    // Three times the window's line count, so the first window cannot hold the target.
    const int target = 3 * GuideTextView::windowLines;
    // Each notch of this wheel scrolls a few lines; the window must follow
    // past its first end.
    for (int i = 0; i < 3000 && view->firstVisibleLine() < target; ++i) {
        const QPoint centre = view->viewport()->rect().center();
        // Qt counts 120 for one notch of a common wheel, so each event is worth four notches; the
        // negative sign scrolls down. The pixel delta is left null, so that only the angle counts.
        QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120 * 4), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QCoreApplication::processEvents();
    }
    ASSERT_GE(view->firstVisibleLine(), target);
    EXPECT_GT(view->windowStart(), 0);
    EXPECT_EQ(topLineText(view), u"línea "_s + QString::number(view->firstVisibleLine() + 1));
}

TEST(BigTextWindow, FindMarksAndColoursApplyInTheWindow)
{
    QString text = u"[\n"_s;
    for (int i = 0; i < 60000; ++i)
        text += u"  {\"n\": "_s + QString::number(i) + u", \"s\": \"texto\"},\n"_s;
    // The only "aguja" stands on the last line but one. A window near the start therefore has no
    // match, and one at the end has exactly one.
    text += u"  {\"aguja\": true}\n]"_s;
    ASSERT_GE(text.size(), GuideTextView::bigTextFrom);
    CodeEditorInputs inputs = inputsFor(text, u"json"_s);
    inputs.matchRegex = FindPattern{u"aguja"_s, CompiledRegex::NoOption};
    CodeEditor editor(inputs);
    showEditor(editor);
    GuideTextView* view = editor.textView();
    ASSERT_TRUE(view->isWindowed());
    // Near the start: colour runs, and no mark since the window holds none.
    ASSERT_TRUE(waitFor([&] { return !editor.passPending() && !view->colourRuns().isEmpty(); }, 20000));
    EXPECT_TRUE(view->marks().isEmpty());

    view->scrollToLine(view->index().lineCount() - 1);
    // Asserted without waiting: `scrollToLine` must have moved the window by the time it returns.
    ASSERT_EQ(view->windowEnd(), text.size());
    // An offset in the whole text; the mark must be given in the same terms, with 5 as the length
    // of the word.
    const qsizetype needle = text.lastIndexOf(u"aguja"_s);
    ASSERT_TRUE(waitFor([&] { return !editor.passPending() && view->marks().contains(TextRange{needle, 5}); }, 20000));
    // The runs are those of the window, in the whole text's offsets.
    ASSERT_FALSE(view->colourRuns().isEmpty());
    // Looking at the first and the last run is enough as long as the runs are in order of
    // position.
    EXPECT_GE(view->colourRuns().first().start, view->windowStart());
    EXPECT_LE(view->colourRuns().last().start + view->colourRuns().last().length, view->windowEnd());
    const qsizetype number = text.lastIndexOf(u"59999"_s);
    bool numberColoured = false;
    // A run may be wider than the number, so it only has to cover the five digits of 59999, the
    // number in the last generated row.
    for (const SyntaxColouring::Span& span : view->colourRuns())
        numberColoured = numberColoured || (span.start <= number && span.start + span.length >= number + 5);
    EXPECT_TRUE(numberColoured);
}

TEST(BigTextWindow, TheMinimapScrollsTheWholeText)
{
    const QString text = numberedLines(120000, u"\n"_s);
    CodeEditorInputs inputs = inputsFor(text);
    inputs.showMinimap = true;
    CodeEditor editor(inputs);
    showEditor(editor);
    GuideTextView* view = editor.textView();
    ASSERT_TRUE(view->isWindowed());
    MinimapView* minimap = editor.container()->minimap();
    minimap->scrollToY(30000 * MinimapView::lh);
    ASSERT_TRUE(waitFor([&] { return view->firstVisibleLine() > 29000; }, 20000));
    EXPECT_LT(view->firstVisibleLine(), 30000);
    EXPECT_EQ(topLineText(view), u"línea "_s + QString::number(view->firstVisibleLine() + 1));
}
