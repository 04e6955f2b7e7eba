// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/widgets/MiniSwitch.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

#include "ui/widgets/SystemColours.h"
#include "ui/widgets/TypeScale.h"

namespace {

constexpr int trackW = 26;
constexpr int trackH = 15;

} // namespace

MiniSwitch::MiniSwitch(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    setFont(TypeScale::caption2());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MiniSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    return {trackW + 6 + fm.horizontalAdvance(text()) + 2, std::max(trackH + 2, fm.height() + 2)};
}

void MiniSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRectF track(1, (height() - trackH) / 2.0, trackW, trackH);
    QColor fill = isChecked() ? pal.color(QPalette::Highlight) : SystemColours::secondary(pal);
    if (!isChecked())
        fill.setAlphaF(0.3f);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    QPainterPath path;
    path.addRoundedRect(track, trackH / 2.0, trackH / 2.0);
    p.fillPath(path, fill);
    const qreal knob = trackH - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pal.color(QPalette::Highlight), 1.5));
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), trackH / 2.0 + 1, trackH / 2.0 + 1);
    }
    p.setPen(pal.color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(QRect(trackW + 7, 0, width() - trackW - 7, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
