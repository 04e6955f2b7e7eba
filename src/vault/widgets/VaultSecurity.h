// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class VaultBusyButton;
class VaultModel;
class VaultRisks;

// The vault's settings sheet: the agent section at the top (filled in by
// setAgentSection), the idle time before the vault locks, the quick-unlock
// switch, the master-password change, when the notices were accepted (with
// the notices once more), and how to back up the encrypted file. "Cerrar"
// and Escape close it.
class VaultSecurity final : public QDialog
{
    Q_OBJECT

public:
    VaultSecurity(VaultModel& model, std::function<void()> close, QWidget* parent = nullptr);

    // Puts `section` in the slot at the top of the sheet (the section that
    // lets agents use vault secrets); the sheet owns it.
    void setAgentSection(QWidget* section);
    QWidget* agentSection() const { return m_agent; }

    // How the encrypted file is shown; the default asks the file manager.
    void setRevealer(std::function<void(const QString& path)> reveal) { m_reveal = std::move(reveal); }

    QComboBox* minutesPicker() const { return m_minutes; }
    // Shown while the idle time last picked could not be stored.
    QLabel* minutesProblem() const { return m_minutesProblem; }
    QCheckBox* quickUnlockSwitch() const { return m_quick; }
    QLabel* quickUnlockLimits() const { return m_limits; }
    QLineEdit* currentField() const { return m_current; }
    QLineEdit* newField() const { return m_new; }
    QLineEdit* againField() const { return m_again; }
    VaultBusyButton* changeButton() const { return m_change; }
    QLabel* resultLine() const { return m_result; }
    QLabel* acceptedLine() const { return m_accepted; }
    QToolButton* readAgainButton() const { return m_readAgain; }
    VaultRisks* risks() const { return m_risks; }
    QAbstractButton* revealButton() const { return m_revealButton; }

    // The acceptance line for a date: "Aceptaste los avisos el <date>.".
    static QString acceptedText(const QDateTime& when);

public Q_SLOTS:
    void reject() override;

private:
    void refresh();
    void changePassword();

    VaultModel& m_model;
    std::function<void()> m_close;
    std::function<void(const QString& path)> m_reveal;
    QVBoxLayout* m_agentSlot = nullptr;
    QWidget* m_agent = nullptr;
    QComboBox* m_minutes = nullptr;
    QLabel* m_minutesProblem = nullptr;
    QCheckBox* m_quick = nullptr;
    QLabel* m_limits = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_again = nullptr;
    VaultBusyButton* m_change = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_accepted = nullptr;
    QToolButton* m_readAgain = nullptr;
    VaultRisks* m_risks = nullptr;
    QAbstractButton* m_revealButton = nullptr;
};
