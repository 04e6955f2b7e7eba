// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "preview/widgets/ImageLoad.h"

class QLabel;
class QStackedLayout;
class PreviewMessageView;
class StyledButton;

// The image on its transparency checkerboard, scrollable both ways. Only
// the part of the image in view is drawn, straight from the decoded image,
// so no zoom ever makes a scaled copy of it.
class ImageCanvas : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ImageCanvas(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // The scale in effect; the point in the middle of the view stays put.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

    // Device pixels per point: the screen's, or 2 without a screen.
    qreal backing() const;
    // The image's rectangle in viewport coordinates.
    QRectF imageRect() const;
    // The space the view offers, scroll bars not counted.
    QSize space() const { return maximumViewportSize(); }

signals:
    void spaceChanged();
    // A trackpad pinch: its phase and, while zooming, the change of
    // magnification.
    void pinch(Qt::NativeGestureType phase, qreal change);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF imageSize() const;
    QSizeF frameSize() const;
    void updateBars();

    QImage m_image;
    qreal m_scale = 1.0;
};

// The image viewer: a bar with the pixel size, type and file size and the
// zoom controls, and below it the image fitted to the window until the user
// zooms (5 % to 1600 %). The file is decoded on the preview threads; the
// viewer looks at the file every 2 seconds while shown and loads it again
// when its date changed, or, after a failed load, when its date or size
// differs from the failed attempt's.
class ImagePreview : public QWidget
{
    Q_OBJECT

public:
    explicit ImagePreview(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    bool isLoading() const { return m_loading; }
    bool hasImage() const { return !m_canvas->image().isNull(); }
    bool failed() const { return m_failed; }
    QSize pixels() const { return m_pixels; }
    qint64 bytes() const { return m_bytes; }
    std::optional<qreal> zoom() const { return m_zoom; }
    qreal shown() const { return m_shown; }
    ImageLoad::Outcome lastOutcome() const { return m_outcome; }

    // Fit to the window (none) or a scale, kept between 5 % and 1600 %.
    void setZoom(std::optional<qreal> zoom);
    void fit();
    void actualSize();
    void zoomIn();
    void zoomOut();

    // What the timer does every 2 seconds: loads again when the file
    // changed (see above).
    void checkForChange();

    ImageCanvas* canvas() const { return m_canvas; }
    QLabel* sizeLabel() const { return m_sizeText; }
    QLabel* typeLabel() const { return m_typeText; }
    QLabel* bytesLabel() const { return m_bytesText; }
    QLabel* zoomLabel() const { return m_zoomText; }
    StyledButton* fitButton() const { return m_fit; }
    StyledButton* actualButton() const { return m_actual; }
    StyledButton* zoomOutButton() const { return m_out; }
    StyledButton* zoomInButton() const { return m_in; }
    PreviewMessageView* failureView() const { return m_failure; }

    static constexpr int checkInterval = 2000;

signals:
    // A load finished, well or not.
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    void apply(ImageLoad::Result result);
    void relayout();
    void openOutside();

    QString m_path;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_failed = false;
    ImageLoad::Outcome m_outcome = ImageLoad::Outcome::notAFile;
    QSize m_pixels;
    qint64 m_bytes = 0;
    std::optional<QDateTime> m_stamp;
    ImageLoad::Stamp m_failedAttempt;
    std::optional<qreal> m_zoom;
    qreal m_shown = 1.0;
    std::optional<qreal> m_pinchStart;
    qreal m_pinchTotal = 1.0;
    QTimer m_timer;

    QWidget* m_bar = nullptr;
    QLabel* m_sizeText = nullptr;
    QLabel* m_typeText = nullptr;
    QLabel* m_bytesText = nullptr;
    QLabel* m_zoomText = nullptr;
    StyledButton* m_fit = nullptr;
    StyledButton* m_actual = nullptr;
    StyledButton* m_out = nullptr;
    StyledButton* m_in = nullptr;
    StyledButton* m_open = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_progress = nullptr;
    ImageCanvas* m_canvas = nullptr;
    PreviewMessageView* m_failure = nullptr;
};
