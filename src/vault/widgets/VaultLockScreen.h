// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class StyledButton;
class VaultBusyButton;
class VaultModel;

// Opens the vault with the master password (Return in the focused field, or
// "Desbloquear"; the field is emptied at once) or, when the quick unlock is
// set up and usable, with "Usar huella". The model's message shows in red:
// wrong password, the wait after several, any other failure.
class VaultLockScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit VaultLockScreen(VaultModel& model, QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return m_password; }
    QLabel* messageLine() const { return m_message; }
    QLabel* hintLine() const { return m_hint; }
    StyledButton* fingerprintButton() const { return m_fingerprint; }
    VaultBusyButton* unlockButton() const { return m_unlock; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void unlock();

    VaultModel& m_model;
    QLineEdit* m_password = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_hint = nullptr;
    StyledButton* m_fingerprint = nullptr;
    VaultBusyButton* m_unlock = nullptr;
};
