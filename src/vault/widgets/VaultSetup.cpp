// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultSetup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/Labels.h"
#include "vault/VaultModel.h"
#include "vault/VaultPassword.h"
#include "vault/widgets/VaultLook.h"

VaultSetup::VaultSetup(VaultModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* outer = new QHBoxLayout(this);
    auto* column = new QWidget(this);
    column->setFixedWidth(400);
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignVCenter);
    outer->addStretch();

    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    stack->addWidget(
        VaultLook::symbol(QStringLiteral("lock.shield.fill"), 44, palette().color(QPalette::Highlight), column), 0,
        Qt::AlignHCenter);
    QLabel* title = Labels::title(tr_("Crea tu bóveda"), column);
    title->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title);
    QLabel* lead = VaultLook::caption(
        tr_("Guarda contraseñas, tarjetas, datos personales y credenciales, cifrados en este equipo. Nada se envía a "
            "internet."),
        column);
    lead->setFont(font());
    lead->setAlignment(Qt::AlignHCenter);
    stack->addWidget(lead);
    m_password = VaultLook::secretField(tr_("Contraseña maestra"), column);
    m_again = VaultLook::secretField(tr_("Repite la contraseña"), column);
    stack->addWidget(m_password);
    stack->addWidget(m_again);
    m_rule = VaultLook::colouredLine(VaultLook::orange(), column);
    m_message = VaultLook::colouredLine(VaultLook::red(), column);
    stack->addWidget(m_rule);
    stack->addWidget(m_message);
    m_create = new VaultBusyButton(tr_("Crear bóveda"), column);
    m_create->setDefault(true);
    stack->addWidget(m_create, 0, Qt::AlignHCenter);

    connect(m_password, &QLineEdit::textChanged, this, &VaultSetup::refresh);
    connect(m_again, &QLineEdit::textChanged, this, &VaultSetup::refresh);
    connect(m_again, &QLineEdit::returnPressed, this, &VaultSetup::create);
    connect(m_create, &QPushButton::clicked, this, &VaultSetup::create);
    connect(&m_model, &VaultModel::messageChanged, this, &VaultSetup::refresh);
    connect(&m_model, &VaultModel::workingChanged, this, &VaultSetup::refresh);
    refresh();
    setFocusProxy(m_password);
}

std::optional<QString> VaultSetup::problem() const
{
    if (auto rule = VaultPassword::problem(m_password->text()))
        return rule;
    if (m_again->text() != m_password->text())
        return tr_("Las dos contraseñas no coinciden.");
    return std::nullopt;
}

void VaultSetup::refresh()
{
    const auto rule = problem();
    VaultLook::setLine(m_rule, m_password->text().isEmpty() ? QString() : rule.value_or(QString()));
    VaultLook::setLine(m_message, m_model.message().value_or(QString()));
    m_create->setBusy(m_model.working());
    m_create->setEnabled(!rule && !m_model.working());
}

void VaultSetup::create()
{
    if (problem() || m_model.working())
        return;
    const QString password = m_password->text();
    m_password->clear();
    m_again->clear();
    m_model.create(password);
    refresh();
}
