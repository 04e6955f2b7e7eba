// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

class AppUpdater;
class QCheckBox;
class QLabel;
class QPushButton;

// The section "Actualizaciones" of the preferences over the update service.
// Configured: "Buscar actualizaciones automáticamente", the download switch
// (always off and disabled: the program only announces releases, it never
// installs them), "Buscar actualizaciones ahora" (disabled while no check can
// start) and "Versión <version>". Otherwise the one sentence saying updates
// are not configured in this build.
class UpdateSettingsSection final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateSettingsSection)

public:
    explicit UpdateSettingsSection(AppUpdater& updater, QWidget* parent = nullptr);

    static QString notConfigured();

    QCheckBox* automaticChecks() const { return m_checks; }
    QCheckBox* automaticDownloads() const { return m_downloads; }
    QPushButton* checkNow() const { return m_checkNow; }

private:
    void refresh();

    AppUpdater& m_updater;
    QCheckBox* m_checks = nullptr;
    QCheckBox* m_downloads = nullptr;
    QPushButton* m_checkNow = nullptr;
};
