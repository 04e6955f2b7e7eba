// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

// The prominent bordered button of the tools: white text on the blue fill.
class ProminentButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
