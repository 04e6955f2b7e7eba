// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultView.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QVBoxLayout>

#include "settings/Settings.h"
#include "vault/VaultConsent.h"
#include "vault/VaultModel.h"
#include "vault/widgets/VaultConsentScreen.h"
#include "vault/widgets/VaultContent.h"
#include "vault/widgets/VaultLockScreen.h"
#include "vault/widgets/VaultSetup.h"

VaultView::VaultView(VaultModel& model, ClipboardAccess board, std::function<void()> decline, bool consented,
                     QWidget* parent)
    : QWidget(parent), m_model(model), m_board(std::move(board)), m_decline(std::move(decline)), m_consented(consented)
{
    setMinimumSize(700, 480);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watch();
        update();
    });
    connect(&m_model, &VaultModel::unlockedChanged, this, &VaultView::update);
    // A creation that ends writes the file before the vault opens.
    connect(&m_model, &VaultModel::workingChanged, this, &VaultView::update);
    watch();
    update();
}

void VaultView::watch()
{
    // The vault folder, or the nearest folder above it that exists until
    // the vault is first created.
    QString folder = m_model.storage().directory;
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            break;
        folder = up;
    }
    const QStringList watched = m_watcher->directories();
    if (watched.size() == 1 && watched.first() == folder)
        return;
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (!folder.isEmpty())
        m_watcher->addPath(folder);
}

VaultView::Screen VaultView::choose() const
{
    if (!m_consented)
        return Screen::consent;
    if (m_model.unlocked())
        return Screen::content;
    // A creation writes the file before it opens the vault: the setup
    // screen stays, busy, until the outcome.
    if (m_built && m_screen == Screen::setup && m_model.working())
        return Screen::setup;
    if (QFileInfo::exists(m_model.storage().vaultPath()))
        return Screen::lock;
    return Screen::setup;
}

void VaultView::update()
{
    const Screen next = choose();
    if (m_built && next == m_screen)
        return;
    m_built = true;
    m_screen = next;
    if (m_current) {
        m_layout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    switch (next) {
    case Screen::consent:
        m_current = new VaultConsentScreen([this] { accept(); }, m_decline, this);
        break;
    case Screen::content:
        m_current = new VaultContent(m_model, m_board, std::nullopt, this);
        break;
    case Screen::lock:
        m_current = new VaultLockScreen(m_model, this);
        break;
    case Screen::setup:
        m_current = new VaultSetup(m_model, this);
        break;
    }
    m_layout->addWidget(m_current);
    m_current->show();
    if (isVisible())
        m_current->setFocus(Qt::OtherFocusReason);
}

void VaultView::accept()
{
    // Not stored, the notices come again at the next start; a failed write
    // is the store's warning notice.
    (void)VaultConsent::accept(Settings::shared());
    m_consented = true;
    update();
}
