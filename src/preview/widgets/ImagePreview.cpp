// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/ImagePreview.h"

#include <cmath>

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "base/Futures.h"
#include "base/L10n.h"
#include "preview/PreviewType.h"
#include "preview/widgets/PreviewBar.h"
#include "preview/widgets/PreviewMessageView.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/ToolButtons.h"
#include "ui/widgets/TypeScale.h"

namespace {

// Shows one image file under a zoom bar, decoding it away from the interface thread. A finished
// load goes to apply(), which gives the image to the canvas, picks the page of the stack to show
// and calls relayout(). Every change of zoom also ends in relayout(), which takes the chosen scale
// or the fitted one and passes it to the canvas, where it sets the scroll ranges and the painted
// rectangle. While the viewer is visible, a timer compares the file's stamp with the remembered
// one and loads again when they differ.
constexpr int barHeight = 30;
// In points, not image pixels, so the squares keep their size at every zoom.
constexpr int square = 8;

// Built at first use and then shared; the colour to paint with is worked out for the widget at
// each paint.
const Theme::Colour& checkerBase()
{
    static const Theme::Colour colour =
        Theme::dyn(QColor::fromRgbF(0.98f, 0.98f, 0.98f), QColor::fromRgbF(0.30f, 0.30f, 0.30f));
    return colour;
}

const Theme::Colour& checkerSquare()
{
    static const Theme::Colour colour =
        Theme::dyn(QColor::fromRgbF(0.88f, 0.88f, 0.88f), QColor::fromRgbF(0.24f, 0.24f, 0.24f));
    return colour;
}

// Plain text keeps QLabel from treating a string taken from the file name as rich text.
QLabel* barLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::caption());
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

StyledButton* barButton(const QString& symbol, const QString& help, QWidget* parent)
{
    auto* button = new StyledButton(ButtonStyle::IconButtonStyle, parent);
    ToolButtons::setUp(button, symbol, help);
    return button;
}

} // namespace

ImageCanvas::ImageCanvas(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt does not clear the background first, so paintEvent() must fill the whole exposed area
    // before it can return.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr_("Imagen"));
}

// The scale is left alone here; apply() calls relayout() afterwards to set it for the new image.
// QImage shares its data, so no pixels are copied.
void ImageCanvas::setImage(const QImage& image)
{
    m_image = image;
    updateBars();
    viewport()->update();
}

qreal ImageCanvas::backing() const
{
    if (!QGuiApplication::primaryScreen())
        return 2.0;
    return devicePixelRatioF();
}

// Pixels times scale gives device pixels, and dividing by the backing gives points: 4000 pixels at
// 0.39 on a backing of 2 are 780 points.
QSizeF ImageCanvas::imageSize() const
{
    const qreal s = backing();
    return QSizeF(m_image.width() * m_scale / s, m_image.height() * m_scale / s);
}

// The image with its padding, at least as large as the view, so a small
// image sits in the middle.
QSizeF ImageCanvas::frameSize() const
{
    const QSizeF image = imageSize();
    const QSize view = viewport()->size();
    return QSizeF(std::max<qreal>(view.width(), image.width() + 2 * ImageZoom::padding),
                  std::max<qreal>(view.height(), image.height() + 2 * ImageZoom::padding));
}

// Centres the image in the frame, then shifts it by the scroll position. An image 3000 points wide
// in a view of 820 has a frame of 3040, so its left edge is at 20 unscrolled and at -480 when
// scrolled by 500. setScale() inverts this formula, so the two must change together.
QRectF ImageCanvas::imageRect() const
{
    const QSizeF image = imageSize();
    const QSizeF frame = frameSize();
    const QPointF origin((frame.width() - image.width()) / 2 - horizontalScrollBar()->value(),
                         (frame.height() - image.height()) / 2 - verticalScrollBar()->value());
    return QRectF(origin, image);
}

void ImageCanvas::updateBars()
{
    const QSizeF frame = frameSize();
    const QSize view = viewport()->size();
    // Rounded up so the last fraction of a point can be reached. A frame of 3040 in a view of 820
    // scrolls from 0 to 2220; a frame no larger than the view gives an empty range, which hides
    // the bar.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(frame.width())) - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(frame.height())) - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setSingleStep(24);
}

void ImageCanvas::setScale(qreal scale)
{
    // Also ends the round trip in which a scroll bar appears, the viewport resizes and relayout()
    // calls back with the same scale.
    if (scale == m_scale)
        return;
    // The image point in the middle of the view, as a fraction of the image.
    const QRectF before = imageRect();
    const QPointF middle(viewport()->width() / 2.0, viewport()->height() / 2.0);
    // An empty image has no width to divide by, so its middle is used.
    const QPointF fraction(before.width() > 0 ? (middle.x() - before.left()) / before.width() : 0.5,
                           before.height() > 0 ? (middle.y() - before.top()) / before.height() : 0.5);
    // Set before updateBars(), which measures the frame with the new scale and may cause a resize
    // that comes back here.
    m_scale = scale;
    updateBars();
    const QSizeF image = imageSize();
    const QSizeF frame = frameSize();
    // The scroll value that puts the same fraction back in the middle. Going from 780 to 1560
    // points in a view of 820, with fraction 0.5, gives 20 + 780 - 410 = 390, the middle of the
    // range 0 to 780.
    const qreal x = (frame.width() - image.width()) / 2 + fraction.x() * image.width() - middle.x();
    const qreal y = (frame.height() - image.height()) / 2 + fraction.y() * image.height() - middle.y();
    // setValue() clamps to the range, so close to an edge the point may not stay exactly in the
    // middle.
    horizontalScrollBar()->setValue(int(std::lround(x)));
    verticalScrollBar()->setValue(int(std::lround(y)));
    viewport()->update();
}

void ImageCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Needed even though the signal leads to relayout(): with a zoom the user chose, the scale is
    // unchanged and setScale() returns before reaching the bars.
    updateBars();
    emit spaceChanged();
}

// The offsets are not needed, because imageRect() reads the bars' new values when the viewport is
// painted.
void ImageCanvas::scrollContentsBy(int, int)
{
    viewport()->update();
}

bool ImageCanvas::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Every native gesture is passed on, not just pinches; the receiver picks out the phases
        // it handles.
        emit pinch(gesture->gestureType(), gesture->value());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ImageCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), Theme::editorBackground().in(this));
    if (m_image.isNull())
        return;
    const QRectF image = imageRect();
    const QRectF visible = image.intersected(QRectF(event->rect()));
    if (visible.isEmpty())
        return;

    // The checkerboard, only where the image is in view; its squares keep
    // their places on the image while it scrolls.
    p.fillRect(visible, checkerBase().in(this));
    {
        QList<QRectF> squares;
        // Columns and rows are counted from the image's corner, not the view's, which ties the
        // pattern to the image.
        const int c0 = int(std::floor((visible.left() - image.left()) / square));
        const int c1 = int(std::floor((visible.right() - image.left()) / square));
        const int r0 = int(std::floor((visible.top() - image.top()) / square));
        const int r1 = int(std::floor((visible.bottom() - image.top()) / square));
        // Only squares whose row and column add up to an even number are drawn. With c0 = 3, row 0
        // starts at column 4 and row 1 at column 3.
        for (int r = r0; r <= r1; ++r)
            for (int c = c0 + ((c0 + r) & 1); c <= c1; c += 2)
                squares
                    << QRectF(image.left() + c * square, image.top() + r * square, square, square).intersected(visible);
        p.setPen(Qt::NoPen);
        p.setBrush(checkerSquare().in(this));
        p.drawRects(squares);
    }

    // The visible part of the image, in whole image pixels, drawn straight
    // from the decoded image.
    const qreal perPoint = m_image.width() / image.width();
    // Rounded outwards so partly visible pixels are included, then kept inside the image. At scale
    // 4 on a backing of 2 a pixel covers 2 points, so a view from 31 to 75 points takes pixels 15
    // up to 38.
    const int x0 = std::max(0, int(std::floor((visible.left() - image.left()) * perPoint)));
    const int y0 = std::max(0, int(std::floor((visible.top() - image.top()) * perPoint)));
    const int x1 = std::min(m_image.width(), int(std::ceil((visible.right() - image.left()) * perPoint)));
    const int y1 = std::min(m_image.height(), int(std::ceil((visible.bottom() - image.top()) * perPoint)));
    if (x1 > x0 && y1 > y0) {
        const QRectF source(x0, y0, x1 - x0, y1 - y0);
        // Worked back from the rounded pixels, so each one lands in the same place whichever part
        // is repainted. In that example the target starts at 30, and the clip cuts off what lies
        // before 31.
        const QRectF target(image.left() + x0 / perPoint, image.top() + y0 / perPoint, (x1 - x0) / perPoint,
                            (y1 - y0) / perPoint);
        p.setClipRect(visible);
        p.setRenderHint(QPainter::SmoothPixmapTransform, ImageZoom::smooth(m_scale));
        p.drawImage(target, m_image, source);
    }

    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.15f);
    p.setClipping(false);
    p.setPen(QPen(edge, 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half a point so the one-point line falls inside the image's edge instead of
    // straddling it.
    p.drawRect(image.adjusted(0.5, 0.5, -0.5, -0.5));
}

ImagePreview::ImagePreview(const QString& path, QWidget* parent) : QWidget(parent), m_path(path)
{
    setAccessibleName(tr_("Visor de imágenes"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new PreviewBar(this);
    m_bar->setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(12, 0, 12, 1);
    row->setSpacing(10);
    m_sizeText = barLabel(m_bar);
    m_typeText = barLabel(m_bar);
    m_bytesText = barLabel(m_bar);
    m_fit =
        barButton(QStringLiteral("arrow.up.left.and.down.right.magnifyingglass"), tr_("Ajustar a la ventana"), m_bar);
    m_actual = barButton({}, tr_("Tamaño real"), m_bar);
    m_actual->setText(QStringLiteral("1:1"));
    m_actual->setFont(TypeScale::caption2(QFont::Bold));
    m_out = barButton(QStringLiteral("minus.magnifyingglass"), tr_("Alejar"), m_bar);
    m_zoomText = barLabel(m_bar);
    m_zoomText->setFont(TypeScale::monoCaption());
    // A fixed width keeps the buttons beside it still as the percentage gains or loses digits.
    m_zoomText->setFixedWidth(52);
    m_zoomText->setAlignment(Qt::AlignCenter);
    m_zoomText->setAccessibleName(tr_("Zoom"));
    m_in = barButton(QStringLiteral("plus.magnifyingglass"), tr_("Acercar"), m_bar);
    m_open = barButton(QStringLiteral("arrow.up.forward.app"), tr_("Abrir con la app predeterminada"), m_bar);
    row->addWidget(m_sizeText);
    row->addWidget(m_typeText);
    row->addWidget(m_bytesText);
    row->addStretch(1);
    row->addWidget(m_fit);
    row->addWidget(m_actual);
    row->addWidget(m_out);
    row->addWidget(m_zoomText);
    row->addWidget(m_in);
    row->addWidget(m_open);
    m_open->setVisible(PreviewType::canOpenOutside(path));
    column->addWidget(m_bar);

    auto* content = new QWidget(this);
    m_stack = new QStackedLayout(content);
    m_progress = new QWidget(content);
    auto* centre = new QVBoxLayout(m_progress);
    auto* bar = new QProgressBar(m_progress);
    // An empty range turns the bar into a busy indicator; the load reports no progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    bar->setAccessibleName(tr_("Cargando la imagen"));
    centre->addStretch(1);
    centre->addWidget(bar, 0, Qt::AlignCenter);
    centre->addStretch(1);
    // The first page added is the current one, so it shows until the first apply(). Later loads
    // leave the page in place while they run.
    m_stack->addWidget(m_progress);
    m_canvas = new ImageCanvas(content);
    m_stack->addWidget(m_canvas);
    m_failure = new PreviewMessageView(
        {path, tr_("No se pudo abrir la imagen"), QStringLiteral("photo.badge.exclamationmark")}, content);
    m_failure->setAction(tr_("Abrir con la app predeterminada"), [this] { openOutside(); });
    m_failure->actionButton()->setVisible(PreviewType::canOpenOutside(path));
    m_stack->addWidget(m_failure);
    column->addWidget(content, 1);

    connect(m_fit, &QAbstractButton::clicked, this, &ImagePreview::fit);
    connect(m_actual, &QAbstractButton::clicked, this, &ImagePreview::actualSize);
    connect(m_out, &QAbstractButton::clicked, this, &ImagePreview::zoomOut);
    connect(m_in, &QAbstractButton::clicked, this, &ImagePreview::zoomIn);
    connect(m_open, &QAbstractButton::clicked, this, &ImagePreview::openOutside);
    connect(m_canvas, &ImageCanvas::spaceChanged, this, &ImagePreview::relayout);
    connect(m_canvas, &ImageCanvas::pinch, this, [this](Qt::NativeGestureType phase, qreal change) {
        switch (phase) {
        case Qt::BeginNativeGesture:
            m_pinchStart = m_shown;
            m_pinchTotal = 1.0;
            break;
        case Qt::ZoomNativeGesture:
            // A zoom step that arrives without a begin phase starts a pinch of its own.
            if (!m_pinchStart) {
                m_pinchStart = m_shown;
                m_pinchTotal = 1.0;
            }
            m_pinchTotal *= 1.0 + change;
            // The changes multiply: from 0.5, two steps of 0.1 give 0.5 × 1.1 × 1.1 = 0.605. Only
            // the resulting zoom is bounded, not the running total, so a pinch that overshoots a
            // limit must come back the same way before the image moves.
            setZoom(*m_pinchStart * m_pinchTotal);
            break;
        case Qt::EndNativeGesture:
            m_pinchStart.reset();
            break;
        default:
            break;
        }
    });

    m_timer.setInterval(checkInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ImagePreview::checkForChange);

    // There is no image yet, so this only fills in the zoom text.
    relayout();
    load();
}

void ImagePreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
    // The image takes the keyboard (arrows and page keys scroll it) unless
    // something inside already has it.
    if (!isAncestorOf(QApplication::focusWidget()))
        m_canvas->setFocus();
}

void ImagePreview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden viewer does not look at the file; a change made meanwhile is found by the first
    // check after it is shown again.
    m_timer.stop();
}

void ImagePreview::load()
{
    // One load at a time: a request made during a load is dropped, not queued.
    if (m_loading)
        return;
    m_loading = true;
    const quint64 generation = ++m_generation;
    Futures::whenDone(ImageLoad::loadInBackground(m_path), this, [this, generation](ImageLoad::Result result) {
        if (generation != m_generation)
            return;
        // Cleared before apply(), which emits loaded(), so a listener already sees the load as
        // over.
        m_loading = false;
        apply(std::move(result));
    });
}

void ImagePreview::apply(ImageLoad::Result result)
{
    m_outcome = result.outcome;
    if (result.failed()) {
        // Pixel size, file size and date stay as they were; so does zoom.
        m_failed = true;
        m_failedAttempt = result.attempt;
        // An empty canvas makes hasImage() false, which hides the labels below and keeps
        // relayout() from touching the scale.
        m_canvas->setImage({});
        m_stack->setCurrentWidget(m_failure);
    } else {
        m_canvas->setImage(result.image);
        m_pixels = result.pixels;
        m_failed = false;
        m_bytes = result.bytes;
        m_stamp = result.date;
        m_stack->setCurrentWidget(m_canvas);
    }
    const bool image = hasImage();
    m_sizeText->setVisible(image);
    m_typeText->setVisible(image);
    m_bytesText->setVisible(image);
    if (image) {
        m_sizeText->setText(QString::number(m_pixels.width()) + QStringLiteral(" × ")
                            + QString::number(m_pixels.height()) + QStringLiteral(" px"));
        m_typeText->setText(PreviewType::extension(m_path).toUpper());
        m_bytesText->setText(QLocale().formattedDataSize(m_bytes, 1, QLocale::DataSizeSIFormat));
    }
    // Comes after the new image and m_pixels are in place, since the fitted scale depends on both.
    relayout();
    emit loaded();
}

void ImagePreview::checkForChange()
{
    if (m_loading)
        return;
    const ImageLoad::Stamp now = ImageLoad::stampOf(m_path);
    // Comparing with the failed attempt keeps a file that cannot be decoded from being loaded
    // again at every tick.
    if (m_failed) {
        if (now != m_failedAttempt)
            load();
    } else if (hasImage() && now.date != m_stamp) {
        load();
    }
}

// Without an image m_shown keeps its last value, while a zoom set meanwhile waits in m_zoom for
// the next load that succeeds.
void ImagePreview::relayout()
{
    if (hasImage()) {
        // space() ignores scroll bars, so a bar that appears cannot change the fitted scale and
        // start another round.
        const qreal fitted = ImageZoom::fitScale(QSizeF(m_canvas->space()), QSizeF(m_pixels), m_canvas->backing());
        m_shown = m_zoom.value_or(fitted);
        m_canvas->setScale(m_shown);
    }
    m_zoomText->setText(ImageZoom::percent(m_shown));
}

void ImagePreview::setZoom(std::optional<qreal> zoom)
{
    // Only a chosen scale is bounded. A fitted one may be smaller: 40000 pixels across 780 points
    // on a backing of 2 gives 0.039.
    m_zoom = zoom ? std::optional<qreal>(ImageZoom::bounded(*zoom)) : std::nullopt;
    relayout();
}

void ImagePreview::fit()
{
    // Storing no scale, rather than the fitted one, lets the image follow later resizes.
    setZoom(std::nullopt);
}

void ImagePreview::actualSize()
{
    setZoom(1.0);
}

void ImagePreview::zoomIn()
{
    // Steps from the scale in view, so the first step out of a fitted 0.39 fixes the zoom at
    // 0.4875 and resizing no longer changes it.
    setZoom(ImageZoom::zoomIn(m_shown));
}

void ImagePreview::zoomOut()
{
    setZoom(ImageZoom::zoomOut(m_shown));
}

void ImagePreview::openOutside()
{
    // Tested here too, so the rule does not depend on the buttons being hidden.
    if (PreviewType::canOpenOutside(m_path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_path));
}
