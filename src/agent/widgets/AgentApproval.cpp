// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/widgets/AgentApproval.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "agent/AgentInstall.h"
#include "agent/widgets/AgentApprovalView.h"
#include "agent/widgets/VaultAgentSettings.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "settings/Settings.h"
#include "ui/widgets/CloseKeys.h"
#include "vault/VaultQuickUnlock.h"
#include "vault/widgets/VaultContent.h"
#include "vault/widgets/VaultFingerprintPrompt.h"

using namespace Qt::StringLiterals;

namespace {

// The window's own close button: the will-close handler.
class ApprovalWindow final : public QWidget
{
public:
    std::function<void()> closing;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (closing)
            closing();
    }
};

struct State
{
    std::function<void(bool)> pending;
    QPointer<ApprovalWindow> window;
    bool withdrawn = false;
    int expiryMs = 90000;
};

State& state()
{
    static State s;
    return s;
}

// Hides and forgets the window; withdrawn stays as it is.
void teardown()
{
    State& s = state();
    if (s.window) {
        ApprovalWindow* w = s.window;
        s.window = nullptr;
        w->closing = nullptr;
        w->hide();
        w->deleteLater();
    }
}

void willClose()
{
    State& s = state();
    if (!s.pending) {
        if (s.window) {
            s.withdrawn = true;
            teardown();
        }
        return;
    }
    auto done = std::exchange(s.pending, nullptr);
    teardown();
    done(false);
}

} // namespace

namespace AgentApproval {

void ask(const AgentRequest& request, const std::optional<QString>& executable, std::function<void(bool)> done)
{
    State& s = state();
    s.withdrawn = false;
    s.pending = std::move(done);

    auto* w = new ApprovalWindow;
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint
                      | Qt::CustomizeWindowHint);
    w->setWindowTitle(tr_("Petición de un agente"));
    w->setAccessibleName(tr_("Petición de un agente"));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AgentApprovalView(request, executable, &AgentApproval::answer, w));
    w->setFixedSize(560, 460);
    w->closing = willClose;
    CloseKeys::install(w);
    s.window = w;

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    w->show();
    w->raise();
    w->activateWindow();

    // The expiry answers only this question, never a later window's.
    QPointer<ApprovalWindow> mine = w;
    QTimer::singleShot(s.expiryMs, qApp, [mine] {
        State& st = state();
        if (st.pending && mine && st.window == mine)
            answer(false);
    });
}

void answer(bool allowed)
{
    State& s = state();
    if (!s.pending) {
        // "Rechazar" after the request was allowed.
        if (!allowed && s.window) {
            s.withdrawn = true;
            teardown();
        }
        return;
    }
    auto done = std::exchange(s.pending, nullptr);
    if (!allowed)
        teardown();
    done(allowed);
}

void end()
{
    teardown();
    state().withdrawn = false;
}

bool withdrawn()
{
    return state().withdrawn;
}

QWidget* window()
{
    return state().window.data();
}

int expiryMs()
{
    return state().expiryMs;
}

void setExpiryMs(int ms)
{
    state().expiryMs = ms;
}

AgentApprover approver()
{
    AgentApprover a;
    a.ask = [](const AgentRequest& request, const std::optional<QString>& executable, std::function<void(bool)> done) {
        ask(request, executable, std::move(done));
    };
    a.withdrawn = &withdrawn;
    a.end = &end;
    return a;
}

} // namespace AgentApproval

namespace AgentAccess {

void install(VaultAgentServer& server)
{
    server.setApprover(AgentApproval::approver());
    // The fingerprint prompt of an agent's request floats on its own, since
    // the vault window need not be open.
    VaultQuickUnlock::Options options;
    options.prompt = VaultFingerprintPrompt::onTop();
    server.setUnlock(
        VaultAgentServer::vaultUnlock(VaultStorage(Paths::support() + QLatin1String("/vault"), 2000000, 600000),
                                      [options](const VaultStorage& storage, const QString& reason) {
                                          return VaultQuickUnlock(options).unlock(storage, reason);
                                      }));
    server.setShimWriter([] { AgentInstall::writeShims(); });
    // The security sheet of every vault window gets the access section.
    VaultContent::setAgentSectionMaker(
        [&server](VaultModel& model) -> QWidget* { return new VaultAgentSettings(model, server, Settings::shared()); });
}

} // namespace AgentAccess
