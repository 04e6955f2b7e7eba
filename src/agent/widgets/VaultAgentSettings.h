// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class Settings;
class VaultAgentServer;
class VaultModel;

// The vault security sheet's section "Claude y Codex (usar sin ver)": the
// switch for agent access (it follows vaultAgentAccess and syncs the agent
// server on each change; it can be switched on only with the fingerprint
// set up, off always) and the install or removal of the /boveda command in
// the AI tools' data folders.
class VaultAgentSettings final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VaultAgentSettings)

public:
    VaultAgentSettings(VaultModel& model, VaultAgentServer& server, Settings& settings, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return m_toggle; }
    QLabel* setupCaption() const { return m_setup; }
    // Shown while the last choice could not be stored.
    QLabel* saveProblem() const { return m_saveProblem; }
    QPushButton* installButton() const { return m_install; }
    QLabel* installedCaption() const { return m_installed; }
    QPushButton* removeButton() const { return m_remove; }
    const QStringList& installed() const { return m_names; }

private:
    void refresh();

    QPointer<VaultModel> m_model;
    VaultAgentServer& m_server;
    Settings& m_settings;
    QCheckBox* m_toggle = nullptr;
    QLabel* m_setup = nullptr;
    QLabel* m_saveProblem = nullptr;
    QPushButton* m_install = nullptr;
    QLabel* m_installed = nullptr;
    QPushButton* m_remove = nullptr;
    QStringList m_names;
};
