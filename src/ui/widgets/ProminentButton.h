// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPushButton>

// The prominent text button of every view ("Generar", "Nueva sesión",
// "Reanudar aquí"): a push button with the blue look (BlueButtonStyle),
// named for screen readers after its label, the pointing-hand cursor, and
// as wide as its label.
class ProminentButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);
    ProminentButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
};
