// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devtools/widgets/RoundedPanel.h"

class QLabel;

// One option row: a symbol, a title and, at the trailing end, the control.
class ConfigRow : public RoundedPanel
{
    Q_OBJECT

public:
    ConfigRow(const QString& icon, const QString& title, QWidget* control, QWidget* parent = nullptr);

    QWidget* control() const { return m_control; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyIcon();

    QString m_iconName;
    QLabel* m_icon;
    QWidget* m_control;
};
