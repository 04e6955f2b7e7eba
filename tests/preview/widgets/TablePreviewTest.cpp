// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "ViewFixture.h"
#include "preview/widgets/PreviewMessageView.h"
#include "preview/widgets/TablePreview.h"

namespace {

// Checks how the table preview reads, limits, shows and copies separated text. Each test writes a
// small file through `Files`, opens it in a `TablePreview` and waits with `waitLoaded`, since the
// rows may arrive later. It then reads the grid's model, where one cell has several forms: a short
// display text, a longer help text and an escaped tooltip. Files without usable rows give a
// message instead.
QByteArray rowsOf(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "fila" + QByteArray::number(i) + ",valor\n";
    return text;
}

// Loaded also covers failure: a file that ends in a message satisfies this wait too, so callers
// still check `message()`.
bool waitLoaded(TablePreview& view)
{
    return QTest::qWaitFor([&] { return view.isLoaded(); }, 10000);
}

} // namespace

TEST(TablePreview, ShowsTheRowCapWithTheNoticeAndAllOfASmallerFile)
{
    struct Case
    {
        int rows;
        int shown;
        bool notice;
    };
    // The notice appears as soon as the cap is reached: exactly 1000 rows already show it,
    // although the count shown equals the count written.
    for (const Case c : {Case{999, 999, false}, Case{1000, 1000, true}, Case{1001, 1000, true}}) {
        Files files;
        TablePreview view(files.write(QStringLiteral("t.csv"), rowsOf(c.rows)));
        view.resize(800, 500);
        view.show();
        ASSERT_TRUE(waitLoaded(view));
        EXPECT_EQ(view.grid()->model()->rowCount(), c.shown) << c.rows;
        EXPECT_EQ(view.notice()->isVisible(), c.notice) << c.rows;
        EXPECT_EQ(view.message(), nullptr);
    }
}

TEST(TablePreview, FillsShortRowsAndCutsCellsForDisplayAndHelp)
{
    Files files;
    // The lengths lie on either side of the two cuts: 300 exceeds the 200 characters displayed but
    // fits the 500 of the help text, 600 exceeds both.
    const QString cell300(300, QLatin1Char('a'));
    const QString cell600(600, QLatin1Char('b'));
    const QByteArray text = "uno,dos,tres\n" + cell300.toUtf8() + "\n" + cell600.toUtf8() + ",x\n";
    TablePreview view(files.write(QStringLiteral("t.csv"), text));
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    const QAbstractItemModel* model = view.grid()->model();
    // The widest row sets the column count, and the first line counts as a row like the others.
    ASSERT_EQ(model->columnCount(), 3);
    ASSERT_EQ(model->rowCount(), 3);

    EXPECT_EQ(model->index(1, 0).data().toString().size(), 200);
    EXPECT_EQ(model->index(1, 0).data(TableContentModel::HelpRole).toString(), cell300);
    EXPECT_EQ(model->index(2, 0).data(TableContentModel::HelpRole).toString().size(), 500);
    // The fillers of the short rows: no text and no help tag.
    EXPECT_EQ(model->index(1, 2).data().toString(), QString());
    EXPECT_FALSE(model->index(1, 2).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(model->index(2, 2).data().toString(), QString());
}

TEST(TablePreview, CellsThatLookLikeHtmlShowTheirCharacters)
{
    Files files;
    TablePreview view(files.write(QStringLiteral("t.csv"), "a,b\n<img src=x.png>,<b>negrita</b>\n"));
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    const QAbstractItemModel* model = view.grid()->model();
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("<img src=x.png>"));
    // The tooltip is handed over escaped, so it shows the same characters.
    const QString tip = model->index(1, 1).data(Qt::ToolTipRole).toString();
    // Qt tooltips interpret text that looks like HTML, so unescaped tags would turn into bold text
    // instead of being shown.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;negrita&lt;/b&gt;"))) << tip.toStdString();
}

TEST(TablePreview, ALineBreakInsideAFieldStaysOnOneLineInTheCell)
{
    Files files;
    // The line break is inside quotes, so it belongs to the field and does not start a new row.
    TablePreview view(files.write(QStringLiteral("t.csv"), "a\n\"uno\ndos\"\n"));
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    const QAbstractItemModel* model = view.grid()->model();
    // The display text replaces the break with a space, while the help text below keeps it.
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("uno dos"));
    EXPECT_EQ(model->index(1, 0).data(TableContentModel::HelpRole).toString(), QStringLiteral("uno\ndos"));
}

TEST(TablePreview, FilesWithoutRowsShowTheMessageAtOnce)
{
    Files files;
    const QStringList paths{
        files.write(QStringLiteral("vacia.csv"), {}),
        files.write(QStringLiteral("binaria.csv"), QByteArray("a,b\0c", 5)),
        files.fifo(QStringLiteral("tubo.csv")),
        QStringLiteral("/dev/zero"),
        files.path(QStringLiteral("desaparecida.csv")),
    };
    for (const QString& path : paths) {
        TablePreview view(path);
        view.show();
        ASSERT_TRUE(waitLoaded(view)) << path.toStdString();
        ASSERT_NE(view.message(), nullptr) << path.toStdString();
        EXPECT_TRUE(view.message()->isVisible());
        EXPECT_EQ(view.message()->titleLabel()->text(), QStringLiteral("No se pudo leer el archivo"));
        EXPECT_EQ(view.message()->message().symbol, QStringLiteral("tablecells"));
    }
}

TEST(TablePreview, CopiesTheSelectedCellsWhole)
{
    Files files;
    // 260 characters are more than a cell displays, so the copy can only match if it is taken from
    // the full content.
    const QString longCell(260, QLatin1Char('z'));
    TablePreview view(files.write(QStringLiteral("t.tsv"), "a\tb\n1\t" + longCell.toUtf8() + "\n"));
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    // The copy shortcut is sent as key events to the grid, which is given the focus first.
    view.grid()->setFocus();
    view.grid()->selectAll();
    QTest::keySequence(view.grid(), QKeySequence::Copy);
    // Cells are joined by tabs and rows by line breaks, with none after the last row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\n1\t") + longCell);
}

TEST(TablePreview, Renders)
{
    Files files;
    QByteArray text = "Fecha,Proyecto,Herramienta,Tokens de entrada,Tokens de salida,Coste (USD),Nota\n";
    const char* tools[] = {"claude", "codex", "ChatGPT"};
    for (int i = 0; i < 60; ++i)
        text += "2026-12-" + QByteArray::number(1 + i % 28).rightJustified(2, '0') + ",quorvantel-"
                + QByteArray::number(i % 4) + "," + tools[i % 3] + "," + QByteArray::number(1200 + i * 37) + ","
                + QByteArray::number(300 + i * 11) + "," + QByteArray::number(0.02 * i, 'f', 2)
                + (i % 5 ? ",\"revisión, pruebas\"" : ",<img src=x.png>") + "\n";
    const QString path = files.write(QStringLiteral("uso.csv"), text);
    for (const bool dark : {false, true}) {
        TablePreview view(path);
        view.resize(820, 500);
        view.show();
        ASSERT_TRUE(waitLoaded(view));
        renderPng(view, QStringLiteral("preview-csv"), dark);
    }
}
