// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/BlueButtonStyle.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/widgets/BlueLook.h"

namespace {
constexpr int kPadX = 14;
constexpr int kPadY = 6;
constexpr int kIconGap = 6;
// Room around the frame for the shadow (radius 4, 2 down).
constexpr int kShadowSide = 4;
constexpr int kShadowTop = 2;
constexpr int kShadowBottom = 6;
const char* const kProperty = "qvBlueButtonStyle";

QFont labelFont(const QFont& base)
{
    QFont f = base;
    f.setPointSizeF(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QColor blend(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QLinearGradient mixed(const QLinearGradient& a, const QLinearGradient& b, double t)
{
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectMode);
    const QGradientStops sa = a.stops();
    const QGradientStops sb = b.stops();
    for (qsizetype i = 0; i < sa.size() && i < sb.size(); ++i)
        g.setColorAt(sa[i].first, blend(sa[i].second, sb[i].second, t));
    return g;
}

} // namespace

BlueButtonStyle* BlueButtonStyle::apply(QAbstractButton* button)
{
    if (BlueButtonStyle* existing = of(button))
        return existing;
    return new BlueButtonStyle(button);
}

BlueButtonStyle* BlueButtonStyle::of(const QAbstractButton* button)
{
    return button ? button->property(kProperty).value<BlueButtonStyle*>() : nullptr;
}

BlueButtonStyle::BlueButtonStyle(QAbstractButton* button)
    : QObject(button)
    , m_button(button)
    , m_animation(new QVariantAnimation(this))
{
    m_button->setProperty(kProperty, QVariant::fromValue(this));
    m_button->setAttribute(Qt::WA_Hover);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->installEventFilter(this);
    m_animation->setDuration(120);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_amount = v.toDouble();
        m_button->update();
    });
    connect(m_button, &QAbstractButton::pressed, this, [this] { animateTo(1); });
    connect(m_button, &QAbstractButton::released, this, [this] { animateTo(0); });
    updateSize();
}

void BlueButtonStyle::animateTo(double target)
{
    m_animation->stop();
    m_animation->setStartValue(m_amount);
    m_animation->setEndValue(target);
    m_animation->start();
}

void BlueButtonStyle::updateSize()
{
    const QFontMetrics fm(labelFont(m_button->font()));
    int w = fm.horizontalAdvance(m_button->text()) + 2 * kPadX;
    const QSize iconSize = m_button->icon().isNull() ? QSize() : QSize(14, 14);
    if (iconSize.isValid())
        w += iconSize.width() + (m_button->text().isEmpty() ? 0 : kIconGap);
    const int h = qMax(fm.height(), iconSize.height()) + 2 * kPadY;
    m_button->setFixedSize(w + 2 * kShadowSide, h + kShadowTop + kShadowBottom);
}

bool BlueButtonStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::Paint:
            paint();
            return true;
        case QEvent::FontChange:
        case QEvent::DynamicPropertyChange:
        case QEvent::Polish:
            updateSize();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void BlueButtonStyle::paint()
{
    // The text may have changed since the last paint.
    updateSize();
    QPainter p(m_button);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(m_button->rect()).adjusted(kShadowSide, kShadowTop, -kShadowSide, -kShadowBottom);
    const double t = m_amount;
    const double scale = 1.0 - 0.03 * t;
    p.translate(frame.center());
    p.scale(scale, scale);
    p.translate(-frame.center());

    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);

    // Shadow: blue 40 %, radius 4, 2 down at rest; 15 %, radius 1, no
    // offset pressed. Drawn as a few widening translucent rings.
    const double radius = 4 - 3 * t;
    const double offset = 2 * (1 - t);
    const double alpha = 0.40 - 0.25 * t;
    const int steps = 4;
    for (int i = steps; i >= 1; --i) {
        const double grow = radius * i / steps;
        QPainterPath ring;
        ring.addRoundedRect(frame.adjusted(-grow, -grow, grow, grow).translated(0, offset), 8 + grow, 8 + grow);
        p.fillPath(ring, QColor::fromRgbF(0.0f, 0.48f, 1.0f, float(alpha / steps)));
    }

    p.fillPath(shape, mixed(BlueLook::fill(false), BlueLook::fill(true), t));
    QPen pen(QBrush(BlueLook::border()), 1);
    p.strokePath(QPainterPath(shape).translated(0, 0), Qt::NoPen);
    QPainterPath inner;
    inner.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    p.strokePath(inner, pen);

    QRectF content = frame.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    if (!m_button->icon().isNull()) {
        const QRectF iconRect(content.left(), content.center().y() - 7, 14, 14);
        QPixmap pm = m_button->icon().pixmap(QSize(14, 14), m_button->devicePixelRatioF());
        QPainter tint(&pm);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pm.rect(), Qt::white);
        tint.end();
        p.drawPixmap(iconRect.toRect(), pm);
        content.setLeft(iconRect.right() + kIconGap);
    }
    p.setFont(labelFont(m_button->font()));
    p.setPen(m_button->isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 150));
    p.drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_button->text());
    if (m_button->hasFocus()) {
        QPen focus(m_button->palette().color(QPalette::Highlight), 2);
        p.setPen(focus);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(-1, -1, 1, 1), 9, 9);
    }
}
