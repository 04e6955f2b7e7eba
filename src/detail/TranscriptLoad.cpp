// SPDX-License-Identifier: GPL-3.0-or-later
#include "detail/TranscriptLoad.h"

#include <QPointer>
#include <QtConcurrent>

#include "base/Futures.h"
#include "catalogue/Scanner.h"

// Counts the reads under way and lets a result through only while the generation and session id
// captured at its start still match. A start for another session resets first, so its read belongs
// to the new generation.
TranscriptLoad::TranscriptLoad(QObject* parent, Reader reader)
    : QObject(parent), m_reader(reader ? std::move(reader) : Reader(&Scanner::transcript))
{
}

void TranscriptLoad::reset(const QString& sessionId)
{
    m_sessionId = sessionId;
    ++m_generation;
    // Dropped reads return before the decrement, so the count starts over here: two of them ending
    // late leave it at 0, not -2.
    m_running = 0;
}

void TranscriptLoad::start(const SessionInfo& info, const QString& path)
{
    if (info.id != m_sessionId)
        reset(info.id);
    const quint64 generation = m_generation;
    const QString id = info.id;
    ++m_running;
    // The session and the path go by copy; nothing is shared while it runs.
    Futures::whenDone(QtConcurrent::run([reader = m_reader, info, path] { return reader(info, path); }), this,
                      [this, generation, id](const QList<Entry>& entries) {
                          if (generation != m_generation || id != m_sessionId)
                              return;
                          // Lowered before the signal, so a slot on loaded no longer finds this
                          // read counted in running().
                          --m_running;
                          Q_EMIT loaded(id, entries);
                      });
}
