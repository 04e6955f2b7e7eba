// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

#include "Palettes.h"
#include "detail/widgets/EntryColumn.h"
#include "detail/widgets/TranscriptView.h"
#include "message/ColourCache.h"
#include "message/widgets/CodeLinesView.h"
#include "message/widgets/FittedTextView.h"
#include "message/widgets/MessageText.h"

using namespace Qt::StringLiterals;

namespace {

// A long conversation: questions and answers of varied length, every tenth
// answer with a code block of some 40 lines.
QList<Entry> conversation(int count)
{
    QList<Entry> out;
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.id = i;
        e.kind = i % 2 == 0 ? Entry::Kind::user : Entry::Kind::assistant;
        e.text = u"Entrada %1. "_s.arg(i) + u"Texto de relleno para ocupar líneas. "_s.repeated(1 + (i * 7) % 30);
        if (i % 20 == 1) {
            QString code;
            for (int l = 0; l < 40; ++l)
                code += u"let v%1 = %1;\n"_s.arg(l);
            e.text += u"\n```js\n"_s + code + u"```\n"_s;
        }
        out.append(e);
    }
    return out;
}

// The first entry index each row in sight shows, in order.
QList<qsizetype> shownIndexes(const EntryColumn& column)
{
    QList<qsizetype> out;
    for (QWidget* row : column.rows())
        out.append(column.entryOf(row));
    return out;
}

// The rows in sight show consecutive entries and together cover the view.
void expectContiguous(const EntryColumn& column)
{
    const QList<qsizetype> shown = shownIndexes(column);
    ASSERT_FALSE(shown.isEmpty());
    for (qsizetype i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], shown[i - 1] + 1);
    const QList<QWidget*> rows = column.rows();
    EXPECT_LE(rows.first()->geometry().top(), 12);
    const bool atEnd = shown.last() == column.entries().size() - 1;
    if (!atEnd) {
        // The next row would start below the view (rows are 10 apart).
        EXPECT_GE(rows.last()->geometry().bottom() + 10, column.viewport()->height() - 1);
    }
    for (QWidget* row : rows) {
        const qsizetype index = column.entryOf(row);
        EXPECT_TRUE(column.measured(index));
        const auto* text = row->findChild<MessageText*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), column.entries()[index].text);
    }
}

} // namespace

// Two thousand entries scrolled end to end: only the entries in sight are
// rows, each showing its own entry, and the rows come from a small pool.
TEST(EntryColumn, OnlyEntriesInSightAreRows)
{
    EntryColumn column(Source::claude);
    column.resize(700, 500);
    column.show();
    column.setEntries(conversation(2000));
    expectContiguous(column);
    EXPECT_EQ(shownIndexes(column).first(), 0);

    QSet<QWidget*> seen;
    QScrollBar* bar = column.verticalScrollBar();
    for (int step = 1; step <= 60; ++step) {
        bar->setValue(int(qint64(bar->maximum()) * step / 60));
        expectContiguous(column);
        EXPECT_LT(column.rows().size(), 20);
        for (QWidget* row : column.rows())
            seen.insert(row);
    }
    // The end of the column is reached, estimates corrected on the way.
    bar->setValue(bar->maximum());
    EXPECT_EQ(shownIndexes(column).last(), 1999);
    EXPECT_LE(column.rows().last()->geometry().bottom(), column.viewport()->height());
    EXPECT_LE(column.rowsMade(), EntryColumn::poolSize + 20);
    EXPECT_LE(seen.size(), column.rowsMade());

    // Back to the start: the first entry at the top again.
    bar->setValue(0);
    EXPECT_EQ(shownIndexes(column).first(), 0);
    EXPECT_EQ(column.rows().first()->geometry().top(), 12);

    // From the keyboard: End and Home.
    QTest::keyClick(&column, Qt::Key_End);
    EXPECT_EQ(shownIndexes(column).last(), 1999);
    QTest::keyClick(&column, Qt::Key_Home);
    EXPECT_EQ(shownIndexes(column).first(), 0);
    EXPECT_EQ(column.rows().first()->geometry().top(), 12);
}

// The first entry in sight stays where it is while the heights of the
// entries below it are measured; jumping to an entry puts it at the top.
TEST(EntryColumn, CorrectionsKeepTheFirstEntryInPlace)
{
    EntryColumn column(Source::codex);
    column.resize(600, 400);
    column.show();
    column.setEntries(conversation(500));
    for (const qsizetype target : {qsizetype(250), qsizetype(21), qsizetype(499), qsizetype(0)}) {
        column.scrollToEntry(target);
        const QList<qsizetype> shown = shownIndexes(column);
        ASSERT_FALSE(shown.isEmpty());
        if (target == 499) {
            // The last entry cannot rise to the top: the last screen shows.
            EXPECT_EQ(shown.last(), 499);
            continue;
        }
        EXPECT_EQ(shown.first(), target);
        EXPECT_EQ(column.rows().first()->geometry().top(), 0 + (target == 0 ? 12 : 0));
        // A code block among the rows is a line view.
        for (QWidget* row : column.rows())
            if (column.entries()[column.entryOf(row)].text.contains(u"```"_s)) {
                EXPECT_NE(row->findChild<CodeLinesView*>(), nullptr);
            }
    }
    // Once measured, an entry keeps its height: scrolling back puts the same
    // rows at the same places.
    column.scrollToEntry(100);
    QList<QRect> before;
    for (QWidget* row : column.rows())
        before.append(row->geometry());
    column.scrollToEntry(300);
    column.scrollToEntry(100);
    QList<QRect> after;
    for (QWidget* row : column.rows())
        after.append(row->geometry());
    EXPECT_EQ(before, after);
}

// Rows are placed at their final size in the step that brings them into
// sight: nothing posted afterwards (a code block's styling, the scroll bar
// appearing, a new block in a recycled row) moves or resizes them again.
TEST(EntryColumn, RowsArePlacedAtTheirFinalSizeAtOnce)
{
    EntryColumn column(Source::claude);
    column.resize(700, 500);
    column.show();
    const auto placedRows = [&] {
        QList<std::pair<qsizetype, QRect>> out;
        for (QWidget* row : column.rows())
            out.append({column.entryOf(row), row->geometry()});
        return out;
    };
    const auto settled = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    column.setEntries(conversation(400));
    const auto first = placedRows();
    settled();
    EXPECT_EQ(placedRows(), first);
    EXPECT_TRUE(column.verticalScrollBar()->isVisible());
    EXPECT_EQ(column.rows().first()->width(), column.viewport()->width() - 32);

    // Code blocks are in every twentieth entry from the second: jumps from
    // prose to code and back hand rows from one kind of content to another.
    for (const qsizetype target : {21, 30, 41, 60, 61, 62, 101, 100, 121, 399, 0}) {
        column.scrollToEntry(target);
        const auto placed = placedRows();
        settled();
        EXPECT_EQ(placedRows(), placed) << "after the jump to " << target;
    }
}

// The entries' arrival: the page that replaces the loading label asks for no
// paint of its own widgets, one by one, after the frame painted with them;
// without such a frame the window's next one shows the rows and the switch.
TEST(EntryColumn, TheConversationArrivesInOnePaint)
{
    struct PaintCount : QObject
    {
        QWidget* view = nullptr;
        QHash<QObject*, int> paints;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && watched->isWidgetType()
                && (watched == view || view->isAncestorOf(static_cast<QWidget*>(watched))))
                ++paints[watched];
            return false;
        }
    };
    for (const bool frame : {true, false}) {
        TranscriptView view(Source::claude);
        view.resize(700, 500);
        PaintCount count;
        count.view = &view;
        // The empty tab's own first paint is over before the entries come.
        qApp->installEventFilter(&count);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(QTest::qWaitFor([&] { return count.paints.contains(&view); }));
        QTest::qWait(100);
        view.setEntries(conversation(400));
        if (frame)
            view.repaint();
        count.paints.clear();
        // Long enough for every posted event and the window's next frames.
        QTest::qWait(200);
        qApp->removeEventFilter(&count);
        ASSERT_FALSE(view.rows().isEmpty());
        if (frame) {
            // The rows measured again once their own layouts ran may move
            // and paint the tab once more, but no widget paints twice.
            for (auto it = count.paints.cbegin(); it != count.paints.cend(); ++it)
                EXPECT_LE(it.value(), 1) << it.key()->metaObject()->className();
        } else {
            for (QWidget* row : view.rows())
                EXPECT_TRUE(count.paints.contains(row)) << view.column()->entryOf(row);
            EXPECT_TRUE(count.paints.contains(view.toolsSwitch()));
        }
    }
}

// While the conversation is read, the tab makes its fonts ready out of
// sight: only the loading text shows, and entries that come at any turn of
// it show in the tab as in one that was not making them ready.
TEST(EntryColumn, FontsAreMadeReadyOutOfSightWhileTheConversationIsRead)
{
    const QList<Entry> entries = conversation(40);
    const auto shownAfter = [&](int turns) {
        const quint64 colourings = ColourCache::shared().colourings();
        TranscriptView view(Source::claude);
        view.resize(700, 500);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        for (int i = 0; i < turns; ++i) {
            QApplication::processEvents();
            EXPECT_TRUE(view.loadingLabel()->isVisible());
            EXPECT_FALSE(view.column()->isVisible());
        }
        // No code was coloured for it.
        EXPECT_EQ(ColourCache::shared().colourings(), colourings);
        view.setEntries(entries);
        // With its code coloured (on the pool the first time).
        for (QWidget* row : view.rows())
            for (CodeLinesView* code : row->findChildren<CodeLinesView*>())
                EXPECT_TRUE(QTest::qWaitFor([code] { return code->coloured(); }));
        QApplication::processEvents();
        // Nothing shows in the column but the rows in sight.
        for (QWidget* child : view.column()->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) {
                EXPECT_TRUE(view.rows().contains(child));
            }
        return view.grab().toImage();
    };
    // The first view makes the fonts ready; the last comes when they are.
    const QImage atOnce = shownAfter(0);
    EXPECT_EQ(shownAfter(2), atOnce);
    EXPECT_EQ(shownAfter(20), atOnce);
    EXPECT_EQ(shownAfter(0), atOnce);
}

// The captions of recycled rows follow the palette, light and dark, and a
// row given another entry shows that entry's label.
TEST(EntryColumn, CaptionsFollowThePaletteAndTheEntry)
{
    EntryColumn column(Source::chatgpt);
    column.resize(600, 500);
    column.show();
    column.setEntries({{0, Entry::Kind::user, u"pregunta"_s, {}}, {1, Entry::Kind::assistant, u"respuesta"_s, {}}});
    ASSERT_EQ(column.rows().size(), 2);
    for (const QPalette& palette : {Palettes::dark(), Palettes::light()}) {
        column.setPalette(palette);
        QApplication::processEvents();
        QLabel* you = nullptr;
        for (QLabel* label : column.rows().first()->findChildren<QLabel*>())
            if (label->text() == u"Tú"_s)
                you = label;
        ASSERT_NE(you, nullptr);
        // The role the label draws with where it sits.
        EXPECT_EQ(you->palette().color(you->foregroundRole()), palette.color(QPalette::Highlight));
    }
    QStringList names;
    for (QWidget* row : column.rows())
        names.append(row->accessibleName());
    EXPECT_EQ(names, (QStringList{u"Tú"_s, u"ChatGPT"_s}));

    column.setEntries({{0, Entry::Kind::assistant, u"otra"_s, {}}});
    ASSERT_EQ(column.rows().size(), 1);
    EXPECT_EQ(column.rows().first()->accessibleName(), u"ChatGPT"_s);
    EXPECT_EQ(column.rows().first()->findChild<MessageText*>()->text(), u"otra"_s);
}

namespace {

// An answer of 15,000 characters: 39 paragraphs with a code block after
// every tenth; the last block ends with a line of its own.
QString longAnswer()
{
    QString text;
    for (int p = 0; p < 39; ++p) {
        text += u"Párrafo %1: "_s.arg(p + 1)
                + u"la respuesta explica con detalle cada paso del cambio y por qué se hace así. "_s.repeated(4)
                + u"\n\n"_s;
        if (p % 10 == 9 || p == 38) {
            text += u"```python\n"_s;
            for (int l = 0; l < 24; ++l)
                text += u"resultado_%1 = calcular(%1, margen=%1 * 2)\n"_s.arg(l);
            if (p == 38)
                text += u"print(\"última línea del último bloque\")\n"_s;
            text += u"```\n\n"_s;
        }
    }
    while (text.size() < 15000)
        text.insert(0, u"Contexto. "_s);
    return text;
}

} // namespace

// A long answer takes the whole height its text needs at the column's
// width: no block of it is clipped, the wheel over it scrolls the column,
// and the scroll bar's end shows the last line of its last code block.
TEST(EntryColumn, ALongAnswerIsShownWholeAndTheColumnScrollsToItsEnd)
{
    const QString answer = longAnswer();
    ASSERT_GE(answer.size(), 15000);
    // Filled before it is first shown, as the transcript tab is when the
    // read ends while the window lays itself out.
    QWidget window;
    auto* column0 = new EntryColumn(Source::claude, &window);
    EntryColumn& column = *column0;
    column.setEntries({{0, Entry::Kind::user, u"¿Cómo lo hago?"_s, {}}, {1, Entry::Kind::assistant, answer, {}}});
    window.resize(760, 600);
    column.resize(760, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();

    const auto answerRow = [&]() -> QWidget* {
        for (QWidget* r : column.rows())
            if (column.entryOf(r) == 1)
                return r;
        return nullptr;
    };
    // Every block lies whole inside the row, one after the other, and no
    // prose scrolls inside itself.
    const auto expectWhole = [&](QWidget* row) {
        const auto* text = row->findChild<MessageText*>();
        ASSERT_NE(text, nullptr);
        ASSERT_GE(text->blockViews().size(), 8);
        int previousBottom = -1;
        for (QWidget* block : text->blockViews()) {
            const QRect inRow(block->mapTo(row, QPoint(0, 0)), block->size());
            EXPECT_GE(inRow.top(), previousBottom) << "blocks overlap";
            EXPECT_LE(inRow.bottom(), row->height()) << "a block reaches out of its row";
            previousBottom = inRow.bottom();
            if (auto* prose = qobject_cast<FittedTextView*>(block)) {
                const int needed = int(std::ceil(prose->document()->size().height()));
                EXPECT_GE(prose->height(), needed) << "prose clipped";
                EXPECT_EQ(prose->verticalScrollBar()->maximum(), 0) << "prose scrolls inside itself";
            }
        }
    };
    QWidget* row = answerRow();
    ASSERT_NE(row, nullptr);
    expectWhole(row);
    EXPECT_GT(row->height(), 3000);

    // Text that grows after its row was measured (here a larger font) makes
    // the row taller at once.
    auto* first = qobject_cast<FittedTextView*>(row->findChild<MessageText*>()->blockViews().first());
    ASSERT_NE(first, nullptr);
    const int before = row->height();
    QFont larger = first->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.6);
    first->setFont(larger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerRow() && answerRow()->height() > before; }, 20000));
    row = answerRow();
    expectWhole(row);

    // The wheel over the answer's prose is not taken by it, so it reaches
    // the column.
    QWheelEvent event(QPointF(5, 5), first->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(first->viewport(), &event);
    EXPECT_FALSE(event.isAccepted());

    QScrollBar* bar = column.verticalScrollBar();
    // The end of the scroll bar is the end of the answer.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    const QList<CodeLinesView*> codes = row->findChildren<CodeLinesView*>();
    ASSERT_FALSE(codes.isEmpty());
    const CodeLinesView* last = codes.first();
    for (const CodeLinesView* c : codes)
        if (c->mapTo(row, QPoint(0, 0)).y() > last->mapTo(row, QPoint(0, 0)).y())
            last = c;
    EXPECT_TRUE(last->block().code.contains(u"última línea del último bloque"_s));
    const QRect lastOnScreen(last->mapTo(column.viewport(), QPoint(0, 0)), last->size());
    EXPECT_GE(lastOnScreen.top(), 0);
    EXPECT_LE(lastOnScreen.bottom(), column.viewport()->height());
    EXPECT_EQ(last->height(), last->heightForWidth(last->width()));
}
