// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultFingerprintPrompt.h"

#include <memory>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/L10n.h"

// Shows the fingerprint prompt and makes the hooks through which other threads open and close it.
// A hook built by make() queues the opening on the application's thread and returns at once with a
// second function, which queues the closing. Both share a small state with the dialog and a flag
// for a closing asked for by the caller. By that flag a rejection by the user, which calls
// `cancel`, is told from the caller's own closing, which does not.
VaultFingerprintPrompt::VaultFingerprintPrompt(const QString& text, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr_("Desbloquear con huella"));
    setAccessibleName(tr_("Desbloquear con huella"));

    auto* icon = new QLabel(this);
    // Tries the theme's fingerprint icon, then its dialog-password icon, then the style's
    // information icon.
    const QIcon symbol = QIcon::fromTheme(
        QStringLiteral("fingerprint"),
        QIcon::fromTheme(QStringLiteral("dialog-password"), style()->standardIcon(QStyle::SP_MessageBoxInformation)));
    icon->setPixmap(symbol.pixmap(32, 32));
    icon->setAccessibleName(tr_("Huella"));

    // The reason may name an element or a program: plain text.
    m_text = new QLabel(text, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(320);
    m_text->setAccessibleName(text);

    m_cancel = new QPushButton(tr_("Cancelar"), this);
    m_cancel->setAccessibleName(tr_("Cancelar"));
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Keeps the dialog at the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

VaultQuickUnlock::Prompt VaultFingerprintPrompt::windowModal(QWidget* window)
{
    return make(window, true);
}

VaultQuickUnlock::Prompt VaultFingerprintPrompt::onTop()
{
    return make(nullptr, false);
}

VaultQuickUnlock::Prompt VaultFingerprintPrompt::make(QWidget* window, bool needsWindow)
{
    return [guard = QPointer<QWidget>(window), needsWindow](const QString& text,
                                                            std::function<void()> cancel) -> std::function<void()> {
        // Touched only on the GUI thread, in the order the calls were made.
        struct State
        {
            QPointer<VaultFingerprintPrompt> dialog;
            bool closed = false;
        };
        auto state = std::make_shared<State>();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return [] {};
        QMetaObject::invokeMethod(
            app,
            [guard, needsWindow, text, cancel, state] {
                if (state->closed)
                    return;
                QWidget* parent = guard.data();
                // The window may have been destroyed since the hook was made, so the guard is read
                // only here, on the GUI thread. onTop() passes no window and goes on without a
                // parent.
                if (needsWindow && !parent) {
                    cancel();
                    return;
                }
                auto* dialog = new VaultFingerprintPrompt(text, parent);
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                if (parent) {
                    dialog->setWindowModality(Qt::WindowModal);
                } else {
                    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
                    dialog->setWindowModality(Qt::NonModal);
                }
                // `cancel` runs on the GUI thread, whichever thread called the hook, so it must be
                // fit to be called there.
                QObject::connect(dialog, &QDialog::rejected, dialog, [cancel, state] {
                    if (!state->closed)
                        cancel();
                });
                state->dialog = dialog;
                dialog->show();
                dialog->raise();
                dialog->activateWindow();
            },
            Qt::QueuedConnection);
        return [app, state] {
            QMetaObject::invokeMethod(
                app,
                [state] {
                    // Set before close(), because closing a visible QDialog goes through reject()
                    // and emits rejected; the handler above would otherwise call `cancel`.
                    state->closed = true;
                    // Null if no dialog was made, or if the user's cancelling has already
                    // destroyed it through WA_DeleteOnClose.
                    if (state->dialog)
                        state->dialog->close();
                },
                Qt::QueuedConnection);
        };
    };
}
