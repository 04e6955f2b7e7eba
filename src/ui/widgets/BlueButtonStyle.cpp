// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/BlueButtonStyle.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "ui/widgets/BlueButtonLook.h"

namespace {

// Gives an existing button the blue look from outside, through an event filter. A dynamic property
// on the button points back to its style, which is how a second request finds the first one. Press
// and release signals start an animation of one level, each step of it asks for a repaint, and the
// filter answers the paint event by drawing the look at that level.
const char* const kProperty = "qvBlueButtonStyle";

} // namespace

BlueButtonStyle* BlueButtonStyle::apply(QAbstractButton* button)
{
    // A second style on the same button would filter its events and answer its signals twice. The
    // lookup accepts null, but the constructor uses the pointer at once, so the button must exist.
    if (BlueButtonStyle* existing = of(button))
        return existing;
    return new BlueButtonStyle(button);
}

BlueButtonStyle* BlueButtonStyle::of(const QAbstractButton* button)
{
    return button ? button->property(kProperty).value<BlueButtonStyle*>() : nullptr;
}

BlueButtonStyle::BlueButtonStyle(QAbstractButton* button)
    : QObject(button), m_button(button), m_animation(new QVariantAnimation(this))
{
    // Set before the filter is installed, so the property change this causes doesn't come back
    // through eventFilter().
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
    // Starts from the level reached so far, so a release at 0.6 eases from 0.6 to 0 without a
    // jump.
    m_animation->setStartValue(m_amount);
    m_animation->setEndValue(target);
    m_animation->start();
}

void BlueButtonStyle::updateSize()
{
    const QSize frame = BlueButtonLook::frameSize(BlueButtonLook::font(), m_button->text(), m_button->icon());
    m_button->setFixedSize(frame.grownBy(BlueButtonLook::shadowRoom()));
}

bool BlueButtonStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::Paint:
            paint();
            // Ends the event here; otherwise the button's own painting would run after this one
            // and cover it.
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
    // Takes off the room updateSize() added: a 68 × 28 frame makes a 76 × 36 widget and starts at
    // (4, 2) in it.
    const QRectF frame = QRectF(m_button->rect()).marginsRemoved(BlueButtonLook::shadowRoom().toMarginsF());
    p.setOpacity(m_button->isEnabled() ? 1.0 : 0.4);
    BlueButtonLook::paint(p, frame, m_amount, BlueButtonLook::font(), m_button->text(), m_button->icon());
    if (m_button->hasFocus()) {
        p.setOpacity(1.0);
        p.setPen(QPen(m_button->palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        // One unit outside the frame, so the radius is 8 + 1. The 2-wide pen reaches 2 beyond the
        // frame, which is just the room above it.
        p.drawRoundedRect(frame.adjusted(-1, -1, 1, 1), 9, 9);
    }
}
