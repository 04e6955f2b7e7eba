// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include "usage/UsageSnapshot.h"

class UsageReader;

// The one holder of the usage state that every usage view observes. It
// brings its snapshot up to date from the tools' logs (through its reader,
// on a worker thread) and from the Claude capture file, at most once every
// 20 seconds unless forced, and turns readings of 85 % or more into
// one-time warnings. Lives on the main thread.
class UsageStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsageStore)

public:
    // The application uses shared() only; tests make their own.
    explicit UsageStore(QObject* parent = nullptr);
    ~UsageStore() override;

    // The one instance, made on first use and kept until the program ends.
    static UsageStore& shared();

    const UsageSnapshot& snapshot() const { return m_snapshot; }
    bool loading() const { return m_loading; }

    // Starts bringing the snapshot up to date and returns at once: nothing
    // happens while a refresh runs (forced or not; it is not queued), nor,
    // unless `force`, when the snapshot is less than 20 seconds old. The
    // result is published with snapshotChanged().
    void refresh(bool force = false);

    struct Warning
    {
        QString key; // warningKey() of its reading
        QString text;
    };
    // The first warning not given yet, or none; nothing is remembered, so a
    // caller that cannot show it now gets it again next time. Claude
    // readings come before Codex ones; a later reading of a window with a
    // new reset date warns again.
    std::optional<Warning> nextWarning() const;
    // The warning of this key has been shown: it is not given again.
    void markWarned(const QString& key);
    // nextWarning() and markWarned() in one: for a caller that shows the
    // text at once.
    std::optional<QString> newWarning();

    // The store's clock; the system clock by default.
    void setClock(std::function<QDateTime()> clock);

    // The key under which a reading is warned about once.
    static QString warningKey(Family family, const UsageLimit& limit);

signals:
    void snapshotChanged();
    void loadingChanged(bool loading);

private:
    void finish(UsageSnapshot snapshot);

    UsageSnapshot m_snapshot;
    std::shared_ptr<UsageReader> m_reader;
    bool m_loading = false;
    QSet<QString> m_warned;
    std::function<QDateTime()> m_clock;
    QThreadPool m_worker; // one thread: the reader's walks never queue behind other work
};

// The localised name of a rate-limit window from its length in minutes:
// "Límite mensual", "Límite semanal", "Límite diario" or "Límite de N horas".
QString windowName(int minutes);
