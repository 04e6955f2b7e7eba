// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QWidget>

class QLabel;
class QLineEdit;
class VaultBusyButton;
class VaultModel;

// Creates the vault with a master password typed twice. The rule for the
// password shows in orange once something is typed; the model's message in
// red. "Crear bóveda" (or Return in the repeat field) creates and empties
// both fields at once.
class VaultSetup final : public QWidget
{
    Q_OBJECT

public:
    explicit VaultSetup(VaultModel& model, QWidget* parent = nullptr);

    // The rule text for what is typed, or nothing when it may be created.
    std::optional<QString> problem() const;

    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* againField() const { return m_again; }
    QLabel* ruleLine() const { return m_rule; }
    QLabel* messageLine() const { return m_message; }
    VaultBusyButton* createButton() const { return m_create; }

private:
    void refresh();
    void create();

    VaultModel& m_model;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_again = nullptr;
    QLabel* m_rule = nullptr;
    QLabel* m_message = nullptr;
    VaultBusyButton* m_create = nullptr;
};
