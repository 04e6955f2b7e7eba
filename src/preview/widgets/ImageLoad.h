// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

// Loading one image file for the image viewer, within fixed limits. The
// pixel size is read first, from the file's header, and an image above the
// limits is refused before anything is decoded. load() blocks and keeps no
// state, so the viewer runs it on the preview threads.
namespace ImageLoad {

constexpr qint64 maxBytes = 400000000;  // a larger file is refused once its size is known
constexpr qint64 maxPixels = 250000000; // width × height
// The decoder's own allocation limit, in megabytes: 250 Mpx at four bytes.
constexpr int allocationLimitMB = 1000;

// What the file system says about a file: its modification date (none when
// it cannot be read) and its size (-1 then).
struct Stamp
{
    std::optional<QDateTime> date;
    qint64 size = -1;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

Stamp stampOf(const QString& path);

enum class Outcome {
    loaded,
    notAFile,    // missing, a folder, a pipe, a device: never opened
    tooLarge,    // over the pixel or byte limit, refused before decoding
    undecodable, // no decoder could make an image of it
};

struct Result
{
    Outcome outcome = Outcome::notAFile;
    QImage image; // the widest image of the file, ready to paint
    QSize pixels; // its size in pixels
    qint64 bytes = 0;
    std::optional<QDateTime> date; // the modification date after loading
    Stamp attempt;                 // the file as it was when loading began

    bool failed() const { return outcome != Outcome::loaded; }
};

Result load(const QString& path);
QFuture<Result> loadInBackground(const QString& path);

} // namespace ImageLoad

// The zoom rules of the viewer. A scale of 1 shows one image pixel per
// device pixel; `backing` is the number of device pixels per point.
namespace ImageZoom {

constexpr qreal minimum = 0.05;
constexpr qreal maximum = 16.0;
constexpr qreal step = 1.25;
constexpr int padding = 20; // around the image, in points

// The largest scale up to 1 at which the image fits `space` less the
// padding on each side (each side at least 40).
qreal fitScale(QSizeF space, QSizeF pixels, qreal backing);
qreal zoomIn(qreal shown);
qreal zoomOut(qreal shown);
qreal bounded(qreal scale);
// "64 %": the scale as a whole percentage, halves away from zero.
QString percent(qreal shown);
// Above twice the size the pixels are drawn as hard squares.
inline bool smooth(qreal scale)
{
    return scale <= 2.0;
}

} // namespace ImageZoom
