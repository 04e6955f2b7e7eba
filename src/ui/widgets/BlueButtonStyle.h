// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QAbstractButton;
class QVariantAnimation;

// The prominent blue button look (BlueButtonLook, the drawing StyledButton
// uses too) on any button: pressed, eased over 0.12 s. The label is never
// truncated: the button is exactly as wide as its label. It reads only the
// button's text, icon and pressed state, so it suits any button.
class BlueButtonStyle final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BlueButtonStyle)

public:
    // Gives `button` the look; the style lives as long as the button.
    static BlueButtonStyle* apply(QAbstractButton* button);
    static BlueButtonStyle* of(const QAbstractButton* button);

    // 0 at rest, 1 fully pressed (the animated value).
    double pressAmount() const { return m_amount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit BlueButtonStyle(QAbstractButton* button);
    void paint();
    void updateSize();
    void animateTo(double target);

    QAbstractButton* m_button;
    QVariantAnimation* m_animation;
    double m_amount = 0;
    bool m_pressedSeen = false;
};
