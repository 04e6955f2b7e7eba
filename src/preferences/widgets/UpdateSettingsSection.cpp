// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/widgets/UpdateSettingsSection.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/AppInfo.h"
#include "base/L10n.h"
#include "settings/AppUpdater.h"
#include "ui/widgets/Labels.h"

UpdateSettingsSection::UpdateSettingsSection(AppUpdater& updater, QWidget* parent)
    : QGroupBox(tr_("Actualizaciones"), parent), m_updater(updater)
{
    setAccessibleName(title());
    auto* layout = new QVBoxLayout(this);
    if (!updater.configured()) {
        layout->addWidget(Labels::secondary(notConfigured(), this));
        return;
    }
    m_checks = new QCheckBox(tr_("Buscar actualizaciones automáticamente"), this);
    connect(m_checks, &QCheckBox::toggled, this, [this](bool on) { m_updater.setAutomaticallyChecksForUpdates(on); });
    layout->addWidget(m_checks);

    // The service never downloads or installs anything: the switch reads off
    // and cannot be turned on, and the caption says why.
    m_downloads = new QCheckBox(tr_("Descargar e instalar las actualizaciones sin preguntar"), this);
    m_downloads->setEnabled(false);
    layout->addWidget(m_downloads);
    layout->addWidget(Labels::caption(
        tr_("Quorvantel AI solo avisa cuando hay una versión nueva; la descargas e instalas tú desde su página."),
        this));

    auto* row = new QHBoxLayout;
    m_checkNow = new QPushButton(tr_("Buscar actualizaciones ahora"), this);
    connect(m_checkNow, &QPushButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    row->addWidget(m_checkNow);
    row->addStretch(1);
    row->addWidget(Labels::secondary(tr_("Versión %1").arg(AppInfo::version()), this));
    layout->addLayout(row);

    connect(&updater, &AppUpdater::canCheckChanged, this, &UpdateSettingsSection::refresh);
    connect(&updater, &AppUpdater::choicesChanged, this, &UpdateSettingsSection::refresh);
    refresh();
}

QString UpdateSettingsSection::notConfigured()
{
    return tr_("Las actualizaciones automáticas no están configuradas en esta compilación.");
}

void UpdateSettingsSection::refresh()
{
    const QSignalBlocker block(m_checks);
    m_checks->setChecked(m_updater.automaticallyChecksForUpdates());
    m_downloads->setChecked(m_updater.automaticallyDownloadsUpdates());
    m_checkNow->setEnabled(m_updater.canCheck());
}
