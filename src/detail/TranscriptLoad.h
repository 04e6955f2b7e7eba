// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QString>

#include "catalogue/SessionInfo.h"

// Reads a session's transcript on the global thread pool and hands the
// entries back on the owner's thread. Every read carries the session id and
// a generation; a result whose session is no longer the one shown, or that
// belongs to a generation given up by `reset`, is dropped, so a read that
// ends after the selection moved never shows in another detail.
class TranscriptLoad final : public QObject
{
    Q_OBJECT

public:
    using Reader = std::function<QList<Entry>(const SessionInfo& info, const QString& path)>;

    // `reader` defaults to Scanner::transcript.
    explicit TranscriptLoad(QObject* parent = nullptr, Reader reader = {});

    // Starts a read of `path` for `info`; `loaded` follows when it ends and
    // still counts. Reads already running go on and are still taken (each
    // result is stored when it arrives) unless `reset` dropped them.
    void start(const SessionInfo& info, const QString& path);
    // Gives up every running read and aims the loader at `sessionId`.
    void reset(const QString& sessionId);

    bool running() const { return m_running > 0; }
    const QString& sessionId() const { return m_sessionId; }

Q_SIGNALS:
    void loaded(const QString& sessionId, const QList<Entry>& entries);

private:
    Reader m_reader;
    QString m_sessionId;
    quint64 m_generation = 0;
    int m_running = 0;
};
