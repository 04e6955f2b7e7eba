// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/ButtonStyles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QEasingCurve>
#include <QEnterEvent>
#include <QVariantAnimation>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/BlueButtonLook.h"
#include "ui/widgets/BlueLook.h"
#include "ui/widgets/ButtonPaint.h"
#include "ui/widgets/Theme.h"

namespace {

using namespace ButtonPaint;

} // namespace

// Draws one of four button looks, fixed at construction, from the button's active, pressed, hover
// and enabled state. A look's frame size plus its shadow room makes the size hint, and frame()
// takes the same room off again to find where to draw. Painting renders the look into an
// off-screen layer and then puts that layer on the widget at the opacity for the state. Changes of
// hover, active state and press level do no drawing themselves but ask for a repaint. The blue
// text look leaves its measuring and drawing to BlueButtonLook.
StyledButton::StyledButton(ButtonStyle style, QWidget* parent) : QAbstractButton(parent), m_style(style)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // Focus comes by Tab and not by a click, so clicking a button leaves the keyboard focus where
    // it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (style == ButtonStyle::BlueIconButtonStyle)
        setFont(Theme::systemFont(14, QFont::DemiBold));
    else if (style == ButtonStyle::EditorButtonStyle)
        setFont(Theme::systemFont(12.5, QFont::DemiBold));
    else if (style == ButtonStyle::BlueButtonStyle) {
        setFont(BlueButtonLook::font());
        // Made for this look alone; m_press stays null for the others, so it has to be checked
        // before use.
        m_press = new QVariantAnimation(this);
        m_press->setDuration(120);
        m_press->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_pressLevel = v.toReal();
            update();
        });
        auto toward = [this](qreal target) {
            m_press->stop();
            // Starts from the level reached so far, so a quick release turns back from there
            // instead of jumping to full.
            m_press->setStartValue(m_pressLevel);
            m_press->setEndValue(target);
            m_press->start();
        };
        connect(this, &QAbstractButton::pressed, this, [toward] { toward(1); });
        connect(this, &QAbstractButton::released, this, [toward] { toward(0); });
    }
}

void StyledButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

ButtonState StyledButton::state() const
{
    // The values fill ButtonState in the order of its fields. All four are bool, so a swapped pair
    // would still compile.
    return {m_active, isDown(), m_hover, isEnabled()};
}

QMargins StyledButton::shadowRoom(ButtonStyle style)
{
    switch (style) {
    case ButtonStyle::IconButtonStyle:
        return {};
    case ButtonStyle::BlueIconButtonStyle:
        // The shadow's blur on each side, less its offset above and plus its offset below. Here
        // blur 4 and offset 2 give 4, 2, 4, 6; the editor look's blur 3 and offset 2 give 3, 1, 3,
        // 5. Change these with the shadow() calls in paintLook().
        return {4, 2, 4, 6};
    case ButtonStyle::EditorButtonStyle:
        return {3, 1, 3, 5};
    case ButtonStyle::BlueButtonStyle:
        return BlueButtonLook::shadowRoom();
    }
    return {};
}

QSize StyledButton::frameSize() const
{
    switch (m_style) {
    case ButtonStyle::IconButtonStyle:
        return {30, 26};
    case ButtonStyle::BlueIconButtonStyle:
        return {34, 28};
    case ButtonStyle::EditorButtonStyle: {
        // One line at its ideal size, 12 left and right, 6 above and below.
        const QFontMetrics metrics(font());
        // A label 40 wide with an icon makes a frame of 40 + 16 + 6 + 24 = 86. paintLook() repeats
        // these paddings and this gap when it places the content.
        int width = metrics.horizontalAdvance(text());
        if (!icon().isNull())
            width += glyphSize + (text().isEmpty() ? 0 : 6);
        return {width + 24, std::max(metrics.height(), icon().isNull() ? 0 : glyphSize) + 12};
    }
    case ButtonStyle::BlueButtonStyle:
        return BlueButtonLook::frameSize(font(), text(), icon());
    }
    return {};
}

QRect StyledButton::frame() const
{
    return rect().marginsRemoved(shadowRoom(m_style));
}

QSize StyledButton::sizeHint() const
{
    return frameSize().grownBy(shadowRoom(m_style));
}

QSize StyledButton::minimumSizeHint() const
{
    return sizeHint();
}

bool StyledButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void StyledButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StyledButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void StyledButton::changeEvent(QEvent* event)
{
    // The text looks derive their size from the font, so the layout has to ask for the size hint
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void StyledButton::paintEvent(QPaintEvent*)
{
    // The look is drawn whole first and then shown at the state's opacity,
    // so a disabled button keeps its colours, only fainter.
    const qreal dpr = devicePixelRatioF();
    // Sized in physical pixels, while the ratio set next lets paintLook() draw in widget
    // coordinates and stay sharp on dense screens.
    QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    paintLook(layer);
    QPainter out(this);
    const ButtonState st = state();
    // Applied once to the finished layer, so overlapping parts don't show through each other. The
    // flat icon look fades a little further than the rest.
    out.setOpacity(st.enabled ? 1.0 : (m_style == ButtonStyle::IconButtonStyle ? 0.35 : 0.4));
    out.drawImage(QPointF(0, 0), layer);
}

void StyledButton::paintLook(QImage& layer) const
{
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    const ButtonState s = state();
    const QRectF box = frame();
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor accent = palette().color(QPalette::Highlight);

    switch (m_style) {
    case ButtonStyle::IconButtonStyle: {
        // One level is chosen, not added up: pressed wins with 0.16, while hover, active or both
        // give 0.09. At 0 no background is drawn.
        const qreal level = s.pressed ? 0.16 : (s.hover || s.active) ? 0.09 : 0.0;
        if (level > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(primary, level));
            p.drawPath(rounded(box, 6));
        }
        const QColor foreground = s.active ? accent : withAlpha(primary, 0.55);
        if (!icon().isNull()) {
            drawTintedIcon(p, icon(), box, foreground);
        } else {
            p.setPen(foreground);
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
        }
        break;
    }
    case ButtonStyle::BlueIconButtonStyle: {
        if (s.pressed) {
            // Scales around the frame's centre, and stays in force for all that this look draws
            // next.
            p.translate(box.center());
            p.scale(0.97, 0.97);
            p.translate(-box.center());
        }
        // An active button loses its shadow while pressed, and an inactive one has none, so only
        // the active button at rest seems raised.
        if (s.active && !s.pressed)
            shadow(p, box, 8, QColor::fromRgbF(0.0f, 0.48f, 1.0f, 0.4f), 4, 2);
        p.setPen(Qt::NoPen);
        if (s.active) {
            p.setBrush(BlueLook::fill(s.pressed));
            p.drawPath(rounded(box, 8));
            strokeInside(p, box, 8, BlueLook::border(), 1);
        } else {
            // Tints of the palette's text colour, so the inactive look follows a light or a dark
            // palette.
            p.setBrush(withAlpha(primary, s.pressed ? 0.18 : 0.08));
            p.drawPath(rounded(box, 8));
            strokeInside(p, box, 8, withAlpha(primary, 0.18), 1);
        }
        const QColor foreground = s.active ? QColor(Qt::white) : primary;
        if (!icon().isNull()) {
            drawTintedIcon(p, icon(), box, foreground);
        } else {
            p.setPen(foreground);
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
        }
        break;
    }
    case ButtonStyle::EditorButtonStyle: {
        if (s.pressed) {
            p.translate(box.center());
            p.scale(0.97, 0.97);
            p.translate(-box.center());
        }
        // Drawn first so the fill covers its middle; pressing makes it fainter, tighter and
        // centred, which brings the button closer to the surface.
        if (s.pressed)
            shadow(p, box, 8, QColor::fromRgbF(0, 0, 0, 0.1f), 1, 0);
        else
            shadow(p, box, 8, QColor::fromRgbF(0, 0, 0, 0.3f), 3, 2);
        QLinearGradient fill(0, 0, 0, 1);
        fill.setCoordinateMode(QGradient::ObjectMode);
        const float top = s.pressed ? 0.22f : 0.34f;
        const float bottom = s.pressed ? 0.17f : 0.22f;
        fill.setColorAt(0, QColor::fromRgbF(top, top, top));
        fill.setColorAt(1, QColor::fromRgbF(bottom, bottom, bottom));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(rounded(box, 8));
        QLinearGradient edge(0, 0, 0, 1);
        edge.setCoordinateMode(QGradient::ObjectMode);
        edge.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.35f));
        edge.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.2f));
        strokeInside(p, box, 8, edge, 1);
        // Comes after the edge and is wider, 1.5 against 1, so it covers the edge all round.
        if (s.active)
            strokeInside(p, box, 8, QColor::fromRgbF(1.0f, 0.58f, 0.0f), 1.5);
        // The 12 and 6 that frameSize() added around the content, taken off again.
        QRectF content = box.adjusted(12, 6, -12, -6);
        if (!icon().isNull()) {
            const QRectF glyph(content.left(), content.center().y() - glyphSize / 2.0, glyphSize, glyphSize);
            drawTintedIcon(p, icon(), glyph, Qt::white);
            content.setLeft(glyph.right() + 6);
        }
        p.setPen(Qt::white);
        // Without the mnemonic flag an ampersand is drawn as written, which agrees with the width
        // frameSize() measured from the raw text.
        p.drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
        break;
    }
    case ButtonStyle::BlueButtonStyle: {
        // While the change runs, its eased level; at rest, the state itself
        // (a button put down from code has no press to animate).
        const qreal level =
            m_press && m_press->state() == QAbstractAnimation::Running ? m_pressLevel : (s.pressed ? 1.0 : 0.0);
        BlueButtonLook::paint(p, box, level, font(), text(), icon());
        break;
    }
    }
    if (hasFocus()) {
        p.setPen(QPen(withAlpha(accent, 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        // Drops the pressed scaling, so the focus ring keeps its size and place while the button
        // shrinks. Its inset of 0.75 is half the pen's width, which keeps the ring inside the
        // frame.
        p.resetTransform();
        p.drawPath(rounded(box.adjusted(0.75, 0.75, -0.75, -0.75), m_style == ButtonStyle::IconButtonStyle ? 6 : 8));
    }
}
