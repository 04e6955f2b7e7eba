// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include "Sandbox.h"
#include "store/ScanCache.h"
#include "store/SessionCatalogue.h"
#include "store/SessionChanges.h"
#include "store/Store.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"

// Helpers of the store tests: real tool logs in the sandbox home and a wait
// for the store's background rescan.

inline QString claudeLog(const QString& project, const QString& id, const QString& cwd, const QString& prompt,
                         const QString& time = QStringLiteral("2026-01-02T10:00:00.000Z"))
{
    const QString path =
        Paths::home() + QLatin1String("/.claude/projects/") + project + QLatin1Char('/') + id + QLatin1String(".jsonl");
    const QString line =
        QStringLiteral(
            R"({"type":"user","sessionId":"%1","cwd":"%2","timestamp":"%3","message":{"role":"user","content":"%4"}})")
            .arg(id, cwd, time, prompt);
    const QString answer =
        QStringLiteral(
            R"({"type":"assistant","sessionId":"%1","timestamp":"%2","message":{"role":"assistant","content":[{"type":"text","text":"Hecho."}]}})")
            .arg(id, time);
    writeFile(path, (line + QLatin1Char('\n') + answer + QLatin1Char('\n')).toUtf8());
    return path;
}

inline QString codexLog(const QString& id, const QString& cwd, const QString& prompt)
{
    const QString path = Paths::home() + QLatin1String("/.codex/sessions/2026/01/02/rollout-2026-01-02T10-00-00-") + id
                         + QLatin1String(".jsonl");
    const QString meta =
        QStringLiteral(
            R"({"timestamp":"2026-01-02T10:00:00.000Z","type":"session_meta","payload":{"id":"%1","cwd":"%2"}})")
            .arg(id, cwd);
    const QString user =
        QStringLiteral(
            R"({"timestamp":"2026-01-02T10:00:01.000Z","type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"%1"}]}})")
            .arg(prompt);
    writeFile(path, (meta + QLatin1Char('\n') + user + QLatin1Char('\n')).toUtf8());
    return path;
}

// Waits until the running rescan has published its result.
inline bool waitForRescan(Store& store, int timeoutMs = 120000)
{
    if (!store.loading())
        return true;
    QSignalSpy spy(&store, &Store::rescanFinished);
    return spy.wait(timeoutMs);
}

// Quitting is final for the process (a backup pass no longer waits for the
// archive lock); a case that plays it holds one of these, which undoes that
// when the case ends, so the next case runs as in a process of its own.
struct QuitUndone
{
    QuitUndone() = default;
    QuitUndone(const QuitUndone&) = delete;
    QuitUndone& operator=(const QuitUndone&) = delete;
    ~QuitUndone() { Backup::resetForTesting(); }
};

// Lists `sessions` in this order, as a rescan publishes a list; each has a
// path of its own, so an id may be listed twice.
inline void listInOrder(Store& store, const QList<SessionInfo>& sessions)
{
    ScanCacheMap cache;
    for (qsizetype i = 0; i < sessions.size(); ++i)
        cache.insert(QLatin1Char('/') + QString::number(i), sessions[i]);
    store.catalogue().setCache(cache, sessions, SessionChanges::between(store.sessions(), sessions));
}

inline const SessionInfo* findSession(const Store& store, const QString& id)
{
    for (const SessionInfo& s : store.sessions())
        if (s.id == id)
            return &s;
    return nullptr;
}
