// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AppUpdater.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "base/AppInfo.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Logging.h"
#include "settings/BuildSettings.h"
#include "settings/Settings.h"
#include "settings/UpdateFeed.h"

namespace {

const QLatin1String kAutomaticChecks("automaticChecks");

bool feedAddressUsable(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https")
           || (url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1"));
}

QString networkFailure()
{
    return tr_("No se pudo buscar actualizaciones. Revisa tu conexión a internet e inténtalo de nuevo.");
}

} // namespace

AppUpdater::AppUpdater(Config config, QObject* parent) : QObject(parent), m_config(std::move(config))
{
    m_configured = feedAddressUsable(m_config.feedUrl) && m_config.publicKey.size() == 32;
    const QFileInfo choices(m_config.choicesPath);
    (void)FileIO::removeStaleTemporaries(choices.absolutePath(), {choices.fileName()});
    const auto stored = FileIO::readAll(m_config.choicesPath, 64 * 1024);
    if (stored.ok())
        m_automaticChecks = QJsonDocument::fromJson(stored.value()).object().value(kAutomaticChecks).toBool(false);
    if (m_configured) {
        m_network = new QNetworkAccessManager(this);
        if (QUrl(m_config.feedUrl).host() == QLatin1String("127.0.0.1"))
            m_network->setProxy(QNetworkProxy::NoProxy);
    }
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        m_automaticCheckDone = true;
        startCheck(false);
        applySchedule();
    });
    applySchedule();
    // The first value arrives through the event loop, as every later one.
    QMetaObject::invokeMethod(this, &AppUpdater::publishCanCheck, Qt::QueuedConnection);
}

AppUpdater::~AppUpdater() = default;

AppUpdater& AppUpdater::shared()
{
    static AppUpdater* instance = [] {
        Config c;
        c.feedUrl = BuildSettings::updateFeedUrl();
        c.publicKey = BuildSettings::updateFeedKey();
        c.choicesPath = QFileInfo(Settings::defaultFilePath()).absolutePath() + QLatin1String("/updates.json");
        c.runningVersion = AppInfo::version();
        return new AppUpdater(std::move(c));
    }();
    return *instance;
}

bool AppUpdater::automaticallyChecksForUpdates() const
{
    return m_automaticChecks;
}

void AppUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    if (on == m_automaticChecks)
        return;
    m_automaticChecks = on;
    QJsonObject o;
    o.insert(kAutomaticChecks, on);
    const Result<void> saved = FileIO::saveAtomically(m_config.choicesPath, QJsonDocument(o).toJson());
    if (!saved.ok())
        qCWarning(lcSettings) << "updates.json:" << saved.error();
    applySchedule();
    Q_EMIT choicesChanged();
}

void AppUpdater::checkForUpdates()
{
    if (m_canCheck)
        startCheck(true);
}

void AppUpdater::applySchedule()
{
    if (m_configured && m_automaticChecks) {
        // The first automatic check comes a little after start, the later
        // ones a day apart.
        if (!m_schedule.isActive())
            m_schedule.start(m_automaticCheckDone ? m_config.automaticIntervalMs : m_config.firstAutomaticCheckMs);
    } else {
        m_schedule.stop();
    }
}

void AppUpdater::publishCanCheck()
{
    const bool now = m_configured && !m_checking;
    if (now == m_canCheck)
        return;
    m_canCheck = now;
    Q_EMIT canCheckChanged(now);
}

void AppUpdater::startCheck(bool userInitiated)
{
    if (!m_configured || m_checking)
        return;
    m_checking = true;
    publishCanCheck();
    QNetworkRequest request{QUrl(m_config.feedUrl)};
    request.setTransferTimeout(requestTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > UpdateFeed::maxDocumentBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] { finishCheck(reply, userInitiated); });
}

void AppUpdater::finishCheck(QNetworkReply* reply, bool userInitiated)
{
    reply->deleteLater();
    UpdateCheckResult result;
    result.userInitiated = userInitiated;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        result.outcome = UpdateCheckResult::Outcome::failed;
        result.message = networkFailure();
    } else {
        const Result<UpdateRelease> release = UpdateFeed::read(reply->readAll(), m_config.publicKey);
        if (!release.ok()) {
            result.outcome = UpdateCheckResult::Outcome::failed;
            result.message = release.error();
        } else if (UpdateFeed::isNewer(release->version, m_config.runningVersion)) {
            result.outcome = UpdateCheckResult::Outcome::available;
            result.release = release.value();
            result.message =
                tr_("Hay una versión nueva: %1 (tienes la %2).").arg(release->version, m_config.runningVersion);
        } else {
            result.outcome = UpdateCheckResult::Outcome::upToDate;
            result.release = release.value();
            result.message = tr_("Ya tienes la última versión (%1).").arg(m_config.runningVersion);
        }
    }
    m_checking = false;
    m_lastResult = result;
    publishCanCheck();
    Q_EMIT checkFinished(result);
}
