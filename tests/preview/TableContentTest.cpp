// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QTimer>

#include "PreviewFixture.h"
#include "preview/PreviewPool.h"
#include "preview/TableContent.h"

namespace {

QByteArray numberedRows(int n)
{
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += "fila" + QByteArray::number(i) + ",x\n";
    return out;
}

} // namespace

// A spreadsheet's export: byte-order mark, semicolons, CR LF line ends, a
// quoted field with a semicolon and one with a line break.
TEST(TableContent, SpreadsheetExport)
{
    const TableContent t = TableContent::load(fixture("hoja-excel.csv"));
    EXPECT_TRUE(t.loaded);
    EXPECT_FALSE(t.truncated);
    ASSERT_EQ(t.rows.size(), 4);
    EXPECT_EQ(t.rows[0], (QStringList{QStringLiteral("Nombre"), QStringLiteral("Ciudad"), QStringLiteral("Importe"),
                                      QStringLiteral("Nota")}));
    EXPECT_EQ(t.rows[1], (QStringList{QStringLiteral(u"José"), QStringLiteral(u"Málaga"), QStringLiteral("1.234,50"),
                                      QStringLiteral(u"primera línea\r\nsegunda línea")}));
    EXPECT_EQ(t.rows[2],
              (QStringList{QStringLiteral("Ana"), QStringLiteral(u"León; centro"), QStringLiteral("7"), QString()}));
    EXPECT_EQ(t.rows[3], (QStringList{QString(), QString(), QString(), QString()}));
    EXPECT_FALSE(t.showsMessage());
}

TEST(TableContent, TsvIsSplitAtTabsWhateverItsFirstLineHolds)
{
    PreviewFolder dir;
    const QString p = dir.write(QStringLiteral("datos.TSV"), "a,b,c,d\te,f\n1\t2\n");
    const TableContent t = TableContent::load(p);
    EXPECT_EQ(t.rows, (QList<QStringList>{{QStringLiteral("a,b,c,d"), QStringLiteral("e,f")},
                                          {QStringLiteral("1"), QStringLiteral("2")}}));
    // The same text as csv is split at its commas.
    const TableContent c = TableContent::load(dir.write(QStringLiteral("datos.csv"), "a,b,c,d\te,f\n"));
    EXPECT_EQ(c.rows.value(0).size(), 5);
}

TEST(TableContent, EmptyUnreadableAndBinaryFilesShowTheMessage)
{
    PreviewFolder dir;
    const QStringList paths{dir.write(QStringLiteral("vacio.csv"), {}),
                            dir.write(QStringLiteral("binario.csv"), QByteArray("a,b\0c", 5)),
                            dir.path(QStringLiteral("no-existe.csv")), dir.fifo(QStringLiteral("tubo.csv"))};
    for (const QString& p : paths) {
        const TableContent t = TableContent::load(p);
        EXPECT_TRUE(t.loaded) << p.toStdString();
        EXPECT_TRUE(t.rows.isEmpty()) << p.toStdString();
        EXPECT_TRUE(t.showsMessage()) << p.toStdString();
    }
    const PreviewMessage m = TableContent::message(dir.path(QStringLiteral("vacio.csv")));
    EXPECT_EQ(m.title, QStringLiteral("No se pudo leer el archivo"));
    EXPECT_EQ(m.symbol, QStringLiteral("tablecells"));
    EXPECT_EQ(m.description(), QStringLiteral("vacio.csv"));
    EXPECT_FALSE(TableContent{}.showsMessage()); // nothing is drawn while loading
}

TEST(TableContent, RowCapAndNotice)
{
    PreviewFolder dir;
    const struct
    {
        int rows;
        int shown;
        bool truncated;
    } cases[] = {{999, 999, false}, {1000, 1000, true}, {1001, 1000, true}, {5000, 1000, true}};
    for (const auto& c : cases) {
        const TableContent t = TableContent::load(dir.write(QStringLiteral("filas.csv"), numberedRows(c.rows)));
        EXPECT_EQ(t.rows.size(), c.shown) << c.rows;
        EXPECT_EQ(t.truncated, c.truncated) << c.rows;
        EXPECT_EQ(t.rows.last().first(), QStringLiteral("fila") + QString::number(c.shown));
    }
    EXPECT_EQ(TableContent::notice(), QStringLiteral("Archivo grande: se muestra solo el principio."));
}

// A file beyond the byte limit shows its beginning, with the notice, also
// when its rows stay under the cap.
TEST(TableContent, ByteLimitCutsLongFiles)
{
    PreviewFolder dir;
    QByteArray wide;
    for (int i = 0; i < 300; ++i)
        wide += QByteArray(4000, 'x') + ",y\n"; // 1.2 MB in 300 rows
    const TableContent t = TableContent::load(dir.write(QStringLiteral("ancha.csv"), wide));
    EXPECT_TRUE(t.truncated);
    EXPECT_EQ(t.rows.size(), 250); // 1,000,000 bytes = 249 whole rows and part of the 250th
    EXPECT_EQ(t.rows.last().size(), 1);
}

TEST(TableContent, CellsAreFilledUpAndCut)
{
    TableContent t;
    t.rows = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
              {QString(300, QLatin1Char('m'))},
              {QString(600, QLatin1Char('n')), QStringLiteral("z")}};
    t.loaded = true;
    EXPECT_EQ(t.columnCount(), 3);
    EXPECT_EQ(t.cellText(0, 2), QStringLiteral("c"));
    EXPECT_EQ(t.cellText(1, 0).size(), 200);
    EXPECT_EQ(t.cellHelp(1, 0).size(), 300);
    EXPECT_EQ(t.cellText(2, 0).size(), 200);
    EXPECT_EQ(t.cellHelp(2, 0).size(), 500);
    // Filler cells of short rows, and places outside the grid, are empty.
    EXPECT_EQ(t.cellText(1, 2), QString());
    EXPECT_EQ(t.cellHelp(1, 1), QString());
    EXPECT_EQ(t.cellText(7, 0), QString());
    EXPECT_EQ(t.cellText(0, -1), QString());
}

// Characters, not code units: an emoji with skin tone and a flag are one
// character each.
TEST(TableContent, CellsAreCutAtCharacters)
{
    TableContent t;
    const QString wave = QStringLiteral(u"\U0001F44B\U0001F3FD"); // 4 code units, one character
    QString field;
    for (int i = 0; i < 300; ++i)
        field += wave;
    t.rows = {{field}};
    EXPECT_EQ(t.cellText(0, 0), field.left(200 * wave.size()));
    EXPECT_EQ(t.cellHelp(0, 0), field);
    // A long run of combining marks is one character too.
    const QString zalgo = QStringLiteral("a") + QString(2000, QChar(0x0301)) + QStringLiteral("bc");
    t.rows = {{zalgo + QString(500, QLatin1Char('d'))}};
    EXPECT_EQ(t.cellText(0, 0), zalgo + QString(197, QLatin1Char('d')));
}

TEST(TableContent, Bands)
{
    EXPECT_EQ(TableContent::band(0), TableContent::Band::header);
    EXPECT_EQ(TableContent::band(1), TableContent::Band::clear);
    EXPECT_EQ(TableContent::band(2), TableContent::Band::shaded);
    EXPECT_EQ(TableContent::band(3), TableContent::Band::clear);
    EXPECT_EQ(TableContent::band(4), TableContent::Band::shaded);
}

// The view's continuation runs on its own thread, and not at all once the
// view is gone.
TEST(TableContent, LoadsInTheBackgroundAndHandsTheResultBack)
{
    PreviewFolder dir;
    const QString p = dir.write(QStringLiteral("a.csv"), "a,b\n1,2\n");
    QObject view;
    QEventLoop loop;
    std::optional<TableContent> got;
    Qt::HANDLE thread = nullptr;
    TableContent::loadInBackground(p).then(&view, [&](const TableContent& t) {
        got = t;
        thread = QThread::currentThreadId();
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(got);
    EXPECT_EQ(thread, QThread::currentThreadId());
    EXPECT_EQ(*got, TableContent::load(p));

    // The view goes before the load ends: its result is dropped. The pool's
    // threads are held busy meanwhile, so the load cannot end first.
    bool ran = false;
    QSemaphore release;
    QThreadPool& pool = PreviewPool::shared();
    QList<QFuture<void>> holders;
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        holders << QtConcurrent::run(&pool, [&release] { release.acquire(); });
    auto* gone = new QObject;
    QFuture<TableContent> pending = TableContent::loadInBackground(p);
    auto after = pending.then(gone, [&](const TableContent&) { ran = true; });
    delete gone;
    release.release(int(holders.size()));
    pending.waitForFinished();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
