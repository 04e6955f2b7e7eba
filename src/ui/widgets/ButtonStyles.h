// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

class QVariantAnimation;
#include <QMargins>
#include <QSize>

// The button looks shared across the application:
//   IconButtonStyle      flat 30×26 icon buttons of the editor pane;
//   BlueIconButtonStyle  34×28 toolbar icon toggles, blue when active;
//   EditorButtonStyle    a dark raised one-line text button;
//   BlueButtonStyle      the prominent blue text button: white semibold
//                        13-unit text on BlueLook's fill and border, a blue
//                        shadow, shrinking to 0.97 while pressed (eased out
//                        over 0.12 s), always one whole line.
// A StyledButton draws one of them. Its whole rectangle takes clicks; for
// the two looks with a shadow the widget adds a little room around the
// frame so the shadow is not cut off.
enum class ButtonStyle {
    IconButtonStyle,
    BlueIconButtonStyle,
    EditorButtonStyle,
    BlueButtonStyle,
};

// What a look is drawn from.
struct ButtonState
{
    bool active = false;
    bool pressed = false;
    bool hover = false;
    bool enabled = true;
};

class StyledButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit StyledButton(ButtonStyle style, QWidget* parent = nullptr);

    ButtonStyle buttonStyle() const { return m_style; }

    // A toggled-on or current state.
    bool isActive() const { return m_active; }
    void setActive(bool active);

    // Whether the pointer is over the button (tracked from enter and leave).
    bool isHovered() const { return m_hover; }

    ButtonState state() const;

    // The frame the look draws in, inside the widget.
    QRect frame() const;

    // The room around the frame a look's shadow needs.
    static QMargins shadowRoom(ButtonStyle style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QSize frameSize() const;
    void paintLook(QImage& layer) const;

    ButtonStyle m_style;
    // How far the pressed look has come in (0 normal, 1 pressed).
    qreal m_pressLevel = 0;
    QVariantAnimation* m_press = nullptr;
    bool m_active = false;
    bool m_hover = false;
};
