// SPDX-License-Identifier: GPL-3.0-or-later
// Work that starts from outside the session list: the file manager's
// new-session address, the new-session sheet of the menus, and the ChatGPT
// import command.
#include "store/Store.h"

#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Futures.h"
#include "base/Logging.h"
#include "store/NewSessionLink.h"
#include "base/L10n.h"
#include "catalogue/ChatGPTImport.h"
#include "settings/Settings.h"
#include "window/WindowModel.h"

namespace {

struct ImportOutcome
{
    bool ok = false;
    int count = 0;
    QString failure;
};

} // namespace

void Store::openNewSession(const QUrl& address)
{
    const std::optional<QString> folder = NewSessionLink::folder(address);
    if (!folder)
        return;
    if (sheetInTheWay() || !m_waitingFolders.isEmpty()) {
        if (m_waitingFolders.size() >= maxWaitingFolders) {
            qCWarning(lcStore) << "a handed-over folder was dropped:" << maxWaitingFolders
                               << "already wait for a sheet";
            return;
        }
        m_waitingFolders.append(*folder);
        if (!m_waitingTimer) {
            m_waitingTimer = new QTimer(this);
            m_waitingTimer->setInterval(500);
            connect(m_waitingTimer, &QTimer::timeout, this, &Store::openNextWaiting);
        }
        m_waitingTimer->start();
        return;
    }
    active()->setNewSessionFolder(*folder);
    presentNewSession();
}

bool Store::sheetInTheWay() const
{
    if (m_sheetScheduled || (m_platform.windowShowsSheet && m_platform.windowShowsSheet()))
        return true;
    for (const WindowModel* w : windows()) {
        if (w->showNewSession())
            return true;
    }
    return false;
}

void Store::openNextWaiting()
{
    if (m_waitingFolders.isEmpty()) {
        m_waitingTimer->stop();
        return;
    }
    if (sheetInTheWay())
        return;
    active()->setNewSessionFolder(m_waitingFolders.takeFirst());
    presentNewSession();
    if (m_waitingFolders.isEmpty())
        m_waitingTimer->stop();
}

void Store::presentNewSession()
{
    // A second sheet is never stacked on one already shown: not on the
    // new-session sheet, nor on a question or a panel of any window, nor
    // on one about to open.
    if (sheetInTheWay())
        return;
    active()->setShowNewSession(false);
    m_sheetScheduled = true;
    // The sheet opens in the window the user works in when the time comes,
    // which may have changed meanwhile; that window's content presents it
    // while the flag is up.
    QTimer::singleShot(350, this, [this] {
        m_sheetScheduled = false;
        active()->setShowNewSession(true);
    });
}

QString Store::importPanelMessage()
{
    return tr_("Elige el archivo .zip que te envió ChatGPT (o el archivo conversations.json).");
}

QString Store::importPanelButton()
{
    return tr_("Importar");
}

void Store::importChatGPT()
{
    // One import at a time; the command does nothing while one runs.
    if (m_importing)
        return;
    if (!m_platform.chooseExportFile) {
        postWarning(tr_("No se puede elegir un archivo aquí."));
        return;
    }
    // The answer comes later: an import started meanwhile wins.
    QPointer<Store> self(this);
    m_platform.chooseExportFile([self](const std::optional<QString>& file) {
        if (self && file && !file->isEmpty() && !self->m_importing)
            self->startImport(*file);
    });
}

void Store::startImport(const QString& file)
{
    m_importing = true;
    // A rescan already running clears the loading flag when it publishes;
    // the flag is taken again then, and the import's own rescan waits for
    // it (two rescans never run side by side).
    m_rescanDuringImport = loading();
    connect(this, &Store::rescanFinished, this, &Store::rescanPublished, Qt::UniqueConnection);
    setLoading(true);
    setProgress(tr_("Importando ChatGPT…"));

    QFuture<ImportOutcome> work = QtConcurrent::run([path = file] {
        const Result<int> result = ChatGPTImport::run(path);
        return result ? ImportOutcome{true, *result, {}} : ImportOutcome{false, 0, result.error()};
    });
    // Dropped with the store; the import itself finishes on its own.
    Futures::whenDone(work, this, [this](const ImportOutcome& outcome) {
        importFinished(outcome.ok, outcome.count, outcome.failure);
    });
}

void Store::importFinished(bool ok, int count, const QString& failure)
{
    m_importing = false;
    if (m_rescanDuringImport)
        m_refreshAfterImport = true; // after that rescan has published
    else
        setLoading(false);
    setProgress(QString());
    postNotice(ok ? tr_("Se importaron %1 conversaciones de ChatGPT.").arg(count) : failure);
    if (m_needsAccess) {
        // A failed write is the warning notice, from the settings themselves.
        (void)Settings::shared().setBool(SettingKey::onboarded, true);
        setNeedsAccess(false);
    }
    if (!m_refreshAfterImport)
        refresh();
}
