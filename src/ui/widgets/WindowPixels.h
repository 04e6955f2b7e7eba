// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

// Where a paint of a whole widget goes straight into an image (the
// window's), unobscured and untransformed but for the pixel ratio: that image
// and where the widget's pixels lie in it, so that they can be read, compared
// and put back as they are.
class WindowPixels
{
public:
    // Empty for a paint of part of `widget`, into a device other than an
    // image, or through a transform or clip beyond the pixel ratio's.
    static WindowPixels of(QWidget* widget, const QPaintEvent& event)
    {
        WindowPixels pixels;
        if (event.region() != QRegion(widget->rect()))
            return pixels;
        QPainter probe(widget);
        QPaintEngine* engine = probe.paintEngine();
        QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
        const QTransform to = probe.deviceTransform();
        const QRect onDevice = to.mapRect(QRectF(widget->rect())).toAlignedRect();
        if (!device || device->devType() != QInternal::Image || to.type() > QTransform::TxScale
            || to.map(QPointF(0, 0)) != QPointF(onDevice.topLeft())
            || !(engine->systemClip().isEmpty() || engine->systemClip().contains(onDevice)))
            return pixels;
        auto* image = static_cast<QImage*>(device);
        if (!image->rect().contains(onDevice) || image->depth() < 8)
            return pixels;
        const double ratio = widget->devicePixelRatioF();
        pixels.m_image = image;
        pixels.m_origin = onDevice.topLeft();
        pixels.m_width = int(std::lround(widget->width() * ratio));
        pixels.m_height = std::min(int(std::lround(widget->height() * ratio)), image->height() - onDevice.y());
        return pixels;
    }

    explicit operator bool() const { return m_image != nullptr; }
    QImage* image() const { return m_image; }
    QPoint origin() const { return m_origin; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The widget's pixels as the image holds them.
    QImage copy() const
    {
        QImage pixels(m_width, m_height, m_image->format());
        for (int row = 0; row < m_height; ++row)
            std::memcpy(pixels.scanLine(row), line(row), bytes());
        return pixels;
    }

    // What a paint of the widget left, with the pixels it was made over.
    struct Paint
    {
        QImage under, pixels;
    };
    // Where the widget's pixels are those `paint` was made over, they are
    // replaced by what it left; says whether they were.
    bool putBack(const Paint& paint) const
    {
        if (paint.pixels.size() != QSize(m_width, m_height) || !holds(paint.under))
            return false;
        put(paint.pixels);
        return true;
    }

private:
    bool holds(const QImage& pixels) const
    {
        if (pixels.size() != QSize(m_width, m_height) || pixels.format() != m_image->format())
            return false;
        for (int row = 0; row < m_height; ++row)
            if (std::memcmp(pixels.constScanLine(row), line(row), bytes()) != 0)
                return false;
        return true;
    }
    void put(const QImage& pixels) const
    {
        for (int row = 0; row < m_height; ++row)
            std::memcpy(m_image->scanLine(m_origin.y() + row) + m_origin.x() * (m_image->depth() / 8),
                        pixels.constScanLine(row), bytes());
    }
    const uchar* line(int row) const
    {
        return m_image->constScanLine(m_origin.y() + row) + m_origin.x() * (m_image->depth() / 8);
    }
    size_t bytes() const { return size_t(m_width) * (m_image->depth() / 8); }

    QImage* m_image = nullptr;
    QPoint m_origin;
    int m_width = 0;
    int m_height = 0;
};
