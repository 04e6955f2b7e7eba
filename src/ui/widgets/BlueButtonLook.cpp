// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/BlueButtonLook.h"

#include <cmath>

#include <QFontMetrics>
#include <QPainter>

#include "ui/widgets/BlueLook.h"
#include "ui/widgets/ButtonPaint.h"
#include "ui/widgets/TypeScale.h"

namespace {

using namespace ButtonPaint;

// Measures and paints the blue button from a font, a label, an icon and a press level, and keeps
// no state between calls. A caller sizes its widget as the frame plus the shadow room, then passes
// the frame back for painting. Painting insets that frame by the same paddings that measuring
// added, so the two must change together.
constexpr int kPadX = 14;
constexpr int kPadY = 6;
constexpr int kIconGap = 6;
constexpr qreal kRadius = 8;

QString shownText(const QString& text)
{
    return QString(text).remove(QLatin1Char('&'));
}

} // namespace

QFont BlueButtonLook::font()
{
    return TypeScale::headline();
}

QSize BlueButtonLook::frameSize(const QFont& font, const QString& text, const QIcon& icon)
{
    const QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(shownText(text));
    if (!icon.isNull())
        width += glyphSize + (text.isEmpty() ? 0 : kIconGap);
    return {width + 2 * kPadX, std::max(metrics.height(), icon.isNull() ? 0 : glyphSize) + 2 * kPadY};
}

QMargins BlueButtonLook::shadowRoom()
{
    // Blur 4 on each side, shifted by the resting shadow's offset of 2: 4 - 2 above, 4 + 2 below.
    return {4, 2, 4, 6};
}

void BlueButtonLook::paint(QPainter& p, const QRectF& box, qreal level, const QFont& font, const QString& text,
                           const QIcon& icon)
{
    p.save();
    const qreal scale = 1.0 - 0.03 * level;
    // Moving the centre to the origin and back makes the scaling shrink the button around its
    // middle instead of its top-left corner.
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-box.center());
    const auto mix = [level](qreal from, qreal to) { return from + (to - from) * level; };
    // Drawn before the fill, which then covers its middle. Halfway, at level 0.5, the alpha is
    // 0.275, the blur 2.5 rounded to 3 and the offset 1.
    shadow(p, box, kRadius, QColor::fromRgbF(0.0f, 0.48f, 1.0f, float(mix(0.4, 0.15))), int(std::lround(mix(4, 1))),
           int(std::lround(mix(2, 0))));
    p.setPen(Qt::NoPen);
    // The fill has no steps in between: it switches to the darker pair at level 0.5.
    p.setBrush(BlueLook::fill(level >= 0.5));
    p.drawPath(rounded(box, kRadius));
    strokeInside(p, box, kRadius, BlueLook::border(), 1);
    QRectF content = box.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    p.setFont(font);
    p.setPen(Qt::white);
    if (!icon.isNull()) {
        const QFontMetrics metrics(font);
        const qreal textWidth = metrics.horizontalAdvance(shownText(text));
        const qreal total = glyphSize + (text.isEmpty() ? 0 : kIconGap + textWidth);
        // Icon, gap and label are centred as one block: a label 40 wide gives 16 + 6 + 40 = 62, so
        // the icon starts 31 left of the centre.
        const qreal left = content.center().x() - total / 2;
        const QRectF glyph(left, content.center().y() - glyphSize / 2.0, glyphSize, glyphSize);
        drawTintedIcon(p, icon, glyph, Qt::white);
        content.setLeft(glyph.right() + kIconGap);
        p.setPen(Qt::white);
        p.drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    } else {
        p.drawText(content, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    }
    p.restore();
}
