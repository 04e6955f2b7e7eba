// SPDX-License-Identifier: GPL-3.0-or-later
//
// The text, Markdown, table and image previews on the offscreen platform.
//   Text: a 1,000,000-byte text file from the view's creation to its plain
//   view painted, against the anchor QPlainTextEdit::setPlainText of the
//   same file (read, decoded, set and painted in the preview's font; goal
//   ≤ 1.3×).
//   Markdown: a 200,000-character Markdown file from the view's creation to
//   the rendered view's first paint (goal ≤ 100 ms), against the anchor
//   QTextDocument::setMarkdown of the same text (goal ≤ 1×).
//   Table: a 1,000 × 40 csv file from the view's creation to its first
//   painted grid (goal ≤ 100 ms).
//   Image: an 8000 × 6000 JPEG. Load: from the view's creation to the image
//   shown, against the anchor QImageReader::read of the same file (goal
//   ≤ 1.2×). GUI stall: the longest gap between the ticks of a 2 ms timer on
//   the GUI thread while the file decodes (goal ≤ 50 ms). Zoom step: one
//   "Acercar" at 1600 % with its repaint, median and worst of 20 (goal
//   ≤ 16 ms). Memory: growth of the resident set while the view holds the
//   image, against the decoded image's bytes (goal ≤ 1.1×).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QEventLoop>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "preview/widgets/ImagePreview.h"
#include "preview/widgets/MarkdownDocumentView.h"
#include "preview/widgets/PlainText.h"
#include "preview/widgets/TextPreview.h"
#include "preview/widgets/TablePreview.h"
#include "ui/widgets/TypeScale.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident set size in bytes, from /proc.
qint64 residentBytes()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Waits for the preview's content without polling, so the figure holds no
// wait of the loop's own.
void waitLoaded(TextPreview& view)
{
    if (view.isLoaded())
        return;
    QEventLoop loop;
    QObject::connect(&view, &TextPreview::loaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
}

void benchText(const QTemporaryDir& dir)
{
    QByteArray text;
    for (int i = 0; text.size() < 1000000; ++i)
        text += "Línea " + QByteArray::number(i) + " de un registro de prueba con algo de texto corriente.\n";
    text.truncate(1000000);
    const QString path = writeFile(dir, QStringLiteral("t.txt"), text);
    const QString decoded = QString::fromUtf8(text);

    std::vector<double> anchors, times;
    for (int i = 0; i < 5; ++i) {
        // The same work without the preview: read the file, decode it and
        // lay it out in a plain text edit with the preview's font.
        QPlainTextEdit edit;
        edit.setFont(TypeScale::monoCallout());
        edit.resize(820, 680);
        edit.show();
        const auto start = Clock::now();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        edit.setPlainText(QString::fromUtf8(file.readAll()));
        edit.viewport()->repaint();
        anchors.push_back(msSince(start));
    }
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        TextPreview view(path, false);
        view.resize(820, 680);
        view.show();
        waitLoaded(view);
        view.plain()->view()->viewport()->repaint();
        times.push_back(msSince(start));
    }
    const double anchor = median(anchors), shown = median(times);
    std::printf("text 1000000 bytes shown: median %.1f ms; anchor QPlainTextEdit::setPlainText %.1f ms; ratio %.2f "
                "(goal <= 1.3)\n",
                shown, anchor, shown / anchor);
}

void benchMarkdown(const QTemporaryDir& dir)
{
    QByteArray text;
    for (int i = 0; text.size() < 200000; ++i) {
        text += "## Sección " + QByteArray::number(i) + "\n\n";
        text += "Un párrafo con **negrita**, *cursiva*, `código` y un [enlace](https://ejemplo.es/"
                + QByteArray::number(i) + ").\n";
        text += "- primer punto\n  - segundo punto\n> una cita\n\n";
        if (i % 10 == 0)
            text += "```cpp\nint main() { return " + QByteArray::number(i) + "; }\n```\n\n";
    }
    const QString decoded = QString::fromUtf8(text).left(200000);
    const QString path = writeFile(dir, QStringLiteral("t.md"), decoded.toUtf8());

    std::vector<double> anchors, times;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        // The anchor: Qt's own Markdown reader on the benchmark's fixed text,
        // timed only, never shown.
        QTextDocument doc;
        doc.setMarkdown(decoded);
        anchors.push_back(msSince(start));
    }
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        TextPreview view(path, true);
        view.resize(820, 680);
        view.show();
        waitLoaded(view);
        view.repaint();
        times.push_back(msSince(start));
    }
    const double anchor = median(anchors), shown = median(times);
    std::printf("markdown 200000 characters first paint: median %.1f ms (goal <= 100 ms); anchor "
                "QTextDocument::setMarkdown %.1f ms; ratio %.2f (goal <= 1)\n",
                shown, anchor, shown / anchor);
}

void benchTable(const QTemporaryDir& dir)
{
    QByteArray text;
    for (int r = 0; r < 1000; ++r) {
        for (int c = 0; c < 40; ++c)
            text += (c ? "," : "") + QByteArray("celda ") + QByteArray::number(r) + "." + QByteArray::number(c);
        text += "\n";
    }
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();

    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        TablePreview view(path);
        view.resize(820, 680);
        view.show();
        (void)QTest::qWaitFor([&] { return view.isLoaded(); }, 10000);
        view.grid()->viewport()->repaint();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("table 1000x40 first paint: median %.1f ms, worst %.1f ms (goal <= 100 ms)\n", times[times.size() / 2],
                times.back());
}

void benchImage(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("grande.jpg"));
    {
        QImage image(8000, 6000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 8000, 6000);
        g.setColorAt(0, Qt::darkBlue);
        g.setColorAt(1, QColor(0xf0, 0x90, 0x30));
        p.fillRect(image.rect(), g);
        for (int i = 0; i < 400; ++i)
            p.fillRect(QRect((i * 197) % 7800, (i * 131) % 5800, 200, 200), QColor::fromHsv(i % 360, 160, 220));
        p.end();
        image.save(path, "JPG", 90);
    }

    // The anchor: decoding the file on this thread.
    double anchor = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        QImageReader reader(path);
        reader.setAllocationLimit(ImageLoad::allocationLimitMB);
        const QImage image = reader.read();
        anchor = std::min(anchor, msSince(start));
        if (image.isNull())
            std::printf("anchor: could not decode\n");
    }

    double load = 1e9;
    double stall = 0;
    for (int i = 0; i < 3; ++i) {
        auto last = Clock::now();
        double gap = 0;
        QTimer ticker;
        ticker.setInterval(2);
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            gap = std::max(gap, msSince(last));
            last = Clock::now();
        });
        const auto start = Clock::now();
        ImagePreview view(path);
        view.resize(820, 680);
        view.show();
        ticker.start();
        last = Clock::now();
        (void)QTest::qWaitFor([&] { return !view.isLoading(); }, 30000);
        load = std::min(load, msSince(start));
        ticker.stop();
        stall = std::max(stall, gap);
    }

    const qint64 before = residentBytes();
    ImagePreview view(path);
    view.resize(820, 680);
    view.show();
    (void)QTest::qWaitFor([&] { return !view.isLoading(); }, 30000);
    QApplication::processEvents();
    const qint64 decoded = view.canvas()->image().sizeInBytes();
    const qint64 after = residentBytes();

    view.setZoom(ImageZoom::maximum / ImageZoom::step);
    view.canvas()->viewport()->repaint();
    std::vector<double> steps;
    for (int i = 0; i < 20; ++i) {
        view.setZoom(i % 2 ? ImageZoom::maximum / ImageZoom::step : ImageZoom::maximum);
        const auto start = Clock::now();
        view.canvas()->viewport()->repaint();
        steps.push_back(msSince(start));
    }
    std::sort(steps.begin(), steps.end());
    const qint64 zoomed = residentBytes();

    std::printf("image 8000x6000 load: %.1f ms; anchor QImageReader::read %.1f ms; ratio %.2f (goal <= 1.2)\n", load,
                anchor, load / anchor);
    std::printf("image GUI stall while decoding: %.1f ms (goal <= 50 ms)\n", stall);
    std::printf("image zoom step at 1600 %%: median %.2f ms, worst %.2f ms (goal <= 16 ms)\n", steps[steps.size() / 2],
                steps.back());
    std::printf(
        "image memory: +%.1f MB held, +%.1f MB after zooming; decoded image %.1f MB; ratio %.2f (goal <= 1.1)\n",
        (after - before) / 1e6, (zoomed - before) / 1e6, decoded / 1e6,
        double(std::max(after, zoomed) - before) / double(decoded));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    benchText(dir);
    benchMarkdown(dir);
    benchTable(dir);
    benchImage(dir);
    return 0;
}
