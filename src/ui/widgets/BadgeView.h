// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

// A small capsule naming a family of sessions: its symbol and text in the
// family's colour over a pale fill of the same colour. Sizes are those of
// the badge record it is made from (symbol and text size, paddings).
class BadgeView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BadgeView)

public:
    struct Look
    {
        QString symbol;
        QString text;
        QColor colour;
        double symbolSize = 10;
        double textSize = 11;
        double horizontalPadding = 7;
        double verticalPadding = 3;
    };

    explicit BadgeView(Look look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    bool hasSymbol() const;

    Look m_look;
};
