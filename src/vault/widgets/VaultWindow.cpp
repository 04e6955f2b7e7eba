// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "settings/Settings.h"
#include "ui/widgets/CloseKeys.h"
#include "vault/VaultActivityMonitor.h"
#include "vault/VaultConsent.h"
#include "vault/VaultModel.h"
#include "vault/widgets/PrivateWindow.h"
#include "vault/widgets/VaultDesktopClipboard.h"
#include "vault/widgets/VaultFingerprintPrompt.h"
#include "vault/widgets/VaultView.h"

namespace {

QPointer<QWidget> g_window;

class Frame final : public QWidget
{
public:
    explicit Frame(VaultModel& model) : m_model(model) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Locks before the views go, so no screen outlives the open vault.
        m_model.lock();
        QWidget::closeEvent(event);
        if (event->isAccepted() && g_window == this) {
            g_window = nullptr; // a show() from now on builds a new window
            // Requests from elsewhere (an agent's) still get a prompt.
            VaultQuickUnlock::setDefaultPrompt(VaultFingerprintPrompt::onTop());
        }
    }

    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            m_model.refreshQuickUnlock();
        QWidget::changeEvent(event);
    }

private:
    VaultModel& m_model;
};

VaultPlatform desktopPlatform()
{
    VaultPlatform platform;
    platform.clearCopiedSecret = [] {
        VaultDesktopClipboard& clipboard = VaultDesktopClipboard::instance();
        SecretClipboard::clearAtLock(clipboard.board());
        clipboard.release(); // a clearing still waiting for the focus
    };
    return platform;
}

} // namespace

QString VaultWindow::identifier()
{
    return VaultActivityMonitor::windowIdentifier();
}

QWidget* VaultWindow::window()
{
    return g_window.data();
}

QWidget* VaultWindow::build(VaultModel& model)
{
    auto* frame = new Frame(model);
    frame->setObjectName(identifier());
    frame->setWindowTitle(tr_("Bóveda segura"));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setAccessibleName(tr_("Bóveda segura"));
    PrivateWindow::protect(frame);
    const bool consented = VaultConsent::version(Settings::shared()) > 0;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<Frame> guard(frame);
    auto* view = new VaultView(
        model, VaultDesktopClipboard::instance().board(),
        [guard] {
            if (guard)
                guard->close();
        },
        consented, frame);
    layout->addWidget(view);
    frame->setMinimumSize(view->minimumSize());
    frame->resize(780, 540);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        frame->move(area.center() - QPoint(390, 270));
    }
    CloseKeys::install(frame);
    return frame;
}

void VaultWindow::show()
{
    if (!g_window) {
        VaultModel& model = VaultModel::shared(desktopPlatform());
        g_window = build(model);
        // The fingerprint prompt of the vault's own requests sits on it.
        VaultQuickUnlock::setDefaultPrompt(VaultFingerprintPrompt::windowModal(g_window));
        model.refreshQuickUnlock();
    }
    g_window->show();
    if (g_window->isMinimized())
        g_window->showNormal();
    g_window->raise();
    g_window->activateWindow();
}
