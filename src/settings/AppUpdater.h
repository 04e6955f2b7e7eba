// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "settings/UpdateCheckResult.h"

class QNetworkAccessManager;
class QNetworkReply;

// The program's update service. Updating is configured only when the build
// names a signed update feed (BuildSettings::updateFeedUrl and its public
// key); without one the service reports itself not configured, can never
// check and reads no feed. With one, a check fetches the feed, verifies its
// signature and compares the announced version with the running one. It
// never downloads, installs or runs anything: an available release is
// reported with its page, which the user opens if they wish.
//
// Two choices are kept in a small file of the service's own beside the
// settings ("updates.json"), not among the settings keys: automatic checks
// (once a day while the program runs; off until the user turns them on) and
// automatic download and installation, which this service does not offer:
// it always reads false and writing it changes nothing.
//
// Lives on the thread that made it (the GUI thread for shared()); every
// signal is emitted there.
class AppUpdater final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppUpdater)

public:
    struct Config
    {
        QString feedUrl;      // empty: not configured
        QByteArray publicKey; // raw 32-byte Ed25519 key
        QString choicesPath;  // where the two choices are kept
        QString runningVersion;
        int automaticIntervalMs = 24 * 3600 * 1000;
        int firstAutomaticCheckMs = 5 * 60 * 1000;
    };

    explicit AppUpdater(Config config, QObject* parent = nullptr);
    ~AppUpdater() override;

    // The one instance of the process, made on first use from the build's
    // feed, on the thread of the first caller.
    static AppUpdater& shared();

    // True when the feed address is a non-empty text (https, or http on
    // 127.0.0.1) and the build carries a valid public key for it.
    bool configured() const { return m_configured; }
    // Whether a check can start now: configured and no check running. False
    // until the first value is delivered, once the event loop runs.
    bool canCheck() const { return m_canCheck; }

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyDownloadsUpdates() const { return false; }
    void setAutomaticallyDownloadsUpdates(bool) {}

    // A check started by the user; ignored while canCheck() is false.
    void checkForUpdates();

    // The outcome of the last finished check, if any.
    std::optional<UpdateCheckResult> lastResult() const { return m_lastResult; }

    // Time-out of the feed request, in milliseconds.
    static constexpr int requestTimeoutMs = 20000;

Q_SIGNALS:
    void canCheckChanged(bool canCheck);
    // One of the two choices changed; views read them again.
    void choicesChanged();
    void checkFinished(const UpdateCheckResult& result);

private:
    void startCheck(bool userInitiated);
    void finishCheck(QNetworkReply* reply, bool userInitiated);
    void publishCanCheck();
    void applySchedule();

    Config m_config;
    bool m_configured = false;
    bool m_canCheck = false;
    bool m_checking = false;
    bool m_automaticChecks = false;
    bool m_automaticCheckDone = false;
    std::optional<UpdateCheckResult> m_lastResult;
    QNetworkAccessManager* m_network = nullptr;
    QTimer m_schedule;
};
