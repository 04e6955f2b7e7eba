// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewFixture.h"

#include <cmath>
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QPdfWriter>
#include <QTextDocument>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QtEndian>

#include "Palettes.h"

// Supplies the preview tests with input and catches what the widgets put out. Files resolves names
// inside its own temporary folder, which QTemporaryDir deletes together with the object, so paths
// must not be used after it is gone. The picture, sound and PDF builders work in memory and return
// values that a test can then store through Files. renderPng() turns a widget into a picture on
// disk, and UrlRecorder stands in for the desktop while it lives.
QString Files::path(const QString& name) const
{
    return m_dir.filePath(name);
}

// Replaces earlier content under the same name. The path is returned even if the file could not be
// opened. The QFile closes on return, so the data is written out before the caller reads it.
QString Files::write(const QString& name, const QByteArray& data) const
{
    const QString p = path(name);
    QFile file(p);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
    return p;
}

// mkfifo() creates the node without opening it, so an ordinary blocking open for reading would
// wait for a writer.
QString Files::fifo(const QString& name) const
{
    const QString p = path(name);
    ::mkfifo(QFile::encodeName(p).constData(), 0600);
    return p;
}

QString Files::image(const QString& name, const QImage& image) const
{
    const QString p = path(name);
    image.save(p);
    return p;
}

QImage sampleImage(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A new QImage has undefined pixels; cleared first, they cannot shine through the translucent
    // gradient.
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(0x2f, 0x6f, 0xd8, alpha ? 0x60 : 0xff));
    sky.setColorAt(1, QColor(0xf0, 0x9a, 0x3e, alpha ? 0xc0 : 0xff));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xff, 0xe0, 0x60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(width * 0.7, height * 0.3), width * 0.12, width * 0.12);
    p.setBrush(QColor(0x1d, 0x4d, 0x2b));
    p.drawPolygon(QPolygonF{{0, double(height)}, {width * 0.35, height * 0.45}, {width * 0.7, double(height)}});
    p.setPen(QPen(Qt::white, std::max(1, width / 100)));
    // The step is at least 8: for a width under 10, width / 10 would be 0 and the loop would never
    // end.
    for (int x = 0; x < width; x += std::max(8, width / 10))
        p.drawLine(x, 0, x, height / 8);
    return image;
}

QByteArray wavTone(int ms)
{
    const int rate = 8000;
    // 250 ms give 2,000 samples, or 4,000 bytes of sound. The int product holds up to 268,435 ms.
    const int samples = rate * ms / 1000;
    QByteArray data;
    auto u32 = [&data](quint32 v) {
        v = qToLittleEndian(v);
        data.append(reinterpret_cast<const char*>(&v), 4);
    };
    auto u16 = [&data](quint16 v) {
        v = qToLittleEndian(v);
        data.append(reinterpret_cast<const char*>(&v), 2);
    };
    data.append("RIFF");
    // The RIFF size leaves out its own eight-byte head: 36 bytes of headers plus the sound, so
    // 4,036 for 250 ms in a file of 4,044.
    u32(36 + samples * 2);
    data.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    data.append("data");
    u32(samples * 2);
    // Through qint16 first: converting a negative double straight to an unsigned type is
    // undefined, while this keeps the sample's bits.
    for (int i = 0; i < samples; ++i)
        u16(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate))));
    return data;
}

QImage renderPng(QWidget& widget, const QString& name, bool dark, const std::function<bool(const QImage&)>& ready)
{
    widget.setPalette(dark ? Palettes::dark() : Palettes::light());
    widget.setAutoFillBackground(true);
    widget.show();
    QTest::qWait(50);
    QApplication::processEvents();
    QImage image = widget.grab().toImage();
    // Running out of time is not an error here: the last picture grabbed is the one saved.
    if (ready)
        (void)QTest::qWaitFor(
            [&] {
                image = widget.grab().toImage();
                return ready(image);
            },
            20000);
    const QString path =
        QStringLiteral(QV_BINARY_DIR "/") + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
    return image.save(path) ? image : QImage();
}

UrlRecorder::UrlRecorder(const QStringList& schemes) : m_schemes(schemes)
{
    // Handlers are set per scheme for the whole process and call the slot by its name, so open()
    // must remain a slot. Two recorders for one scheme must not overlap, as the later replaces the
    // earlier.
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const QString& scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::open(const QUrl& url)
{
    opened << url;
}

QByteArray pdfWithLinks(const QStringList& links, int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setTitle(QStringLiteral("Prueba"));
    QTextDocument document;
    QString html = QStringLiteral("<h1>Informe de prueba</h1>");
    for (int page = 0; page < pages; ++page) {
        html += QStringLiteral("<h2>Página %1</h2><p>").arg(page + 1);
        // Each address is both target and visible text; escaping keeps characters such as & valid
        // in both.
        for (const QString& link : links)
            html += QStringLiteral("<a href=\"%1\">%1</a><br/>").arg(link.toHtmlEscaped());
        html += QStringLiteral("</p><p>Texto de relleno para llenar la página con varias líneas de prosa.</p>");
        // Breaks go only between pages, so three pages get two and no empty page follows.
        if (page + 1 < pages)
            html += QStringLiteral("<p style=\"page-break-after: always\"></p>");
    }
    document.setHtml(html);
    document.print(&writer);
    return bytes;
}
