// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "app/Filter.h"
#include "app/Org.h"
#include "app/ScanCache.h"
#include "app/SessionList.h"
#include "catalogue/SessionInfo.h"
#include "catalogue/ToolCheck.h"
#include "launch/LaunchRecord.h"

class PendingSession;
class SmartRunner;
class TerminalSession;

// The application's single observable model. Every window, menu and sheet
// reads the shared state through its fields and changes it through its
// operations, on the GUI thread. Each field announces its changes with a
// signal of its own; `changed()` follows every change of any of them (and
// is also sent by operations that change what the store holds without
// replacing a field), so a view may bind to either.
//
// Long work (the rescan) runs on the global thread pool and hands its result
// back with a queued call; the store never blocks the GUI thread on it.
class Store final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Store)

public:
    // Start-up in its fixed order: smart sessions, folders, organisation
    // data, the scan cache, the first rescan (in the background), the
    // periodic backup, the quit handler, the timers, the pending launches.
    explicit Store(QObject* parent = nullptr);
    // Waits for a running rescan to finish (it never waits for the GUI
    // thread, so this cannot hang).
    ~Store() override;

    // ---- fields ----
    const QList<SessionInfo>& sessions() const { return m_sessions; }
    const OrgMap& org() const { return m_org; }
    bool loading() const { return m_loading; }
    std::optional<QDateTime> lastBackup() const { return m_lastBackup; }
    const QString& progress() const { return m_progress; }
    const QHash<QString, TerminalSession*>& terminals() const { return m_terminals; }
    const QHash<QString, QString>& chosenModel() const { return m_chosenModel; }
    void setChosenModel(const QString& sessionId, const QString& model);
    bool needsAccess() const { return m_needsAccess; }
    void setNeedsAccess(bool value);
    const std::optional<QString>& notice() const { return m_notice; }
    bool noticeIsWarning() const { return m_noticeIsWarning; }
    // A confirmation leaves the warning flag as it is; a warning sets it.
    void postNotice(const QString& text);
    void postWarning(const QString& text);
    void dismissNotice();
    const QHash<QString, int>& tabs() const { return m_tabs; }
    void setTab(const QString& sessionId, int tab);
    const ToolCheck::Status& tools() const { return m_tools; }
    void setTools(const ToolCheck::Status& tools);
    const QList<PendingSession*>& pending() const { return m_pending; }
    const std::optional<QString>& selectRequest() const { return m_selectRequest; }
    void setSelectRequest(const std::optional<QString>& selection);
    const QList<SmartRunner*>& smart() const { return m_smart; }
    void addSmart(SmartRunner* runner); // at the front; the store takes it
    const ScanCacheMap& cache() const { return m_cache; }
    QTimer* timer() const { return m_timer; }
    QTimer* fastTimer() const { return m_fastTimer; }

    // Every Claude Code session id and Codex thread id of a smart session.
    QSet<QString> smartOwned() const;

    // ---- rescan ----
    // Starts one rescan in the background and returns at once; dropped
    // while one (or an import) runs or while access is needed.
    void refresh();
    // What the timers do: the slow one always refreshes, the fast one only
    // while launches are pending.
    void timerFired();
    void fastTimerFired();
    // Replaces the scan cache and the list (session deletion; imports).
    void setCache(const ScanCacheMap& cache);
    // For the ChatGPT import, which holds the same flag as the rescan.
    void setLoading(bool loading);
    void setProgress(const QString& text);

    // ---- organisation ----
    Org orgFor(const QString& sessionId) const;
    void setOrg(const QString& sessionId, const Org& org); // then save()
    void save();
    void rename(const SessionInfo& session, const QString& typed);
    static QString customName(const QString& typed, const QString& original);
    QStringList allTags() const;
    QStringList allProjects() const;
    QList<SessionInfo> filtered(const Filter& filter, const QString& search);
    Status effectiveStatus(const SessionInfo& session) const;
    // A resumed or opened session is en curso, unless the user chose a
    // status other than pendiente.
    void markActive(const SessionInfo& session);

    // ---- pending launches ----
    void loadPending();
    void track(const LaunchRecord& record, TerminalSession* terminal);
    // Inserts a launch without a terminal at the front (session creation).
    void addPending(PendingSession* pending);
    void removePending(const QString& id); // by id; writes lanzadas.json
    void savePending() const;
    void matchPending();
    void recoverOrphanFolders();
    bool hasSavedCodexSession(const QString& folder) const;

Q_SIGNALS:
    void changed();
    void sessionsChanged();
    void orgChanged();
    void loadingChanged();
    void lastBackupChanged();
    void progressChanged();
    void terminalsChanged();
    void chosenModelChanged();
    void needsAccessChanged();
    void noticeChanged();
    void tabsChanged();
    void toolsChanged();
    void pendingChanged();
    void selectRequestChanged();
    void smartChanged();
    // A rescan's result has been published (after matching and recovery).
    void rescanFinished();

private:
    void publish(const ScanCacheMap& cache, const ToolCheck::Status& tools);
    void announce(void (Store::*signal)());

    QList<SessionInfo> m_sessions;
    OrgMap m_org;
    bool m_loading = false;
    std::optional<QDateTime> m_lastBackup;
    QString m_progress;
    QHash<QString, TerminalSession*> m_terminals;
    QHash<QString, QString> m_chosenModel;
    bool m_needsAccess = false;
    std::optional<QString> m_notice;
    bool m_noticeIsWarning = false;
    QHash<QString, int> m_tabs;
    ToolCheck::Status m_tools;
    QList<PendingSession*> m_pending;
    std::optional<QString> m_selectRequest;
    QList<SmartRunner*> m_smart;
    QTimer* m_fastTimer = nullptr;
    ScanCacheMap m_cache;
    QTimer* m_timer = nullptr;

    SessionList m_list;
    bool m_orgFileDamaged = false;
    QByteArray m_cacheFileStamp;
    QFuture<void> m_rescan;
};
