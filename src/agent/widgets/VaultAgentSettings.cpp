// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/widgets/VaultAgentSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "agent/AgentInstall.h"
#include "agent/VaultAgentServer.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "settings/Settings.h"
#include "ui/widgets/Labels.h"
#include "vault/VaultModel.h"

using namespace Qt::StringLiterals;

namespace {

QList<AgentInstall::Target> currentTargets()
{
    return AgentInstall::targets(Paths::claudeDir(), Paths::codexDir(), AgentInstall::english());
}

} // namespace

VaultAgentSettings::VaultAgentSettings(VaultModel& model, VaultAgentServer& server, Settings& settings, QWidget* parent)
    : QWidget(parent), m_model(&model), m_server(server), m_settings(settings)
{
    setAccessibleName(tr_("Claude y Codex (usar sin ver)"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* heading = new QLabel(this);
    heading->setTextFormat(Qt::PlainText);
    heading->setText(tr_("Claude y Codex (usar sin ver)"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    m_toggle = new QCheckBox(tr_("Permitir que pidan usar secretos"), this);
    m_toggle->setAccessibleName(tr_("Permitir que pidan usar secretos"));
    m_toggle->setChecked(m_settings.vaultAgentAccess());
    column->addWidget(m_toggle);
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        // A choice that could not be stored still counts until the program ends.
        m_saveProblem->setVisible(!m_settings.setBool(SettingKey::vaultAgentAccess, on));
        m_server.sync(m_settings);
        refresh();
    });

    m_saveProblem = Labels::caption(Settings::failureText(QString()), this);
    m_saveProblem->setVisible(false);
    column->addWidget(m_saveProblem);

    m_setup = Labels::caption(tr_("Primero activa la huella: cada uso se aprueba con tu huella."), this);
    // A caption in the warning orange rather than the secondary colour.
    m_setup->setForegroundRole(QPalette::WindowText);
    QPalette orange = m_setup->palette();
    orange.setColor(QPalette::WindowText, QColor(0xff, 0x95, 0x00));
    m_setup->setPalette(orange);
    column->addWidget(m_setup);

    QLabel* notice = Labels::caption(tr_("Solo podrán usar las contraseñas y credenciales que marques. El programa que "
                                         "apruebes recibe el secreto: revisa cada comando."),
                                     this);
    column->addWidget(notice);

    const QString word = AgentInstall::commandWord(AgentInstall::english());
    m_install = new QPushButton(tr_("Instalar el comando /") + word + tr_(" en Claude y Codex"), this);
    m_install->setAccessibleName(m_install->text());
    connect(m_install, &QPushButton::clicked, this, [this] {
        AgentInstall::writeShims();
        m_names = AgentInstall::install(currentTargets(), std::nullopt, AgentInstall::english());
        refresh();
    });
    column->addWidget(m_install, 0, Qt::AlignLeft);

    m_installed = Labels::caption(QString(), this);
    column->addWidget(m_installed);
    m_remove = new QPushButton(tr_("Quitar el comando"), this);
    m_remove->setAccessibleName(tr_("Quitar el comando"));
    connect(m_remove, &QPushButton::clicked, this, [this] {
        AgentInstall::uninstall(currentTargets());
        m_names = AgentInstall::installed(currentTargets());
        refresh();
    });
    column->addWidget(m_remove, 0, Qt::AlignLeft);

    connect(&model, &VaultModel::biometricsChanged, this, &VaultAgentSettings::refresh);
    m_names = AgentInstall::installed(currentTargets());
    refresh();
}

void VaultAgentSettings::refresh()
{
    const bool ready = m_model && m_model->biometrics();
    // Always possible to switch off; switching on needs the fingerprint.
    m_toggle->setEnabled(ready || m_toggle->isChecked());
    m_setup->setVisible(!ready);

    const bool none = m_names.isEmpty();
    m_install->setVisible(none);
    m_installed->setVisible(!none);
    m_remove->setVisible(!none);
    if (!none) {
        const QString word = AgentInstall::commandWord(AgentInstall::english());
        m_installed->setText(tr_("Instalado en ") + m_names.join(tr_(" y "))
                             + tr_(". Abre una conversación nueva: en Claude escribe /") + word + tr_("; en Codex, $")
                             + word + u"."_s);
    }
}
