// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/ImageLoad.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include "preview/PreviewPool.h"

namespace {

// At most this many images of a multi-image file (icons, TIFF pages) are
// looked at for the widest one.
constexpr int maxImagesLooked = 64;

// Both readers in load() pass through here, so the size probe and the decoding obey the same
// memory limit.
void limit(QImageReader& reader)
{
    reader.setAllocationLimit(ImageLoad::allocationLimitMB);
    reader.setAutoTransform(true);
}

} // namespace

// A missing file gives the default stamp, so two looks at a missing file compare equal and count
// as no change.
ImageLoad::Stamp ImageLoad::stampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    Stamp stamp;
    const QDateTime date = info.lastModified();
    if (date.isValid())
        stamp.date = date;
    stamp.size = info.size();
    return stamp;
}

// Works in two passes: one reader only asks for sizes, and a second one decodes the chosen image.
// The result starts as notAFile, which is what the early return hands back.
ImageLoad::Result ImageLoad::load(const QString& path)
{
    Result result;
    // Taken before reading, so a file rewritten during a failed load differs from this stamp at
    // the next check.
    result.attempt = stampOf(path);
    const QFileInfo info(path);
    // Only a regular file is opened; a named pipe would block the reader.
    if (!info.isFile())
        return result;
    const bool tooManyBytes = info.size() > maxBytes;

    // The size of each image first; the widest wins, the first among equals.
    int widest = -1;
    QSize size;
    {
        QImageReader reader(path);
        limit(reader);
        size = reader.size();
        const int count = reader.imageCount();
        // Frames of an animation are not alternatives to choose from, so an animated file keeps
        // its first frame.
        if (count > 1 && reader.supportsAnimation() == false) {
            for (int i = 0; i < std::min(count, maxImagesLooked); ++i) {
                if (!reader.jumpToImage(i))
                    break;
                const QSize s = reader.size();
                // For widths 16, 48, 48 and 32 this ends with index 1: the strict comparison
                // passes over the second 48.
                if (s.isValid() && (widest < 0 || s.width() > size.width())) {
                    size = s;
                    widest = i;
                }
            }
        }
    }
    // Widened to 64 bits before multiplying: 50000 × 50000 is 2,500,000,000, more than an int
    // holds.
    if (size.isValid() && (qint64(size.width()) * size.height() > maxPixels || tooManyBytes)) {
        result.outcome = Outcome::tooLarge;
        return result;
    }

    QImageReader reader(path);
    limit(reader);
    // Both -1 (nothing chosen) and 0 mean the first image, where a new reader already stands.
    if (widest > 0)
        reader.jumpToImage(widest);
    QImage image = reader.read();
    if (image.isNull()) {
        result.outcome = Outcome::undecodable;
        return result;
    }
    // A format the painter draws directly, converted here rather than on
    // every paint.
    const QImage::Format fast = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != fast)
        image = std::move(image).convertToFormat(fast);

    result.outcome = Outcome::loaded;
    // Read from the decoded image because the orientation metadata may have turned it: a 4000 ×
    // 3000 probe can end as 3000 × 4000.
    result.pixels = image.size();
    result.image = std::move(image);
    // A new QFileInfo, since the earlier one may answer from its cache.
    const QFileInfo after(path);
    result.bytes = after.exists() ? after.size() : 0;
    if (after.exists() && after.lastModified().isValid())
        result.date = after.lastModified();
    return result;
}

QFuture<ImageLoad::Result> ImageLoad::loadInBackground(const QString& path)
{
    return QtConcurrent::run(&PreviewPool::shared(), [path] { return load(path); });
}

// With a space of 820 × 600, a backing of 2 and an image of 4000 × 2000, the width allows 780 × 2
// / 4000 = 0.39 and the height 560 × 2 / 2000 = 0.56, so 0.39 is used.
qreal ImageZoom::fitScale(QSizeF space, QSizeF pixels, qreal backing)
{
    const qreal width = std::max<qreal>(40, space.width() - 2 * padding);
    const qreal height = std::max<qreal>(40, space.height() - 2 * padding);
    return std::min({1.0, width * backing / std::max<qreal>(1, pixels.width()),
                     height * backing / std::max<qreal>(1, pixels.height())});
}

qreal ImageZoom::bounded(qreal scale)
{
    return std::clamp(scale, minimum, maximum);
}

// 0.39 becomes 0.4875, while 15 stops at 16 instead of reaching 18.75.
qreal ImageZoom::zoomIn(qreal shown)
{
    return std::min(shown * step, maximum);
}

qreal ImageZoom::zoomOut(qreal shown)
{
    return std::max(shown / step, minimum);
}

QString ImageZoom::percent(qreal shown)
{
    return QString::number(std::lround(shown * 100)) + QStringLiteral(" %");
}
