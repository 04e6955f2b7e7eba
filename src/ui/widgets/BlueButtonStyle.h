// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// The application's prominent blue button look for push buttons: white
// semibold 13 text on one line, 14 left and right and 6 above and below,
// a rounded rectangle (radius 8) filled with BlueLook::fill and stroked
// inside its edge with BlueLook::border, a blue shadow, and a slightly
// smaller, darker face while pressed. The whole rectangle takes clicks.
// Apply with BlueButtonStyle::apply(button).
class BlueButtonStyle final : public QProxyStyle
{

public:
    BlueButtonStyle();

    // Gives `button` the look (one shared style object) and its font.
    static void apply(class QAbstractButton* button);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
};
