// SPDX-License-Identifier: GPL-3.0-or-later
// The diff rows: cells, signs and colours per kind, marks over characters,
// only the rows in view built, and a real version's diff rendered to
// diff-view-light.png and diff-view-dark.png in the build folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>

#include "Palettes.h"
#include "Sandbox.h"
#include "workspace/DiffEngine.h"
#include "workspace/Git.h"
#include "workspace/widgets/DiffRowView.h"
#include "workspace/widgets/DiffRowsView.h"
#include "workspace/widgets/DiffView.h"

namespace {

// Marks count characters as a reader sees them, from the first up to but not including the last,
// so {1, 3} covers two characters.
DiffRow rowOf(DiffRow::Kind kind, std::optional<int> oldLine, std::optional<int> newLine, const QString& text,
              QList<DiffRow::Range> marks = {})
{
    DiffRow row;
    row.kind = kind;
    row.oldLine = oldLine;
    row.newLine = newLine;
    row.text = text;
    row.marks = marks;
    return row;
}

// The colour of `over` drawn at `alpha` on `base`.
QColor over(const QColor& base, QColor top)
{
    // The share of the top colour is its alpha and the rest comes from the base: at 0.16, 84 % of
    // the base remains, and at 0 the result is the base itself. The base is taken as opaque.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)),
                            float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)));
}

bool close(const QColor& a, const QColor& b)
{
    // Two steps per channel absorb the rounding of blending in eight bits.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
           && std::abs(a.blue() - b.blue()) <= 2;
}

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    // A failed assertion leaves only this function; the failure is recorded, but the calling test
    // goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when `file` goes out of scope, so the content is on disk
    // before the caller runs Git on the folder.
    file.write(text.toUtf8());
}

} // namespace

TEST(DiffRows, CellsSignsAndColoursPerKind)
{
    const QPalette palette = Palettes::light();
    // Deleted rows show the true minus sign U+2212, not the ASCII hyphen of the diff text, so a
    // comparison with "-" would fail.
    const QString minus(QChar(0x2212));
    struct Case
    {
        const char* name;
        DiffRow row;
        QString oldNumber;
        QString newNumber;
        QString sign;
        bool cells;
        bool symbol;
    };
    // The order matters: the checks after the loop pick rows 0, 1, 2 and 4 by position. Rows of
    // code have number cells and a sign, a space when unchanged; the file, hunk and info rows have
    // neither, and only the file row has a symbol.
    const Case cases[] = {
        {"same from a comparison", rowOf(DiffRow::Kind::same, 7, 9, QStringLiteral("int a;")), QStringLiteral("7"),
         QStringLiteral("9"), QStringLiteral(" "), true, false},
        {"add", rowOf(DiffRow::Kind::add, std::nullopt, 10, QStringLiteral("int b;")), QString(), QStringLiteral("10"),
         QStringLiteral("+"), true, false},
        {"del", rowOf(DiffRow::Kind::del, 12345, std::nullopt, QStringLiteral("int c;")), QStringLiteral("12345"),
         QString(), minus, true, false},
        {"file", rowOf(DiffRow::Kind::file, std::nullopt, std::nullopt, QStringLiteral("src/a.c")), QString(),
         QString(), QString(), false, true},
        {"hunk", rowOf(DiffRow::Kind::hunk, std::nullopt, std::nullopt, QStringLiteral("@@ -1,2 +1,3 @@")), QString(),
         QString(), QString(), false, false},
        {"info", rowOf(DiffRow::Kind::info, std::nullopt, std::nullopt, QStringLiteral("Fecha: hoy")), QString(),
         QString(), QString(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiffRowView::Look look = DiffRowView::look(c.row, palette);
        EXPECT_EQ(look.oldNumber, c.oldNumber);
        EXPECT_EQ(look.newNumber, c.newNumber);
        EXPECT_EQ(look.sign, c.sign);
        EXPECT_EQ(look.cells, c.cells);
        EXPECT_EQ(look.symbol, c.symbol);

        // The row's background, read from a grab over the text background.
        DiffRowsView view;
        view.setPalette(palette);
        view.resize(500, 100);
        view.setRows({c.row});
        view.show();
        // Checked right after `show`, with no wait: the rows in view must exist by then.
        ASSERT_EQ(view.visibleRowViews().size(), 1);
        DiffRowView* rowView = view.visibleRowViews().first();
        const QImage image = view.viewport()->grab().toImage();
        // Five pixels from the right edge and one below the top of the row is clear of these short
        // texts, so the sample holds background only.
        const QColor background = image.pixelColor(rowView->width() - 5, rowView->y() + 1);
        // The look gives a colour that may be translucent, while the grab shows it already
        // blended, so it is laid over the base colour before comparing.
        EXPECT_TRUE(close(background, over(palette.color(QPalette::Base), look.background)))
            << background.name().toStdString();
    }
    // Kind by kind: the tints and the text colours.
    const DiffRowView::Look add = DiffRowView::look(cases[1].row, palette);
    const DiffRowView::Look del = DiffRowView::look(cases[2].row, palette);
    const DiffRowView::Look hunk = DiffRowView::look(cases[4].row, palette);
    EXPECT_GT(add.background.greenF(), add.background.redF());
    EXPECT_NEAR(add.background.alphaF(), 0.16, 0.01);
    EXPECT_GT(del.background.redF(), del.background.greenF());
    EXPECT_NEAR(del.background.alphaF(), 0.16, 0.01);
    // Marked characters get a stronger tint than the 0.16 of their row, so they stand out on it.
    EXPECT_NEAR(add.markColour.alphaF(), 0.38, 0.01);
    EXPECT_EQ(hunk.text, palette.color(QPalette::Highlight));
    // An unchanged row has a fully transparent background and shows the plain text background.
    EXPECT_EQ(DiffRowView::look(cases[0].row, palette).background.alpha(), 0);
}

TEST(DiffRows, MarksCoverUserPerceivedCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"); // a thumb with a skin tone: 4 units
    struct Case
    {
        const char* name;
        QString text;
        QList<DiffRow::Range> marks;
        QList<TextRange> ranges;
    };
    // Marks come in as first and past-last character and go out as start and length in UTF-16
    // units. The emoji is one character but four units, so mark {1, 2} after it becomes {4, 1}. In
    // "abc", {2, 4} goes past the three characters and is dropped whole, not cut short, while the
    // mark after it still counts; {2, 3} ends exactly at the end and is kept.
    const Case cases[] = {
        {"plain letters", QStringLiteral("abcdef"), {{1, 3}}, {{1, 2}}},
        {"after an emoji of two code points", emoji + QStringLiteral("xy"), {{1, 2}}, {{4, 1}}},
        {"the emoji itself", emoji + QStringLiteral("xy"), {{0, 1}}, {{0, 4}}},
        {"beyond the text is skipped", QStringLiteral("abc"), {{2, 4}, {0, 1}}, {{0, 1}}},
        {"up to the last character", QStringLiteral("abc"), {{2, 3}}, {{2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiffRowView::markRanges(rowOf(DiffRow::Kind::add, std::nullopt, 1, c.text, c.marks)), c.ranges);
    }
}

TEST(DiffRows, EmptyLineKeepsItsHeightAndTint)
{
    DiffRowsView view;
    view.setPalette(Palettes::light());
    view.resize(400, 100);
    // The same kind of row with and without text, so that only the text could make their heights
    // differ.
    view.setRows({rowOf(DiffRow::Kind::add, std::nullopt, 1, QString()),
                  rowOf(DiffRow::Kind::add, std::nullopt, 2, QStringLiteral("x"))});
    view.show();
    const QList<DiffRowView*> rows = view.visibleRowViews();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->height(), rows[1]->height());
    EXPECT_GT(rows[0]->height(), 10);
    const QImage image = view.viewport()->grab().toImage();
    // Halfway down the empty row the tint must be there too, not just behind characters; more
    // green than red shows it is the tint of an added row.
    const QColor tint = image.pixelColor(200, rows[0]->y() + rows[0]->height() / 2);
    EXPECT_GT(tint.greenF(), tint.redF());
}

TEST(DiffRows, OnlyTheRowsInViewAreBuilt)
{
    // Two texts of 20,000 lines, every line changed.
    QStringList oldLines, newLines;
    // No line is the same in both texts, so the comparison has to give a deletion and an addition
    // for each: 40,000 rows at least.
    for (int i = 0; i < 20000; ++i) {
        oldLines << QStringLiteral("old line %1").arg(i);
        newLines << QStringLiteral("new line %1").arg(i);
    }
    const DiffEngine::Result result = DiffEngine::compare(oldLines.join(QLatin1Char('\n')),
                                                          newLines.join(QLatin1Char('\n')), false, false, std::nullopt);
    ASSERT_GE(result.rows.size(), 40000);
    DiffRowsView view;
    view.resize(600, 400);
    view.setRows(result.rows);
    view.show();
    // Counts all row widgets that exist, not only the visible ones. The number is compared again
    // after the jump to the end to show that widgets are reused.
    const int built = int(view.findChildren<DiffRowView*>().size());
    EXPECT_LT(built, 60);
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(bar->maximum());
    const QList<DiffRowView*> visible = view.visibleRowViews();
    ASSERT_FALSE(visible.isEmpty());
    // Comparing ids shows that the reused widget at the bottom really took on the last row of the
    // result.
    EXPECT_EQ(visible.last()->row().id, result.rows.last().id);
    // Rows scrolled out are reused, not added to.
    EXPECT_LE(view.findChildren<DiffRowView*>().size(), built + 2);
}

TEST(DiffRows, TextThatLooksLikeMarkupIsShownAsItStands)
{
    DiffRowsView view;
    view.resize(500, 100);
    // Shown as rich text, the tags would vanish and the entity would become a plain "&", so any
    // such reading changes the string.
    const QString markup = QStringLiteral("<b>bold</b> &amp; <img src=x>");
    // A file name and a line of code are different kinds of row, and both must leave the text as
    // it is.
    view.setRows({rowOf(DiffRow::Kind::file, std::nullopt, std::nullopt, markup),
                  rowOf(DiffRow::Kind::add, std::nullopt, 1, markup)});
    view.show();
    for (DiffRowView* row : view.visibleRowViews()) {
        EXPECT_EQ(row->accessibleName(), markup);
        row->setFocus();
        // Selecting by keyboard reads back the text the row really holds; the focus is set first
        // so that the keys reach it.
        QTest::keySequence(row, QKeySequence::SelectAll);
        EXPECT_EQ(row->selectedText(), markup);
    }
}

TEST(DiffView, RealVersionWithInlineMarks)
{
    // The project lives in the sandbox's home folder, so the test creates its repository there.
    const QString folder = Sandbox::current().home() + QStringLiteral("/proyecto");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/main.py"), QStringLiteral("def greet(name):\n    print(\"Hola, \" + name)\n\n\n"
                                                                  "def main():\n    greet(\"mundo\")\n    return 0\n"));
    Git::initIfNeeded(folder); // the first version holds the files as they are
    // Fixes the starting point: with exactly one version in place, the snapshot below is compared
    // with the first files.
    ASSERT_EQ(Git::iterationCount(folder), 1);
    // The first line changes only in part, from `greet(name)` to `greet(name, times=1)`. Such a
    // pair of old and new lines is what gives marks inside a row.
    writeFile(
        folder + QStringLiteral("/main.py"),
        QStringLiteral("def greet(name, times=1):\n    for _ in range(times):\n        print(\"Hola, \" + name)\n\n\n"
                       "def main():\n    greet(\"mundo\", 2)\n    return 0\n"));
    // A new file, whose name and content both look like markup, so the diff also has an added file
    // and a file row with a tag in its name.
    writeFile(folder + QStringLiteral("/<b>notas.md"), QStringLiteral("# Notas\n\n- una <i>línea</i>\n"));
    ASSERT_TRUE(Git::snapshot(folder, QStringLiteral("Saludo repetido")));
    // Asks for one commit only; its diff is the one shown below.
    const QList<Git::Commit> commits = Git::log(folder, 1);
    ASSERT_EQ(commits.size(), 1);
    const QString text = Git::diff(folder, commits.first().id);
    ASSERT_FALSE(text.isEmpty());

    for (bool dark : {false, true}) {
        DiffView view(text);
        view.setPalette(dark ? Palettes::dark() : Palettes::light());
        view.resize(720, 430);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QList<DiffRow>& rows = view.rowsView()->rows();
        // The view must show exactly what the parser makes of the text, with no row lost or added.
        ASSERT_EQ(rows, DiffEngine::parseUnified(text));
        // Gathered over all rows, so that a diff without a file heading, a hunk or inline marks
        // cannot pass unnoticed.
        bool file = false, hunk = false, marked = false;
        for (const DiffRow& row : rows) {
            file |= row.kind == DiffRow::Kind::file;
            hunk |= row.kind == DiffRow::Kind::hunk;
            marked |= !row.marks.isEmpty();
        }
        EXPECT_TRUE(file);
        EXPECT_TRUE(hunk);
        EXPECT_TRUE(marked);
        // The picture is there to be looked at; the test does not compare it with anything.
        view.grab().save(QStringLiteral(QV_BINARY_DIR "/diff-view-%1.png")
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}
