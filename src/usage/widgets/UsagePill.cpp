// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/widgets/UsagePill.h"

#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/Badges.h"
#include "ui/widgets/PaintBands.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "ui/widgets/Theme.h"
#include "usage/UsageStore.h"

namespace {

constexpr double kLowOpacity = 0.55;
constexpr int kPulseMs = 700;
constexpr double kBarGap = 4;
// Device pixel rows the pill's capsule is drawn in at a time.
constexpr int kBandRows = 6;

QFont nameFont(const UsagePills::Pill& p)
{
    return Theme::systemFont(p.fontSize, QFont::DemiBold);
}

QFont valueFont(const UsagePills::Pill& p)
{
    // The desktop's sans fonts draw digits at one width already.
    return Theme::systemFont(p.fontSize, p.valueIsTokens ? QFont::Normal : QFont::Bold);
}

double markWidth(const UsagePills::Pill& p)
{
    return p.markSymbol.isEmpty() ? p.markSize : p.fontSize + 1;
}

} // namespace

UsagePill::UsagePill(Family family, const UsageStore& usage, QWidget* parent)
    : QWidget(parent), m_family(family), m_usage(usage), m_clock([] { return QDateTime::currentDateTime(); })
{
    m_pulse.setStartValue(0.0);
    m_pulse.setEndValue(1.0);
    m_pulse.setDuration(kPulseMs);
    m_pulse.setEasingCurve(QEasingCurve::InOutQuad);
    m_pulse.setLoopCount(1);
    // Reversing on every repetition: each leg flips the direction and starts again.
    connect(&m_pulse, &QVariantAnimation::finished, this, [this] {
        if (!m_pill.hot || !isVisible())
            return;
        m_pulse.setDirection(m_pulse.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                : QAbstractAnimation::Forward);
        m_pulse.start();
    });
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // A snapshot the pill was not refreshed for is painted from anew.
    connect(&m_usage, &UsageStore::snapshotChanged, this, [this] { m_painted.current = false; });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void UsagePill::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    m_systemClock = false;
    refresh();
}

UsagePills::Pill UsagePill::pill() const
{
    return m_pill;
}

bool UsagePill::pulsing() const
{
    return m_pulse.state() == QAbstractAnimation::Running;
}

double UsagePill::opacity() const
{
    if (!m_pill.hot)
        return 1;
    const double t = m_pulse.currentValue().toDouble();
    return 1 - (1 - kLowOpacity) * t;
}

void UsagePill::refresh()
{
    const QDateTime now = m_clock();
    const UsagePills::Pill next = UsagePills::pill(m_family, m_usage.snapshot(), now);
    const bool resized = next.value != m_pill.value || next.showsBar != m_pill.showsBar
                         || next.markSymbol != m_pill.markSymbol || next.name != m_pill.name;
    m_pill = next;
    keepForPainting(m_pill, now);
    // Unchanged texts are not announced again.
    if (toolTip() != m_pill.help)
        setToolTip(m_pill.help);
    const QString name = m_pill.name + u' ' + m_pill.value;
    if (accessibleName() != name)
        setAccessibleName(name);
    if (accessibleDescription() != m_pill.help)
        setAccessibleDescription(m_pill.help);
    if (resized)
        updateGeometry();
    updatePulse();
    update();
}

void UsagePill::keepForPainting(const UsagePills::Pill& pill, const QDateTime& now)
{
    m_painted.current = true;
    m_painted.pill = pill;
    // Today's tokens are counted from local midnight: the record holds
    // until the next one (a moment that has no day holds only for itself).
    m_painted.from = UsageSnapshot::start(1, now).toMSecsSinceEpoch();
    m_painted.until = UsageSnapshot::start(0, now).toMSecsSinceEpoch();
    m_painted.measured = false;
}

const UsagePill::Painted& UsagePill::painted()
{
    // "Today" moves on even without a new snapshot: every paint checks the
    // day, from the UTC time when the clock is the system's.
    QDateTime now;
    qint64 at = 0;
    if (m_systemClock) {
        at = QDateTime::currentMSecsSinceEpoch();
    } else {
        now = m_clock();
        at = now.toMSecsSinceEpoch();
    }
    if (!m_painted.current || at < m_painted.from || at >= m_painted.until) {
        if (!now.isValid())
            now = m_clock();
        keepForPainting(UsagePills::pill(m_family, m_usage.snapshot(), now), now);
    }
    const QFont nf = nameFont(m_painted.pill);
    if (!m_painted.measured || !(nf == m_painted.nameFont)) {
        m_painted.measured = true;
        m_painted.nameFont = nf;
        m_painted.nameWidth = QFontMetricsF(nf).horizontalAdvance(m_painted.pill.name);
    }
    return m_painted;
}

void UsagePill::updatePulse()
{
    const bool wanted = m_pill.hot && isVisible();
    if (wanted && !pulsing()) {
        m_pulse.setDirection(QAbstractAnimation::Forward);
        m_pulse.start();
    } else if (!wanted && pulsing()) {
        m_pulse.stop();
    }
}

QSize UsagePill::sizeHint() const
{
    const QFontMetricsF name(nameFont(m_pill));
    const QFontMetricsF value(valueFont(m_pill));
    double width = 2 * m_pill.horizontalPadding + markWidth(m_pill) + m_pill.spacing
                   + name.horizontalAdvance(m_pill.name) + m_pill.spacing + value.horizontalAdvance(m_pill.value);
    if (m_pill.showsBar)
        width += UsagePills::kTrackWidth + kBarGap;
    const double height = 2 * m_pill.verticalPadding + std::max(name.height(), value.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void UsagePill::paintEvent(QPaintEvent*)
{
    const Painted& drawn = painted();
    const UsagePills::Pill& p = drawn.pill;
    const QPalette& pal = palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());

    const QRectF box = QRectF(rect());
    const double radius = box.height() / 2;
    QColor fill = SystemColours::named(p.background, pal);
    fill.setAlphaF(float(fill.alphaF() * p.backgroundOpacity));
    // The border lies inside the edge.
    QColor border = SystemColours::named(p.borderColour, pal);
    border.setAlphaF(float(border.alphaF() * p.borderOpacity));
    const double inset = p.borderWidth / 2;
    const QRectF edge = box.adjusted(inset, inset, -inset, -inset);
    const auto capsule = [&] {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, p.borderWidth));
        painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
    };
    // Drawn in bands of a few pixel rows: the raster engine hands the
    // shapes' edges of a whole pill to its thread pool and waits for it,
    // which on a busy machine costs more than the drawing. A band's pixels
    // are the whole shape's; only where the device's rows are whole pixels
    // of the widget's (a whole pixel ratio).
    PaintBands::paint(painter, rect(), PaintBands::rows(devicePixelRatioF(), height(), kBandRows), capsule);

    const double midY = box.center().y();
    double x = p.horizontalPadding;
    const QColor foreground = SystemColours::named(p.foreground, pal);

    // The mark.
    if (p.markSymbol.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SystemColours::rgb(Badges::familyColor(p.family)));
        painter.drawEllipse(QRectF(x, midY - p.markSize / 2, p.markSize, p.markSize));
    } else {
        const double size = markWidth(p);
        const QRectF target(x, midY - size / 2, size, size);
        QImage symbol = Symbols::icon(p.markSymbol).pixmap(QSize(int(size), int(size)), devicePixelRatioF()).toImage();
        // The symbol takes the foreground colour, as text does.
        QPainter tint(&symbol);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(symbol.rect(), foreground);
        tint.end();
        painter.drawImage(target, symbol);
    }
    x += markWidth(p) + p.spacing;

    // The family name.
    painter.setFont(drawn.nameFont);
    painter.setPen(foreground);
    const double nameWidth = drawn.nameWidth;
    painter.drawText(QRectF(x, 0, nameWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, p.name);
    x += nameWidth + p.spacing;

    // The usage bar.
    if (p.showsBar) {
        const QRectF track(x, midY - UsagePills::kTrackHeight / 2, UsagePills::kTrackWidth, UsagePills::kTrackHeight);
        QColor trackColour = SystemColours::primary(pal);
        trackColour.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColour);
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        painter.setBrush(SystemColours::named(p.barColour, pal));
        const QRectF bar(track.left(), track.top(), p.barWidth, track.height());
        painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
        x += UsagePills::kTrackWidth + kBarGap;
    }

    // The value.
    const QFont vf = valueFont(p);
    painter.setFont(vf);
    painter.setPen(p.valueIsTokens ? SystemColours::secondary(pal) : foreground);
    painter.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, p.value);
}

void UsagePill::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void UsagePill::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updatePulse();
}

void UsagePill::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Another language words the record anew.
    if (event->type() == QEvent::LanguageChange)
        m_painted.current = false;
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}
