// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QWidget>

class QCheckBox;
class QPushButton;

// The notices the user accepts once before the vault is first used. "Acepto
// y continuar" stays off until the box is ticked; "No acepto" (and Escape)
// declines.
class VaultConsentScreen final : public QWidget
{
    Q_OBJECT

public:
    VaultConsentScreen(std::function<void()> accept, std::function<void()> decline, QWidget* parent = nullptr);

    QCheckBox* agreeBox() const { return m_agree; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* declineButton() const { return m_decline; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* m_agreeLabel = nullptr;
    QCheckBox* m_agree = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_decline = nullptr;
};
