// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "Palettes.h"
#include "Sandbox.h"
#include "ui/widgets/Theme.h"
#include "workspace/widgets/CodeColours.h"
#include "workspace/widgets/CodeEditor.h"
#include "workspace/widgets/EditorContainer.h"
#include "workspace/widgets/GuideTextView.h"

namespace {

CodeEditorInputs inputsFor(const QString& text, const QString& language = QStringLiteral("js"),
                           const QString& file = QStringLiteral("/p/a.js"))
{
    // Fields not set here keep their defaults. The appearance test relies on that when it looks
    // for the minimap's background at the right edge.
    CodeEditorInputs inputs;
    inputs.text = text;
    inputs.file = file;
    inputs.language = language;
    return inputs;
}

// Waits for the pass the editor started last.
bool settle(CodeEditor& editor)
{
    // Gives up after ten seconds and returns false, so a pass that never ends fails the caller's
    // assertion instead of hanging the run. `qWait` runs the event loop meanwhile, which lets the
    // result be delivered.
    QElapsedTimer clock;
    clock.start();
    while (editor.passPending() && clock.elapsed() < 10000)
        QTest::qWait(5);
    return !editor.passPending();
}

// A JavaScript text of exactly `length` UTF-16 units with a keyword at its
// start.
QString scriptOfLength(qsizetype length)
{
    // The line has 11 units, and one copy more than the division gives makes sure the text is long
    // enough to cut. For 399,999 that is 36,364 copies or 400,004 units, of which the last 5 go.
    QString text = QStringLiteral("var a = 1;\n").repeated(int(length / 11) + 1);
    text.truncate(length);
    return text;
}

} // namespace

TEST(CodeEditor, ColouringStopsAtFourHundredThousandUnits)
{
    struct Case
    {
        qsizetype length;
        bool coloured;
    };
    // The two lengths on either side of the limit: 399,999 still gets colours, 400,000 does not.
    // Find marks stop at the same length.
    const Case cases[] = {{399999, true}, {400000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CodeEditorInputs inputs = inputsFor(scriptOfLength(c.length));
        // The word occurs once in each line, over 36,000 times here, so the shorter text also
        // reaches the cap on marks.
        inputs.matchRegex = FindPattern{QStringLiteral("var")};
        CodeEditor editor(inputs);
        editor.resize(600, 400);
        editor.show();
        ASSERT_TRUE(settle(editor));
        const GuideTextView* view = editor.textView();
        EXPECT_EQ(!view->colourRuns().isEmpty(), c.coloured);
        EXPECT_EQ(!view->marks().isEmpty(), c.coloured);
        if (c.coloured) {
            EXPECT_EQ(view->colourRuns().first().start, 0);
            EXPECT_EQ(view->colourRuns().first().colour, Syntax::Colour::keyword);
            EXPECT_EQ(view->marks().size(), 3000); // the first 3000 of the matches
        }
    }
}

TEST(CodeEditor, FiveKeystrokesGiveOnePassAfterTheLast)
{
    CodeEditor editor(inputsFor(QStringLiteral("let x = 1;\n")));
    editor.resize(500, 300);
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    ASSERT_TRUE(settle(editor));
    // The spies are made after the first pass has settled, so that pass is not counted.
    QSignalSpy passes(&editor, &CodeEditor::coloured);
    QSignalSpy edits(&editor, &CodeEditor::textEdited);
    QElapsedTimer sinceLast;
    // A pass can only come between two keys when the machine stalled for
    // longer than the delay between them; the gaps are measured so that a
    // busy machine is not taken for an early pass.
    QElapsedTimer keyStart;
    qint64 longestGap = 0;
    qsizetype passesBeforeLastKey = 0;
    // The caret starts at 0, so the keys land before "let" and build "var y" there.
    for (const char* key : {"v", "a", "r", " ", "y"}) {
        // The timer is not valid before the first key, so only the gaps between two keys are
        // measured.
        if (keyStart.isValid())
            longestGap = std::max(longestGap, keyStart.elapsed());
        keyStart.start();
        // After the loop this holds the count from just before the last key. The wait below
        // therefore needs a pass newer than that, even if a stall let an earlier one through.
        passesBeforeLastKey = passes.size();
        QTest::keyClicks(editor.textView(), QString::fromLatin1(key));
        // Started again after each key, so in the end it measures from the last one.
        sinceLast.start();
        QTest::qWait(60);
    }
    // The claims that no pass came early and that just one came hold only if no gap reached the
    // delay. On a stalled machine they are left out and the rest is still checked.
    const bool typedWithoutPause = longestGap < CodeEditor::typingDelayMs;
    // In a short text each key is reported on its own, whereas the colouring is put off until the
    // typing stops.
    EXPECT_EQ(edits.size(), 5);
    if (typedWithoutPause) {
        EXPECT_EQ(passes.size(), 0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes.size() > passesBeforeLastKey; }, 20000));
    EXPECT_GE(sinceLast.elapsed(), CodeEditor::typingDelayMs);
    // Half a second more, so that a second pass, if one were started, would show up in the count.
    QTest::qWait(500);
    if (typedWithoutPause) {
        EXPECT_EQ(passes.size(), 1);
    }
    EXPECT_EQ(editor.text(), QStringLiteral("var ylet x = 1;\n"));
    // The typed keyword is coloured by that pass.
    EXPECT_EQ(editor.textView()->colourRuns().first().start, 0);
    // The run covers "var" alone. Before the typing, the text began with "let", also three units
    // long, so the assertion on the text above matters too.
    EXPECT_EQ(editor.textView()->colourRuns().first().length, 3);
}

TEST(CodeEditor, ReloadKeepsOrClearsTheHistoryByFile)
{
    struct Case
    {
        const char* file;
        bool keepsUndo;
        int caret;
    };
    // The caret sits at 12 before the reload; the new text has 9 units.
    const Case cases[] = {{"/p/a.js", true, 9}, {"/p/b.js", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Two hundred lines in a low view give the scroll bar room to stand at 50, so its return
        // to 0 can be seen.
        const QString lines = QStringLiteral("line\n").repeated(200);
        CodeEditor editor(inputsFor(QStringLiteral("hello world") + lines));
        editor.resize(400, 200);
        editor.show();
        QTextCursor cursor = editor.textView()->textCursor();
        cursor.setPosition(11);
        editor.textView()->setTextCursor(cursor);
        // Typed at 11, this takes the caret to 12 and gives the history the one step whose fate is
        // checked after the update.
        editor.textView()->insertPlainText(QStringLiteral("!"));
        ASSERT_TRUE(editor.textView()->document()->isUndoAvailable());
        editor.textView()->verticalScrollBar()->setValue(50);

        editor.update(inputsFor(QStringLiteral("new text\n"), QStringLiteral("js"), QString::fromLatin1(c.file)));
        EXPECT_EQ(editor.textView()->text(), QStringLiteral("new text\n"));
        EXPECT_EQ(editor.textView()->document()->isUndoAvailable(), c.keepsUndo);
        EXPECT_EQ(editor.textView()->textCursor().position(), c.caret);
        EXPECT_FALSE(editor.textView()->textCursor().hasSelection());
        EXPECT_EQ(editor.textView()->verticalScrollBar()->value(), 0);
        ASSERT_TRUE(settle(editor));
    }
}

TEST(CodeEditor, LanguageOrPatternAloneRecoloursWithoutTouchingTheText)
{
    // A "txt" text gets no colours, so the runs that appear later can only come from the change of
    // language.
    CodeEditor editor(inputsFor(QStringLiteral("var a = \"x\";\n"), QStringLiteral("txt")));
    editor.show();
    ASSERT_TRUE(settle(editor));
    EXPECT_TRUE(editor.textView()->colourRuns().isEmpty());
    QTextCursor cursor = editor.textView()->textCursor();
    cursor.setPosition(5);
    editor.textView()->setTextCursor(cursor);
    // Cleared here so that a change to the document by either update would show in `isModified` at
    // the end; the caret at 5 serves the same purpose.
    editor.textView()->document()->setModified(false);

    // Starting from the editor's own inputs leaves the language as the only difference; the
    // pattern is then the only difference in the second update.
    CodeEditorInputs inputs = editor.inputs();
    inputs.language = QStringLiteral("js");
    editor.update(inputs);
    ASSERT_TRUE(settle(editor));
    EXPECT_FALSE(editor.textView()->colourRuns().isEmpty());

    // This pattern also matches the empty string between other letters. In `var a = "x";` it has
    // content only at offsets 1 and 4, one unit each.
    inputs.matchRegex = FindPattern{QStringLiteral("a*")};
    editor.update(inputs);
    ASSERT_TRUE(settle(editor));
    // Only the non-empty matches of a pattern that can match nothing.
    EXPECT_EQ(editor.textView()->marks(), (QList<TextRange>{{1, 1}, {4, 1}}));
    EXPECT_EQ(editor.textView()->textCursor().position(), 5);
    EXPECT_FALSE(editor.textView()->document()->isModified());
}

TEST(CodeEditor, AResultIsShownOnlyForTheTextItWasComputedFor)
{
    CodeEditor editor(inputsFor(QStringLiteral("var a\n")));
    editor.show();
    ASSERT_TRUE(settle(editor));
    // Made after the first pass has settled, so it counts only passes that end from here on.
    QSignalSpy passes(&editor, &CodeEditor::coloured);
    // A programmatic pass starts; the user types before its result arrives.
    editor.highlight();
    QTextCursor cursor = editor.textView()->textCursor();
    cursor.setPosition(0);
    editor.textView()->setTextCursor(cursor);
    // Three units go in before the text, so the keyword's run moves from 0 to 3 at once, ahead of
    // any new pass.
    editor.textView()->insertPlainText(QStringLiteral("xx "));
    // Until the next pass the old runs move with the text.
    EXPECT_EQ(editor.textView()->colourRuns().first().start, 3);
    ASSERT_TRUE(passes.wait(20000));
    // Time for an outdated result to come in as well; the count of one shows that it is not
    // announced.
    QTest::qWait(100);
    EXPECT_EQ(passes.size(), 1);
    // The new pass finds "var" at 3 with length 3, where the moved run already stood, so the
    // colours do not jump.
    EXPECT_EQ(editor.textView()->colourRuns().first(), (SyntaxColouring::Span{3, 3, Syntax::Colour::keyword}));
}

TEST(CodeEditor, CaretColumnCountsUtf16Units)
{
    struct Case
    {
        QString text;
        int line;
        int column;
    };
    // Lines and columns count from 1. In the first case the second line has a letter of one unit
    // and an emoji of two before the caret, so the column is 1 + 3 = 4. A tab is one unit, so it
    // gives column 2 whatever its width.
    const Case cases[] = {
        {QStringLiteral("x\na") + QString::fromUtf8("\xF0\x9F\x98\x80"), 2, 4}, // a letter and an emoji
        {QStringLiteral("x\n\t"), 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The tail keeps the caret inside the text, so the column does not just equal the end of
        // the line.
        CodeEditor editor(inputsFor(c.text + QStringLiteral("tail")));
        editor.show();
        QSignalSpy moved(&editor, &CodeEditor::caretMoved);
        QTextCursor cursor = editor.textView()->textCursor();
        cursor.setPosition(int(c.text.size()));
        editor.textView()->setTextCursor(cursor);
        // Reported one event-loop turn later, not during the change.
        EXPECT_EQ(moved.size(), 0);
        ASSERT_TRUE(moved.wait(20000));
        EXPECT_EQ(editor.line(), c.line);
        EXPECT_EQ(editor.column(), c.column);
        ASSERT_TRUE(settle(editor));
    }
}

TEST(CodeEditor, IndentationLevels)
{
    struct Case
    {
        const char* name;
        QString text;
        int step;
        int line;
        int level;
    };
    const QString far = QStringLiteral("\n").repeated(41);
    // Lines count from 0. A blank line between 8 and 4 gets 4, not 8, so no guide runs deeper than
    // the text after it. A tab counts as one step, so two make 8, and ten spaces stay 10: the
    // level is a column and is not rounded to the step.
    const Case cases[] = {
        {"blank between 8 and 4 spaces", QStringLiteral("        a\n\n    b\n"), 4, 1, 4},
        {"blank with no content within 40 lines after", QStringLiteral("    a\n") + far + QStringLiteral("    b\n"), 4,
         1, 0},
        {"two tabs, step 4", QStringLiteral("\t\tx\n"), 4, 0, 8},
        {"ten spaces, step 4", QStringLiteral("          x\n"), 4, 0, 10},
        {"white space only counts as blank", QStringLiteral("  a\n      \n  b\n"), 2, 1, 2},
        {"carriage return ends a blank line", QStringLiteral("    a\r\n\r\n    b\r\n"), 4, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentIndex index;
        index.rebuild(c.text);
        // `indent` works from the text and the line starts alone, so no editor is needed here.
        EXPECT_EQ(GuideTextView::indent(c.line, c.text, index.starts(), c.step), c.level);
    }
}

TEST(CodeEditor, GuideBarsAtMultiplesOfTheStepOnTheFirstRowOnly)
{
    struct Case
    {
        bool wrap;
    };
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        // Ten spaces with a step of 4 give bars at columns 0, 4 and 8; the next multiple, 12, lies
        // beyond the indentation. The 300 units of words are too wide for the view, so the line
        // wraps when wrapping is on.
        CodeEditorInputs inputs = inputsFor(QStringLiteral("          ") + QStringLiteral("word ").repeated(60));
        inputs.indentStep = 4;
        inputs.wrap = wrap;
        CodeEditor editor(inputs);
        editor.resize(420, 300);
        editor.show();
        // The bars and the line layout depend on the real size of the window, so they are read
        // only once it is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        const GuideTextView* view = editor.textView();
        const QList<QRectF> bars = view->guideBars();
        ASSERT_EQ(bars.size(), 3);
        EXPECT_EQ(bars[0].x(), view->guideX(0));
        EXPECT_EQ(bars[1].x(), view->guideX(4));
        EXPECT_EQ(bars[2].x(), view->guideX(8));
        // One row high, also when the line wraps onto several rows.
        const QTextLayout* layout = view->document()->firstBlock().layout();
        // Makes sure both situations are really tested: several rows with wrapping, one without.
        EXPECT_EQ(layout->lineCount() > 1, wrap);
        EXPECT_EQ(bars[0].height(), layout->lineAt(0).height());
        EXPECT_EQ(view->horizontalScrollBarPolicy(), wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        ASSERT_TRUE(settle(editor));
    }
}

TEST(CodeEditor, CarriageReturnsAndNoBreakSpacesSurviveEditing)
{
    // The text ends in a line break, so the index must count three lines, the last one empty.
    const QString text = QStringLiteral("a\r\nb") + QChar(0x00A0) + QStringLiteral("c\r\n");
    CodeEditor editor(inputsFor(text));
    editor.show();
    EXPECT_EQ(editor.textView()->text(), text);
    EXPECT_EQ(editor.textView()->index().lineCount(), 3);
    QSignalSpy edits(&editor, &CodeEditor::textEdited);
    QTextCursor cursor = editor.textView()->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor.textView()->setTextCursor(cursor);
    editor.textView()->insertPlainText(QStringLiteral("d"));
    // Checked without waiting: in a text of this size the edit is reported during the insertion.
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().first().toString(), text + QStringLiteral("d"));

    // Edits of every kind keep the text the host holds equal to the
    // document's, read afresh.
    auto fresh = [&] {
        // `toRawText` is used because `toPlainText` turns no-break spaces into plain ones and
        // would hide the very loss this test looks for. Raw text has a paragraph separator between
        // blocks, which is turned back into a line feed.
        QString raw = editor.textView()->document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        raw.replace(QChar(0xE00D), QLatin1Char('\r'));
        return raw;
    };
    GuideTextView* view = editor.textView();
    // The steps run in order on one document, each from the state the last one left. The two
    // Backspaces take away the Return and the "x" typed before them. The Backspace after the undo
    // drops what could have been redone, so the final redo has to leave the text alone.
    const std::function<void()> steps[] = {
        [&] { view->insertPlainText(QStringLiteral("\r\nuno\ndos")); },
        [&] {
            view->moveCursor(QTextCursor::Start);
            view->insertPlainText(QStringLiteral("x"));
        },
        [&] { QTest::keyClick(view, Qt::Key_Return); },
        [&] {
            QTest::keyClick(view, Qt::Key_Backspace);
            QTest::keyClick(view, Qt::Key_Backspace);
        },
        [&] {
            view->selectAll();
            view->insertPlainText(QStringLiteral("todo\r\nnuevo"));
        },
        [&] { view->undo(); },
        [&] {
            view->moveCursor(QTextCursor::End);
            QTest::keyClick(view, Qt::Key_Backspace);
        },
        [&] { view->redo(); },
    };
    for (const auto& step : steps) {
        step();
        // `editor.text()` is what the host gets and `view->text()` is what the view keeps;
        // comparing both after each step shows which edit made them part.
        EXPECT_EQ(editor.text(), fresh());
        EXPECT_EQ(view->text(), fresh());
    }
    EXPECT_EQ(editor.text(), edits.last().first().toString());
    ASSERT_TRUE(settle(editor));
}

TEST(CodeEditor, ALongTextIsInColourFromItsFirstPaint)
{
    const QString text = scriptOfLength(200000);
    CodeEditor editor(inputsFor(text));
    // Before any event-loop turn, the lines in view have their colours.
    const QList<SyntaxColouring::Span> first = editor.textView()->colourRuns();
    ASSERT_FALSE(first.isEmpty());
    // A line has 11 units, so no run of the preview may start later than one line past
    // `previewLines`. This shows that only the beginning was coloured at that point.
    EXPECT_LT(first.last().start, 11 * (EditorPass::previewLines + 1));
    ASSERT_TRUE(settle(editor));
    // The whole text's pass gives those lines the same runs.
    const QList<SyntaxColouring::Span>& whole = editor.textView()->colourRuns();
    ASSERT_GT(whole.size(), first.size());
    // Equal runs at the start mean the lines already painted do not change colour when the full
    // result arrives.
    EXPECT_EQ(whole.first(first.size()), first);
}

TEST(CodeEditor, ALongTextComesInPartsAndAnEditTakesInTheRestFirst)
{
    // 300,000 units in lines ended by CR LF: the view takes them in in parts.
    const QString text = QStringLiteral("let línea = 1;\r\n").repeated(18750);
    // Reads the document itself, not `text()`, so it shows whether all parts have really arrived
    // there.
    auto documentText = [](GuideTextView* view) {
        QString raw = view->document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        raw.replace(GuideTextView::carriageReturnStandIn(), QLatin1Char('\r'));
        return raw;
    };
    struct Case
    {
        const char* name;
        std::function<void(CodeEditor&)> act;
        QString expected;
        bool undoable;
        int top = 0; // the line at the top of the view
    };
    // Each action comes while the text is still loading. A key or a paste must land before a
    // complete text, a jump must reach a line not yet taken in, and another file must leave
    // nothing of the old text behind.
    const Case cases[] = {
        {"left alone", [](CodeEditor&) {}, text, false},
        {"a key", [](CodeEditor& e) { QTest::keyClick(e.textView(), Qt::Key_X); }, QStringLiteral("x") + text, true},
        {"a paste",
         [](CodeEditor& e) {
             QApplication::clipboard()->setText(QStringLiteral("pegado"));
             e.textView()->paste();
         },
         QStringLiteral("pegado") + text, true},
        {"a jump to line 10,001", [](CodeEditor& e) { e.textView()->scrollToLine(10000); }, text, false, 10000},
        {"another file",
         [](CodeEditor& e) {
             e.update(inputsFor(QStringLiteral("b\n"), QStringLiteral("js"), QStringLiteral("/p/b.js")));
         },
         QStringLiteral("b\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeEditor editor(inputsFor(text));
        editor.resize(600, 400);
        editor.show();
        GuideTextView* view = editor.textView();
        // Asserted before any wait: the action has to fall in the middle of the loading or the
        // case proves nothing.
        ASSERT_TRUE(view->isLoading());
        EXPECT_LT(view->document()->characterCount(), text.size() / 4);
        c.act(editor);
        ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }));
        EXPECT_EQ(documentText(view), c.expected);
        EXPECT_EQ(view->text(), c.expected);
        EXPECT_EQ(editor.text(), c.expected);
        // Taking in the parts must leave no undo step and no modified flag; only an edit by the
        // user may do so.
        EXPECT_EQ(view->document()->isUndoAvailable(), c.undoable);
        EXPECT_EQ(view->document()->isModified(), c.undoable);
        EXPECT_EQ(view->firstVisibleLine(), c.top);
        if (c.undoable) {
            // A single undo must take back the edit alone and leave the parts that were loaded
            // after the view first appeared.
            view->undo();
            EXPECT_EQ(view->text(), text);
        }
        ASSERT_TRUE(settle(editor));
    }
}

TEST(CodeEditor, DocumentIndexLines)
{
    struct Case
    {
        QString text;
        QList<qsizetype> starts;
        qsizetype offset;
        int line;
    };
    const Case cases[] = {
        {QString(), {0}, 0, 0},
        {QStringLiteral("ab\ncd\n"), {0, 3, 6}, 4, 1},
        {QStringLiteral("ab\ncd\n"), {0, 3, 6}, 99, 2},
        {QStringLiteral("a\rb\n"), {0, 4}, 2, 0},
    };
    for (const Case& c : cases) {
        DocumentIndex index;
        index.rebuild(c.text);
        EXPECT_EQ(index.starts(), c.starts);
        EXPECT_EQ(index.line(c.offset), c.line);
    }
}

TEST(CodeEditor, AppearanceChangeRepaintsInTheOtherValues)
{
    CodeEditor editor(inputsFor(QStringLiteral("var a = 1;\n")));
    // Starting light makes both turns of the loop below real changes: first to dark, then back.
    editor.setPalette(Palettes::light());
    editor.resize(400, 200);
    editor.show();
    ASSERT_TRUE(settle(editor));
    struct Case
    {
        QPalette palette;
        bool dark;
    };
    for (const Case& c : {Case{Palettes::dark(), true}, Case{Palettes::light(), false}}) {
        editor.setPalette(c.palette);
        const QImage image = editor.grab().toImage();
        // The samples are taken near the bottom, where a text this short draws nothing, so they
        // show pure background: the editor in the middle, the line-number area at the left edge
        // and the minimap at the right.
        const QColor editorBackground = image.pixelColor(image.width() / 2, image.height() - 3);
        const QColor gutter = image.pixelColor(5, image.height() - 3);
        const QColor minimap = image.pixelColor(image.width() - 5, image.height() - 3);
        for (const auto& [got, expected] :
             {std::pair{editorBackground, &Theme::editorBackground()}, std::pair{gutter, &Theme::gutterBackground()},
              std::pair{minimap, &Theme::minimapBackground()}}) {
            const QColor want = c.dark ? expected->dark() : expected->light();
            // A difference of one per channel is allowed for rounding.
            EXPECT_NEAR(got.red(), want.red(), 1);
            EXPECT_NEAR(got.blue(), want.blue(), 1);
        }
    }
}

TEST(CodeColours, TreeMarksAndSyntaxColoursPerAppearance)
{
    for (const QPalette& palette : {Palettes::light(), Palettes::dark()}) {
        // The tests below compare channels instead of fixed values, so shades can be tuned as long
        // as the hues stay apart.
        const QColor green = CodeColours::colour(TreeMarks::colour(QStringLiteral("A")), palette);
        const QColor red = CodeColours::colour(TreeMarks::colour(QStringLiteral("D")), palette);
        const QColor orange = CodeColours::colour(TreeMarks::colour(QStringLiteral("M")), palette);
        EXPECT_GT(green.green(), green.red());
        EXPECT_GT(red.red(), red.green() + 80);
        EXPECT_GT(orange.red(), orange.blue() + 80);
        // Both colours are strong in red; the larger share of green is what tells "M" from "D".
        EXPECT_GT(orange.green(), red.green());
        EXPECT_EQ(CodeColours::colour(Syntax::Colour::keyword, palette), Theme::keyword().in(palette));
        // Text without a syntax colour falls back to the plain text colour of the same palette.
        EXPECT_EQ(CodeColours::colour(std::nullopt, palette), Theme::text().in(palette));
    }
    EXPECT_NE(CodeColours::colour(TreeMarks::Colour::Green, Palettes::light()),
              CodeColours::colour(TreeMarks::Colour::Green, Palettes::dark()));
}
