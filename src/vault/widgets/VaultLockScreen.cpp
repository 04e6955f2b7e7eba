// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultLockScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/Symbols.h"
#include "vault/VaultModel.h"
#include "vault/widgets/VaultLook.h"

// Lays out a centred column and keeps it in step with the model through refresh, which works out
// the whole state afresh from the model and the password field. It runs on four model signals, on
// each edit of the field and after an unlock attempt. unlock takes no result back: the outcome
// shows through the model's message and its working state. The model is held by reference and must
// outlive the screen.
VaultLockScreen::VaultLockScreen(VaultModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* outer = new QHBoxLayout(this);
    auto* column = new QWidget(this);
    column->setFixedWidth(360);
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignVCenter);
    outer->addStretch();

    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    stack->addWidget(VaultLook::symbol(QStringLiteral("lock.fill"), 40, VaultLook::secondary(this), column), 0,
                     Qt::AlignHCenter);
    QLabel* title = Labels::title(tr_("Bóveda bloqueada"), column);
    title->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title);
    m_password = VaultLook::secretField(tr_("Contraseña maestra"), column);
    stack->addWidget(m_password);
    m_message = VaultLook::colouredLine(VaultLook::red(), column);
    m_message->setAlignment(Qt::AlignHCenter);
    stack->addWidget(m_message);
    m_hint =
        VaultLook::caption(tr_("Tu equipo tiene lector de huellas: activa la huella después de desbloquear."), column);
    m_hint->setAlignment(Qt::AlignHCenter);
    stack->addWidget(m_hint);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch();
    m_fingerprint = new StyledButton(ButtonStyle::BlueButtonStyle, column);
    m_fingerprint->setText(tr_("Usar huella"));
    m_fingerprint->setIcon(Symbols::icon(QStringLiteral("fingerprint")));
    m_fingerprint->setAccessibleName(tr_("Usar huella"));
    m_fingerprint->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(m_fingerprint);
    m_unlock = new VaultBusyButton(tr_("Desbloquear"), column);
    m_unlock->setDefault(true);
    row->addWidget(m_unlock);
    row->addStretch();
    stack->addLayout(row);

    connect(m_password, &QLineEdit::returnPressed, this, &VaultLockScreen::unlock);
    connect(m_password, &QLineEdit::textChanged, this, &VaultLockScreen::refresh);
    connect(m_unlock, &QPushButton::clicked, this, &VaultLockScreen::unlock);
    // The quick unlock is only ever started by this button.
    connect(m_fingerprint, &QAbstractButton::clicked, this, [this] { m_model.unlockWithBiometrics(); });
    for (auto signal : {&VaultModel::messageChanged, &VaultModel::workingChanged, &VaultModel::biometricsChanged,
                        &VaultModel::quickUnlockChanged})
        connect(&m_model, signal, this, &VaultLockScreen::refresh);
    // Focus given to the screen as a whole lands in the password field.
    setFocusProxy(m_password);
    refresh();
}

void VaultLockScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The zero timer sets the focus from the event loop, once the show event has been handled.
    // With the field as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_password, [field = m_password] { field->setFocus(Qt::OtherFocusReason); });
}

void VaultLockScreen::refresh()
{
    VaultLook::setLine(m_message, m_model.message().value_or(QString()));
    // The hint needs biometrics off and the button needs it on, so the two never show together.
    // With it on but not usable, both are hidden.
    m_hint->setVisible(!m_model.biometrics() && (m_model.quickUnlockUsable() || m_model.readerWithoutFingers()));
    m_fingerprint->setVisible(m_model.biometrics() && m_model.quickUnlockUsable());
    m_fingerprint->setEnabled(!m_model.working());
    m_unlock->setBusy(m_model.working());
    m_unlock->setEnabled(!m_password->text().isEmpty() && !m_model.working());
}

void VaultLockScreen::unlock()
{
    // Return calls this directly, without going through the button's enabled state, so the empty
    // field is checked here too.
    if (m_password->text().isEmpty())
        return;
    // The text is copied before the field is emptied. clear() emits textChanged, which already
    // runs refresh and disables the button.
    const QString password = m_password->text();
    m_password->clear();
    m_model.unlock(password);
    refresh();
}
