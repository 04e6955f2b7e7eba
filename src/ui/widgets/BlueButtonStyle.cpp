// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/BlueButtonStyle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include "ui/widgets/BlueLook.h"
#include "ui/widgets/Theme.h"

namespace {

constexpr int padX = 14;
constexpr int padY = 6;
constexpr qreal radius = 8;
// Room for the shadow below and beside the face.
constexpr int shadowX = 3;
constexpr int shadowY = 5;

QFont blueFont()
{
    return Theme::systemFont(13, QFont::DemiBold);
}

} // namespace

BlueButtonStyle::BlueButtonStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void BlueButtonStyle::apply(QAbstractButton* button)
{
    static BlueButtonStyle* shared = new BlueButtonStyle;
    button->setStyle(shared);
    button->setFont(blueFont());
    button->setCursor(Qt::PointingHandCursor);
}

void BlueButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !b) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool pressed = b->state & State_Sunken;
    const bool enabled = b->state & State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRectF face = QRectF(b->rect).adjusted(shadowX, 1, -shadowX, -(shadowY - 1));
    if (pressed) {
        const QPointF c = face.center();
        painter->translate(c);
        painter->scale(0.97, 0.97);
        painter->translate(-c);
    }
    if (!enabled)
        painter->setOpacity(0.5);
    // The shadow: a few widening rounded outlines in fading blue.
    const QColor blue(0x0a, 0x84, 0xff);
    const qreal blur = pressed ? 1 : 4;
    const qreal dy = pressed ? 0 : 2;
    const qreal strength = pressed ? 0.15 : 0.40;
    for (int i = int(blur); i >= 1; --i) {
        QColor c = blue;
        c.setAlphaF(float(strength / (blur + 1)));
        QPainterPath halo;
        halo.addRoundedRect(face.translated(0, dy).adjusted(-i, -i / 2.0, i, i), radius + i, radius + i);
        painter->fillPath(halo, c);
    }
    QPainterPath shape;
    shape.addRoundedRect(face, radius, radius);
    QLinearGradient fill = BlueLook::fill(pressed);
    painter->fillPath(shape, fill);
    QPainterPath inner;
    inner.addRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter->setPen(QPen(QBrush(BlueLook::border()), 1));
    painter->drawPath(inner);

    painter->setPen(Qt::white);
    painter->setFont(widget ? widget->font() : blueFont());
    QRect content = face.toRect().adjusted(padX, padY, -padX, -padY);
    if (!b->icon.isNull()) {
        const int s = b->iconSize.height() > 0 ? b->iconSize.height() : 14;
        QPixmap pm = b->icon.pixmap(s, s);
        QPainter tint(&pm);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pm.rect(), Qt::white);
        tint.end();
        const int textWidth = painter->fontMetrics().horizontalAdvance(b->text);
        const int total = s + 6 + textWidth;
        const int x = content.center().x() - total / 2;
        painter->drawPixmap(x, content.center().y() - s / 2 + 1, pm);
        painter->drawText(QRect(x + s + 6, content.top(), textWidth + 2, content.height()), Qt::AlignVCenter,
                          b->text);
    } else {
        painter->drawText(content, Qt::AlignCenter | Qt::TextSingleLine, b->text);
    }
    painter->restore();
}

QSize BlueButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const
{
    const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (type != CT_PushButton || !b)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QFontMetrics fm(widget ? widget->font() : blueFont());
    int w = fm.horizontalAdvance(b->text);
    if (!b->icon.isNull())
        w += (b->iconSize.width() > 0 ? b->iconSize.width() : 14) + 6;
    return {w + 2 * padX + 2 * shadowX, fm.height() + 2 * padY + shadowY};
}
