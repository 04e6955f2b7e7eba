// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include "ViewFixture.h"
#include "preview/widgets/ImagePreview.h"
#include "preview/widgets/PreviewMessageView.h"
#include "ui/widgets/ButtonStyles.h"

namespace {

// Checks image zooming, loading, refusal, reloading and drawing. The helpers build image bytes in
// memory, among them a PNG whose header announces far more pixels than it holds. A test writes
// such bytes through `Files` and gives the path to an `ImagePreview`, or straight to
// `ImageLoad::load` when only the outcome matters. A load may still be running when the view is
// shown, so tests wait with `waitLoaded` before they read labels, zoom or failure state. That wait
// tells that loading ended, not that it succeeded.
bool waitLoaded(ImagePreview& view)
{
    return QTest::qWaitFor([&] { return !view.isLoading(); }, 20000);
}

// Runs one check and tells whether it loaded the file again, waiting for that
// load to end. A small file can be decoded before the check returns, so the
// finished loads are counted rather than read from the loading state.
bool checkLoadsAgain(ImagePreview& view)
{
    // The spy has to exist before the check runs, or a load that ends inside `checkForChange`
    // would go unseen.
    QSignalSpy finished(&view, &ImagePreview::loaded);
    view.checkForChange();
    // A load still running shows in the loading state, one that has already ended only in the spy.
    // Neither alone covers both.
    const bool started = view.isLoading() || !finished.isEmpty();
    if (started) {
        // Waits for the signal as well as the state, so the caller reads the view after both have
        // settled. EXPECT is used because ASSERT cannot return from a function that gives back a
        // value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty() && !view.isLoading(); }, 20000));
    }
    return started;
}

// Works bit by bit without a table, starting from all ones and inverting at the end, as PNG's
// chunk checksum requires. Empty input gives 0.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char ch : bytes) {
        // `char` may be signed: without the cast a byte such as 0x89 would be sign-extended and
        // disturb the upper 24 bits.
        crc ^= quint8(ch);
        // The lowest bit decides whether the constant is mixed in: 0 - 1 wraps to a mask of all
        // ones, 0 - 0 stays zero.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    auto be = [](quint32 v) {
        v = qToBigEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&v), 4);
    };
    // The length counts the data alone, while the checksum covers type and data. An empty chunk
    // such as IEND therefore has length 0 but still a checksum.
    return be(quint32(data.size())) + type + data + be(crc32(type + data));
}

// A PNG file that announces `width` × `height` pixels but holds only a few
// bytes of them: its size can be read, decoding it cannot succeed.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray header;
    for (const quint32 v : {width, height}) {
        const quint32 be = qToBigEndian(v);
        header.append(reinterpret_cast<const char*>(&be), 4);
    }
    // The length is given because the bytes contain zeros: taken as a C string they would end
    // after two. With the two sizes this makes the 13 bytes of an IHDR chunk.
    header.append("\x08\x02\x00\x00\x00", 5);
    // `qCompress` puts four bytes of its own with the uncompressed length before the zlib stream.
    // PNG expects the bare stream, so `mid(4)` drops them.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
           + pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", {});
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to derive it from.
    image.save(&buffer, "PNG");
    return bytes;
}

// An icon file holding PNG images of the given sizes, in that order.
QByteArray icoOf(const QList<QSize>& sizes)
{
    // Directory and images grow side by side, so the size of `body` at each step is the place of
    // the next image within it.
    QByteArray head, body;
    auto u32 = [](QByteArray& d, quint32 v) {
        v = qToLittleEndian(v);
        d.append(reinterpret_cast<const char*>(&v), 4);
    };
    auto u16 = [](QByteArray& d, quint16 v) {
        v = qToLittleEndian(v);
        d.append(reinterpret_cast<const char*>(&v), 2);
    };
    u16(head, 0);
    u16(head, 1);
    u16(head, quint16(sizes.size()));
    // The images follow a 6-byte header and one 16-byte entry each: with four sizes the first
    // image starts at byte 70.
    const quint32 start = 6 + 16 * sizes.size();
    for (const QSize& size : sizes) {
        const QByteArray png = pngOf(sampleImage(size.width(), size.height(), true));
        // Each side has a single byte here. A side of 256 becomes 0, which is how the icon format
        // writes 256.
        head.append(char(size.width() & 0xff));
        head.append(char(size.height() & 0xff));
        head.append('\0');
        head.append('\0');
        u16(head, 1);
        u16(head, 32);
        u32(head, quint32(png.size()));
        // The offset is taken before the image is appended, otherwise it would point at the
        // image's end.
        u32(head, start + quint32(body.size()));
        body += png;
    }
    return head + body;
}

// Sends a two-finger gesture event to the middle of the canvas viewport. `sendEvent` delivers it
// before returning, so the zoom can be read right after. For a zoom phase `value` is the relative
// change: 0.5 means half as large again.
void pinch(ImagePreview& view, Qt::NativeGestureType phase, qreal value)
{
    QWidget* target = view.canvas()->viewport();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QNativeGestureEvent event(phase, QPointingDevice::primaryPointingDevice(), 2, at, at, target->mapToGlobal(at),
                              value, QPointF());
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(ImageZoom, FitsWithinThePaddingAndNeverEnlarges)
{
    // 840 × 640 less 40 in each direction leaves 800 × 600 points, or 1600 × 1200 device pixels at
    // two per point. 1600 / 4000 and 1200 / 3000 both give 0.4.
    EXPECT_DOUBLE_EQ(ImageZoom::fitScale({840, 640}, {4000, 3000}, 2), 0.4);
    // There is room for a much larger picture, but the scale stops at 1.0.
    EXPECT_DOUBLE_EQ(ImageZoom::fitScale({2000, 2000}, {100, 50}, 2), 1.0);
    // A tiny space still offers 40 points each way.
    EXPECT_DOUBLE_EQ(ImageZoom::fitScale({10, 10}, {400, 400}, 1), 0.1);
    EXPECT_EQ(ImageZoom::percent(0.64), QStringLiteral("64 %"));
    // 12.5 rounds up. The next two checks place the end of smoothing: 2.0 itself is still
    // smoothed.
    EXPECT_EQ(ImageZoom::percent(0.125), QStringLiteral("13 %"));
    EXPECT_TRUE(ImageZoom::smooth(2.0));
    EXPECT_FALSE(ImageZoom::smooth(2.5));
}

TEST(ImagePreview, ZoomStepsFromTheFittedScale)
{
    Files files;
    ImagePreview view(files.image(QStringLiteral("p.png"), sampleImage(100, 50)));
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    ASSERT_TRUE(view.hasImage());
    EXPECT_EQ(view.zoomLabel()->text(), QStringLiteral("100 %"));
    EXPECT_EQ(view.sizeLabel()->text(), QStringLiteral("100 × 50 px"));
    EXPECT_EQ(view.typeLabel()->text(), QStringLiteral("PNG"));
    EXPECT_FALSE(view.bytesLabel()->text().isEmpty());

    // The image is smaller than the window, so the fitted scale is 1.0 and the first step leads to
    // 1.25.
    view.zoomInButton()->click();
    EXPECT_EQ(view.zoomLabel()->text(), QStringLiteral("125 %"));
    // Back to 1.0 first, then two steps out: 1 / 1.25 / 1.25 = 0.64.
    view.actualButton()->click();
    view.zoomOutButton()->click();
    view.zoomOutButton()->click();
    EXPECT_EQ(view.zoomLabel()->text(), QStringLiteral("64 %"));
    view.fitButton()->click();
    // Fitting is the absence of a zoom value of its own. The label still shows the scale that
    // results.
    EXPECT_FALSE(view.zoom().has_value());
    EXPECT_EQ(view.zoomLabel()->text(), QStringLiteral("100 %"));

    // More clicks than needed to reach each bound: with steps of 1.25 it takes 14 from 100 % down
    // to 5 %, and 26 from there up to 1600 %.
    for (int i = 0; i < 40; ++i)
        view.zoomOutButton()->click();
    EXPECT_EQ(view.zoomLabel()->text(), QStringLiteral("5 %"));
    for (int i = 0; i < 40; ++i)
        view.zoomInButton()->click();
    EXPECT_EQ(view.zoomLabel()->text(), QStringLiteral("1600 %"));
}

TEST(ImagePreview, FitsALargeImageToTheWindowAndFollowsIt)
{
    Files files;
    ImagePreview view(files.image(QStringLiteral("grande.jpg"), sampleImage(4000, 3000)));
    // The extra 30 points are for what the canvas does not get. The assertion on `space()` below
    // confirms that 840 × 640 remain for it.
    view.resize(840, 640 + 30);
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    ASSERT_EQ(view.canvas()->space(), QSize(840, 640));
    // The pixel density depends on the screen the test runs on, so the expected values are
    // computed from it: 20 % at a density of 1, 40 % at 2.
    const qreal backing = view.canvas()->backing();
    EXPECT_DOUBLE_EQ(view.shown(), ImageZoom::fitScale({840, 640}, {4000, 3000}, backing));
    EXPECT_EQ(view.zoomLabel()->text(), ImageZoom::percent(0.2 * backing));
    // No zoom was set, so the scale must follow the new size: 400 × 300 usable points halve it.
    view.resize(440, 340 + 30);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(view.shown(), ImageZoom::fitScale({440, 340}, {4000, 3000}, backing));
}

TEST(ImagePreview, APinchScalesFromItsStartWithinTheBounds)
{
    Files files;
    ImagePreview view(files.image(QStringLiteral("p.png"), sampleImage(100, 50)));
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    pinch(view, Qt::BeginNativeGesture, 0);
    pinch(view, Qt::ZoomNativeGesture, 0.5);
    // Changes within one gesture multiply: 1.0 × 1.5 × 4/3 = 2.0.
    pinch(view, Qt::ZoomNativeGesture, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(*view.zoom(), 2.0);
    pinch(view, Qt::EndNativeGesture, 0);
    pinch(view, Qt::BeginNativeGesture, 0);
    // A new gesture starts from the 2.0 reached before. 2.0 × 101 is far above the maximum and is
    // cut to it.
    pinch(view, Qt::ZoomNativeGesture, 100);
    EXPECT_DOUBLE_EQ(*view.zoom(), ImageZoom::maximum);
    pinch(view, Qt::EndNativeGesture, 0);
    pinch(view, Qt::BeginNativeGesture, 0);
    // Starting at the maximum, a factor of 0.001 falls below the minimum and is cut there.
    pinch(view, Qt::ZoomNativeGesture, -0.999);
    EXPECT_DOUBLE_EQ(*view.zoom(), ImageZoom::minimum);
}

TEST(ImagePreview, AboveTwiceTheSizePixelsAreHardSquares)
{
    // Black and white columns one pixel wide: smoothing would blend neighbours into grey, which
    // the count below would find.
    QImage stripes(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    Files files;
    ImagePreview view(files.image(QStringLiteral("rayas.png"), stripes));
    view.resize(400, 400);
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    // Zoom counts device pixels per image pixel, so multiplying by the density makes each image
    // pixel four points wide on every screen and stays above the smoothing limit of 2.
    view.setZoom(4.0 * view.canvas()->backing());
    QApplication::processEvents();
    const QImage shot = view.canvas()->viewport()->grab().toImage();
    const QRectF image = view.canvas()->imageRect();
    const int y = int(image.center().y());
    int grey = 0;
    // Two pixels at either end are left out so that the image's border does not count. The red
    // channel is enough, as the stripes have equal channels.
    for (int x = int(image.left()) + 2; x < int(image.right()) - 2; ++x) {
        const int v = qRed(shot.pixel(x, y));
        grey += (v > 10 && v < 245);
    }
    EXPECT_EQ(grey, 0);
}

TEST(ImagePreview, ImagesOverTheLimitsAreRefusedBeforeDecoding)
{
    Files files;
    struct Case
    {
        quint32 width, height;
    };
    // 400 million pixels, and 250,003,532 as a case much closer to the limit.
    for (const Case c : {Case{20000, 20000}, Case{15812, 15811}}) {
        const QString path = files.write(QStringLiteral("enorme.png"), pngHeader(c.width, c.height));
        // These files cannot be decoded, so `tooLarge` rather than `undecodable` shows that the
        // announced size was judged first.
        EXPECT_EQ(ImageLoad::load(path).outcome, ImageLoad::Outcome::tooLarge) << c.width;
    }
    // Both rounds wrote to the same name, so the view opens the last one, 15812 × 15811.
    ImagePreview view(files.path(QStringLiteral("enorme.png")));
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    EXPECT_TRUE(view.failed());
    EXPECT_TRUE(view.failureView()->isVisible());
    EXPECT_EQ(view.failureView()->titleLabel()->text(), QStringLiteral("No se pudo abrir la imagen"));
    EXPECT_EQ(view.failureView()->nameLabel()->text(), QStringLiteral("enorme.png"));
    EXPECT_EQ(view.failureView()->actionButton()->text(), QStringLiteral("Abrir con la app predeterminada"));
    EXPECT_FALSE(view.sizeLabel()->isVisible());
}

TEST(ImagePreview, AFileAboveTheByteLimitIsRefusedOnceItsSizeIsKnown)
{
    Files files;
    const QByteArray png = pngOf(sampleImage(10, 10));
    struct Case
    {
        qint64 size;
        ImageLoad::Outcome outcome;
    };
    // The limit is inclusive: exactly `maxBytes` loads, one byte more does not.
    for (const Case c : {Case{ImageLoad::maxBytes, ImageLoad::Outcome::loaded},
                         Case{ImageLoad::maxBytes + 1, ImageLoad::Outcome::tooLarge}}) {
        // The image and then zeros up to the size, as a sparse file.
        const QString path = files.write(QStringLiteral("relleno.png"), png);
        ASSERT_TRUE(QFile::resize(path, c.size));
        const ImageLoad::Result result = ImageLoad::load(path);
        EXPECT_EQ(result.outcome, c.outcome) << c.size;
        if (!result.failed()) {
            // The reported size is that of the whole file, zeros included, not of the image data
            // at its start.
            EXPECT_EQ(result.bytes, c.size);
        }
    }
}

TEST(ImagePreview, TakesTheWidestImageOfAMultiImageFile)
{
    Files files;
    const QString path = files.write(QStringLiteral("icono.ico"), icoOf({{16, 16}, {48, 40}, {32, 32}, {48, 48}}));
    const ImageLoad::Result result = ImageLoad::load(path);
    ASSERT_EQ(result.outcome, ImageLoad::Outcome::loaded);
    // Two images are 48 wide and the first in the file wins. Choosing by area, or the last of
    // equals, would give 48 × 48.
    EXPECT_EQ(result.pixels, QSize(48, 40));
}

TEST(ImagePreview, ReloadsOnANewDateOnlyAndKeepsTheZoom)
{
    Files files;
    const QString path = files.image(QStringLiteral("p.png"), sampleImage(100, 50));
    const QDateTime first = QFileInfo(path).lastModified();
    ImagePreview view(path);
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    view.setZoom(2.0);

    // New contents, same date: not looked at again.
    sampleImage(60, 30).save(path);
    {
        // Saving moved the date, so it is put back. ReadWrite keeps the contents, where WriteOnly
        // would truncate them, and the block closes the file before the view looks at it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(first, QFileDevice::FileModificationTime));
    }
    EXPECT_FALSE(checkLoadsAgain(view));
    EXPECT_EQ(view.pixels(), QSize(100, 50));

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Ten seconds ahead is a difference that even a file system with coarse time stamps keeps.
        ASSERT_TRUE(file.setFileTime(first.addSecs(10), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(checkLoadsAgain(view));
    EXPECT_EQ(view.pixels(), QSize(60, 30));
    EXPECT_EQ(*view.zoom(), 2.0);
}

TEST(ImagePreview, AFailedFileIsTriedAgainOnlyWhenDateOrSizeChanged)
{
    Files files;
    // A readable file that holds no image, which gives `undecodable` and not `notAFile`.
    const QString path = files.write(QStringLiteral("dañada.png"), QByteArray(4096, 'x'));
    const QDateTime first = QFileInfo(path).lastModified();
    ImagePreview view(path);
    view.show();
    ASSERT_TRUE(waitLoaded(view));
    ASSERT_TRUE(view.failed());
    EXPECT_EQ(view.lastOutcome(), ImageLoad::Outcome::undecodable);
    EXPECT_FALSE(checkLoadsAgain(view));

    // Same date, other size.
    sampleImage(30, 20).save(path);
    {
        // With the old date restored, only the size, no longer 4096 bytes, can prompt the new
        // attempt.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(first, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(checkLoadsAgain(view));
    EXPECT_FALSE(view.failed());
    EXPECT_EQ(view.pixels(), QSize(30, 20));

    // Gone, then back.
    const QByteArray saved = [&] {
        // The bytes are read into memory before the file is removed, so that the same image can
        // come back later.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_TRUE(QFile::remove(path));
    // Disappearing counts as a change and causes one load, which fails. While the file stays away,
    // the next check does nothing.
    ASSERT_TRUE(checkLoadsAgain(view));
    EXPECT_TRUE(view.failed());
    EXPECT_EQ(view.lastOutcome(), ImageLoad::Outcome::notAFile);
    EXPECT_FALSE(checkLoadsAgain(view));
    files.write(QStringLiteral("dañada.png"), saved);
    ASSERT_TRUE(checkLoadsAgain(view));
    EXPECT_FALSE(view.failed());
}

TEST(ImagePreview, PipesDevicesAndMissingFilesFailAtOnce)
{
    Files files;
    // Opening a pipe nobody writes to can block, and `/dev/zero` never ends. Both have to be
    // turned down by their file type, or the wait would run out.
    for (const QString& path : {files.fifo(QStringLiteral("tubo.png")), QStringLiteral("/dev/zero"),
                                files.path(QStringLiteral("nada.png"))}) {
        ImagePreview view(path);
        view.show();
        ASSERT_TRUE(waitLoaded(view)) << path.toStdString();
        EXPECT_TRUE(view.failed());
        EXPECT_EQ(view.lastOutcome(), ImageLoad::Outcome::notAFile);
        EXPECT_TRUE(view.failureView()->isVisible());
    }
}

TEST(ImagePreview, RendersFittedAndAt400Percent)
{
    Files files;
    const QString path = files.image(QStringLiteral("paisaje.png"), sampleImage(640, 400, true));
    for (const bool dark : {false, true}) {
        ImagePreview view(path);
        view.resize(820, 660);
        view.show();
        ASSERT_TRUE(waitLoaded(view));
        renderPng(view, QStringLiteral("preview-image-fit"), dark);
        // 4.0 lies above the smoothing limit, so the second picture covers the hard-edged drawing
        // and the first the fitted one.
        view.setZoom(4.0);
        renderPng(view, QStringLiteral("preview-image-400"), dark);
        EXPECT_EQ(view.zoomLabel()->text(), QStringLiteral("400 %"));
    }
}
