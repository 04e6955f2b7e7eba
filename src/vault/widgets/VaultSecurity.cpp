// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultSecurity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "settings/Settings.h"
#include "ui/widgets/FileManager.h"
#include "ui/widgets/TypeScale.h"
#include "vault/VaultConsent.h"
#include "vault/VaultModel.h"
#include "vault/VaultPassword.h"
#include "vault/widgets/PrivateWindow.h"
#include "vault/widgets/VaultLook.h"
#include "vault/widgets/VaultRisks.h"

namespace {

// Builds a scrolling sheet of group boxes over the vault model and the settings. The quick-unlock
// switch and the password change mirror the model: refresh works out their state from it, run by
// four model signals and by edits of the password fields. The idle time is written straight to the
// settings, and the acceptance date is read once, on construction. A password change empties the
// fields, hands both texts to the model and gets its result in a callback. Closing goes through
// reject, which leaves the work to the function given by the caller.
QGroupBox* section(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    // A box without a visible title still needs a name for screen readers.
    box->setAccessibleName(title.isEmpty() ? QStringLiteral("Bloqueo") : title);
    return box;
}

} // namespace

// The model is held by reference and must outlive the sheet. The file manager is only the default
// revealer, which setRevealer can replace.
VaultSecurity::VaultSecurity(VaultModel& model, std::function<void()> close, QWidget* parent)
    : QDialog(parent), m_model(model), m_close(std::move(close)),
      m_reveal([](const QString& path) { FileManager::reveal(path); })
{
    setWindowTitle(tr_("Seguridad de la bóveda"));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("vault-security"));
    resize(460, 500);
    setMinimumSize(420, 400);
    PrivateWindow::protect(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    // Not a Tab stop of its own: Tab goes to what it holds, which it
    // scrolls into sight.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(16, 16, 16, 8);
    stack->setSpacing(12);
    // The scroll area takes ownership of the body, which was made without a parent. The body's
    // layout has to be set before this call for its contents to show.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Stays empty until setAgentSection is called; adding it first keeps that section above the
    // others however late it comes.
    m_agentSlot = new QVBoxLayout;
    m_agentSlot->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_agentSlot);

    // Idle time, quick unlock.
    QGroupBox* locking = section(QString(), body);
    auto* lockForm = new QFormLayout(locking);
    m_minutes = new QComboBox(locking);
    m_minutes->addItem(tr_("1 minuto"), 1);
    m_minutes->addItem(tr_("5 minutos"), 5);
    m_minutes->addItem(tr_("15 minutos"), 15);
    m_minutes->setAccessibleName(tr_("Bloquear tras no usarla durante"));
    const int stored = Settings::shared().vaultAutoLockMinutes();
    const int index = m_minutes->findData(stored);
    // A stored time with no entry, say 10, gives index -1, and the picker then shows entry 1, the
    // 5 minutes.
    m_minutes->setCurrentIndex(index >= 0 ? index : 1);
    lockForm->addRow(tr_("Bloquear tras no usarla durante"), m_minutes);
    // A time that could not be stored still counts until the program ends.
    m_minutesProblem = VaultLook::caption(Settings::failureText(QString()), locking);
    m_minutesProblem->setVisible(false);
    lockForm->addRow(m_minutesProblem);
    // activated fires only when the user picks an entry, so setting the index above stores
    // nothing. A later pick that is stored hides the problem line again.
    connect(m_minutes, &QComboBox::activated, this, [this](int i) {
        m_minutesProblem->setVisible(
            !Settings::shared().setInteger(SettingKey::vaultAutoLockMinutes, m_minutes->itemData(i).toInt()));
    });
    m_quick = new QCheckBox(tr_("Desbloquear con huella"), locking);
    lockForm->addRow(m_quick);
    m_limits = VaultLook::caption(
        tr_("La clave se guarda en el llavero de tu sesión, no en un chip de seguridad. Un programa que ya se ejecute "
            "con tu usuario mientras el llavero está abierto podría leerla, y volver a registrar un dedo con el mismo "
            "nombre no se detecta."),
        locking);
    lockForm->addRow(m_limits);
    // The refresh puts the switch back to what the model reports, so a change the model did not
    // take up does not stay on screen.
    connect(m_quick, &QCheckBox::toggled, this, [this](bool on) {
        m_model.setBiometrics(on);
        refresh();
    });
    lockForm->addRow(VaultLook::caption(
        tr_("Se bloquea también al cerrar la ventana, al suspender el equipo o al bloquear la pantalla."), locking));
    stack->addWidget(locking);

    // The password change.
    QGroupBox* password = section(tr_("Cambiar la contraseña maestra"), body);
    auto* passwordStack = new QVBoxLayout(password);
    m_current = VaultLook::secretField(tr_("Contraseña actual"), password);
    m_new = VaultLook::secretField(tr_("Contraseña nueva"), password);
    m_again = VaultLook::secretField(tr_("Repite la nueva"), password);
    passwordStack->addWidget(m_current);
    passwordStack->addWidget(m_new);
    passwordStack->addWidget(m_again);
    m_change = new VaultBusyButton(tr_("Cambiar contraseña"), password);
    // Buttons in a dialog are auto-default unless told otherwise, and would take over from
    // "Cerrar" as the default while focused.
    m_change->setAutoDefault(false);
    passwordStack->addWidget(m_change, 0, Qt::AlignLeft);
    // Carries success as well as failure, so it keeps the normal text colour.
    m_result = new QLabel(password);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    m_result->setFont(TypeScale::caption());
    m_result->hide();
    passwordStack->addWidget(m_result);
    for (QLineEdit* field : {m_current, m_new, m_again})
        connect(field, &QLineEdit::textChanged, this, &VaultSecurity::refresh);
    connect(m_change, &QPushButton::clicked, this, &VaultSecurity::changePassword);
    stack->addWidget(password);

    // The notices.
    QGroupBox* notices = section(tr_("Avisos aceptados"), body);
    auto* noticesStack = new QVBoxLayout(notices);
    m_accepted = VaultLook::caption(QString(), notices);
    // With no acceptance date the text stays empty and the line is hidden.
    if (const auto when = VaultConsent::date(Settings::shared()))
        m_accepted->setText(acceptedText(*when));
    m_accepted->setVisible(!m_accepted->text().isEmpty());
    noticesStack->addWidget(m_accepted);
    m_readAgain = new QToolButton(notices);
    m_readAgain->setText(tr_("Volver a leerlos"));
    m_readAgain->setAccessibleName(tr_("Volver a leerlos"));
    m_readAgain->setCheckable(true);
    m_readAgain->setAutoRaise(true);
    m_readAgain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_readAgain->setArrowType(Qt::RightArrow);
    noticesStack->addWidget(m_readAgain, 0, Qt::AlignLeft);
    // Built at once and only hidden, so opening and closing the notices just changes their
    // visibility.
    m_risks = new VaultRisks(true, notices);
    m_risks->hide();
    noticesStack->addWidget(m_risks);
    connect(m_readAgain, &QToolButton::toggled, this, [this](bool open) {
        m_readAgain->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_risks->setVisible(open);
    });
    stack->addWidget(notices);

    // The backup.
    QGroupBox* backup = section(tr_("Copia de seguridad"), body);
    auto* backupStack = new QVBoxLayout(backup);
    backupStack->addWidget(VaultLook::caption(
        tr_("El archivo está cifrado: puedes copiarlo a un disco externo. Para abrirlo hace falta la contraseña "
            "maestra."),
        backup));
    auto* reveal = new QPushButton(tr_("Mostrar archivo cifrado en el gestor de archivos"), backup);
    reveal->setAutoDefault(false);
    m_revealButton = reveal;
    backupStack->addWidget(reveal, 0, Qt::AlignLeft);
    connect(reveal, &QPushButton::clicked, this, [this] {
        // setRevealer may have been given an empty function, and calling one would throw; the
        // click then does nothing.
        if (m_reveal)
            m_reveal(m_model.storage().vaultPath());
    });
    stack->addWidget(backup);
    stack->addStretch();

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    bar->addStretch();
    auto* closeButton = new QPushButton(tr_("Cerrar"), this);
    closeButton->setDefault(true);
    bar->addWidget(closeButton);
    outer->addLayout(bar);
    // Escape reaches reject through QDialog, so both ways of closing share one path.
    connect(closeButton, &QPushButton::clicked, this, &VaultSecurity::reject);

    for (auto signal : {&VaultModel::biometricsChanged, &VaultModel::enablingBiometricsChanged,
                        &VaultModel::quickUnlockChanged, &VaultModel::changingPasswordChanged})
        connect(&m_model, signal, this, &VaultSecurity::refresh);
    // Has to come after the widgets are made, since refresh uses the switch, the fields and the
    // change button without checking them.
    refresh();
}

// Converts to local time before splitting date and time, as the day can differ: 23:30 UTC reads as
// 01:30 of the next day at UTC+2.
QString VaultSecurity::acceptedText(const QDateTime& when)
{
    const QLocale locale;
    const QString date = locale.toString(when.toLocalTime().date(), QLocale::LongFormat) + QLatin1Char(' ')
                         + locale.toString(when.toLocalTime().time(), QLocale::ShortFormat);
    return tr_("Aceptaste los avisos el %1.").arg(date);
}

void VaultSecurity::setAgentSection(QWidget* section)
{
    // Deleting later lets the old section finish any event it is still handling. A null `section`
    // just leaves the slot empty.
    if (m_agent)
        m_agent->deleteLater();
    m_agent = section;
    // Adding it to the layout makes it a child of the scrolled body, which is how the sheet comes
    // to own it.
    if (section)
        m_agentSlot->addWidget(section);
}

void VaultSecurity::refresh()
{
    // The switch shows while the quick unlock can be used, and also while
    // it is on, so that it can always be turned off.
    const bool offered = m_model.quickUnlockUsable() || m_model.biometrics();
    m_quick->setVisible(offered);
    m_limits->setVisible(offered);
    {
        // setChecked would emit toggled, whose handler calls setBiometrics and then refresh again.
        // The braces end the block right after, so the user's own clicks are still heard.
        const QSignalBlocker quiet(m_quick);
        // Also on while enabling is under way, so the switch does not jump back before the model
        // is done; if enabling ends without biometrics on, the next refresh turns it off.
        m_quick->setChecked(m_model.biometrics() || m_model.enablingBiometrics());
    }
    const bool changing = m_model.changingPassword();
    m_change->setBusy(changing);
    // Needs no change under way, a current password, a new one in which VaultPassword finds no
    // problem, and an exact repeat of it.
    m_change->setEnabled(!changing && !m_current->text().isEmpty() && !VaultPassword::problem(m_new->text())
                         && m_new->text() == m_again->text());
}

void VaultSecurity::changePassword()
{
    // The enabled state sums up the conditions set in refresh, so this one test covers them all
    // before the fields are read.
    if (!m_change->isEnabled())
        return;
    // Both texts are copied before the fields are emptied; each clear that changes a field runs
    // refresh, which disables the button.
    const QString current = m_current->text();
    const QString replacement = m_new->text();
    m_current->clear();
    m_new->clear();
    m_again->clear();
    // Takes away the result of an earlier attempt while this one runs.
    m_result->hide();
    // The sheet may be destroyed before the model answers. The pointer then turns null and the
    // callback returns without touching any widget.
    QPointer<VaultSecurity> self(this);
    m_model.changePassword(current, replacement, [self](const std::optional<QString>& problem) {
        if (!self)
            return;
        // No problem means success, so the confirmation is the fallback text; setLine also shows
        // the line hidden above.
        VaultLook::setLine(self->m_result,
                           problem.value_or(tr_("Contraseña cambiada. Si usabas la huella, actívala de nuevo.")));
        self->refresh();
    });
    // Shows the busy button at once if the model already reports the change as running.
    refresh();
}

void VaultSecurity::reject()
{
    // QDialog::reject is not called, so the sheet does not hide itself: the given function has to
    // close it, and without one nothing happens.
    if (m_close)
        m_close();
}
