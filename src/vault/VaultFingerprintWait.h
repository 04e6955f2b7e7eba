// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QString>

#include "vault/VaultFingerprintReader.h"

// The receiver of one verification's reports from the fingerprint service:
// its result signal and the service leaving the bus. The first final report
// ends the wait.
class VaultFingerprintWait final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VaultFingerprintWait)

public:
    using Outcome = VaultFingerprintReader::Outcome;

    explicit VaultFingerprintWait(QEventLoop* loop) : m_loop(loop) {}

    bool done() const { return m_done; }
    Outcome outcome() const { return m_outcome; }
    // The service left the bus during the wait; nothing more is sent to it.
    bool vanished() const { return m_vanished; }

    void finish(Outcome outcome)
    {
        if (m_done)
            return;
        m_done = true;
        m_outcome = outcome;
        m_loop->quit();
    }

public Q_SLOTS:
    // fprintd's VerifyStatus: the retry results ("verify-retry-scan" and its
    // kin) keep the wait going while `finished` is false.
    void status(const QString& result, bool finished)
    {
        if (result == QLatin1String("verify-match"))
            finish(Outcome::match);
        else if (result == QLatin1String("verify-no-match"))
            finish(Outcome::noMatch);
        else if (result == QLatin1String("verify-disconnected"))
            finish(Outcome::gone);
        else if (finished || result == QLatin1String("verify-unknown-error"))
            finish(Outcome::failed);
    }
    void vanish()
    {
        m_vanished = true;
        finish(Outcome::gone);
    }

private:
    QEventLoop* m_loop;
    bool m_done = false;
    bool m_vanished = false;
    Outcome m_outcome = Outcome::failed;
};
