// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Feedback.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include "base/AppInfo.h"
#include "base/L10n.h"
#include "settings/BuildSettings.h"
#include "settings/Settings.h"

namespace {

constexpr qsizetype kKeptSends = 3;
constexpr qint64 kDaySeconds = 86400;
constexpr qint64 kIntervalSeconds = 60;
// A reply body is only ever a small JSON object; anything longer is not
// read to the end.
constexpr qint64 kMaxReplyBytes = 64 * 1024;

QString connectionFailed()
{
    return tr_("No se pudo conectar. Revisa tu conexión a internet e inténtalo de nuevo.");
}

QString dailyLimit()
{
    return tr_("Ya enviaste el máximo de mensajes por hoy. Inténtalo mañana.");
}

QString tooSoon()
{
    return tr_("Espera un minuto antes de enviar otro mensaje.");
}

QVariantList lastDates(const QList<QDateTime>& dates)
{
    QVariantList out;
    for (qsizetype i = qMax<qsizetype>(0, dates.size() - kKeptSends); i < dates.size(); ++i)
        out.append(dates.at(i));
    return out;
}

// The stored value as dates; not an array of dates counts as empty (the
// same rule as Settings::feedbackSent, applied to a raw value).
QList<QDateTime> datesOf(const QVariant& v)
{
    if (v.typeId() != QMetaType::QVariantList)
        return {};
    QList<QDateTime> out;
    const QVariantList list = v.toList();
    for (const QVariant& e : list) {
        if (e.typeId() != QMetaType::QDateTime)
            return {};
        out.append(e.toDateTime());
    }
    return out;
}

// The stored identifier, or a new one stored under the store's lock, so two
// first sends at once agree on one identifier.
QString installId()
{
    QString id;
    // Not stored, the identifier is made again at the next start: a failed
    // write is the store's warning notice.
    (void)Settings::shared().update(SettingKey::feedbackInstall, [&id](const QVariant& stored) {
        if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty()) {
            id = stored.toString();
            return stored;
        }
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        return QVariant(id);
    });
    return id;
}

QString language()
{
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() || languages.first().isEmpty() ? QStringLiteral("?") : languages.first();
}

QByteArray requestBody(FeedbackKind kind, const QString& message, const QString& email)
{
    const QString version = AppInfo::version();
    QJsonObject o;
    o.insert(QLatin1String("kind"), FeedbackKinds::rawValue(kind));
    o.insert(QLatin1String("message"), message);
    o.insert(QLatin1String("email"), email);
    o.insert(QLatin1String("install"), installId());
    o.insert(QLatin1String("version"), version.isEmpty() ? QStringLiteral("?") : version);
    o.insert(QLatin1String("os"), Feedback::systemVersion());
    o.insert(QLatin1String("lang"), language());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The text for a reply that was not accepted.
QString refusal(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue error = doc.isObject() ? doc.object().value(QLatin1String("error")) : QJsonValue();
    if (error.isString()) {
        const QString e = error.toString();
        if (e == QLatin1String("duplicate"))
            return tr_("Ese mensaje ya lo recibimos. Gracias.");
        if (e == QLatin1String("too_soon"))
            return tooSoon();
        if (e == QLatin1String("limit"))
            return dailyLimit();
        if (e == QLatin1String("email"))
            return tr_("Revisa el correo: no parece válido.");
    }
    return tr_("No se pudo enviar ahora. Escríbenos a %1.").arg(BuildSettings::contactEmail());
}

// Network-layer errors (connection refused or dropped, time-out, TLS): the
// reply did not arrive whole even when its status line did. The other codes
// are the ones Qt derives from the HTTP status itself (4xx/5xx).
bool isTransportError(QNetworkReply::NetworkError e)
{
    const int code = int(e);
    return code >= 1 && code <= 199;
}

std::optional<QString> perform(const QUrl& endpoint, const QByteArray& body)
{
    // A manager of its own for each request: cookies, credentials and the
    // connection live only as long as this one send.
    QNetworkAccessManager manager;
    if (endpoint.host() == QLatin1String("127.0.0.1"))
        manager.setProxy(QNetworkProxy::NoProxy);
    else
        manager.setProxy(QNetworkProxy::DefaultProxy);
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(Feedback::requestTimeoutMs);
    QNetworkReply* reply = manager.post(request, body);
    bool tooLong = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [reply, &tooLong](qint64 received, qint64) {
        // The body of an accepted reply is never read, so only a refusal's
        // body is held to the limit.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200 && received > kMaxReplyBytes && !tooLong) {
            tooLong = true;
            reply->abort();
        }
    });
    if (!reply->isFinished())
        loop.exec();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray replyBody = tooLong ? QByteArray() : reply->readAll();
    delete reply;
    if (tooLong)
        return refusal({});
    if (!status.isValid() ? error != QNetworkReply::NoError : isTransportError(error))
        return connectionFailed();
    if (status.isValid() && status.toInt() == 200) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The send counts towards the limits of this run either way; a
        // failed write is the store's warning notice.
        (void)Settings::shared().update(SettingKey::feedbackSent, [&now](const QVariant& stored) {
            QList<QDateTime> dates = datesOf(stored);
            dates.append(now);
            return QVariant(lastDates(dates));
        });
        return std::nullopt;
    }
    return refusal(replyBody);
}

QThreadPool& sendPool()
{
    // Sends wait up to 20 s on the network; they get threads of their own
    // rather than holding threads of the shared pool that scans use.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

} // namespace

QUrl Feedback::url()
{
    if (qEnvironmentVariableIsSet("QUORVANTEL_FEEDBACK_URL")) {
        const QUrl candidate(qEnvironmentVariable("QUORVANTEL_FEEDBACK_URL"), QUrl::StrictMode);
        if (candidate.isValid() && candidate.host() == QLatin1String("127.0.0.1"))
            return candidate;
    }
    return BuildSettings::feedbackEndpoint();
}

QFuture<std::optional<QString>> Feedback::send(FeedbackKind kind, const QString& message, const QString& email)
{
    // The identifier is made when the request is built, also when the send
    // then fails.
    const QByteArray body = requestBody(kind, message, email);
    const QUrl endpoint = url();
    return QtConcurrent::run(&sendPool(), [endpoint, body] { return perform(endpoint, body); });
}

std::optional<QString> Feedback::waitReason(const QList<QDateTime>& history, const QDateTime& now)
{
    int recent = 0;
    std::optional<QDateTime> latest;
    for (const QDateTime& d : history) {
        // Milliseconds, so that "exactly 24 hours" is told apart from "a
        // little less"; a date after `now` counts as recent.
        if (d.msecsTo(now) < kDaySeconds * 1000) {
            ++recent;
            if (!latest || d > *latest)
                latest = d;
        }
    }
    if (recent >= 3)
        return dailyLimit();
    if (latest && latest->msecsTo(now) < kIntervalSeconds * 1000)
        return tooSoon();
    return std::nullopt;
}

bool Feedback::validEmail(const QString& text)
{
    if (text.isEmpty())
        return true;
    // anchoredPattern: the whole text must match; a plain "$" would also
    // accept a line feed at the very end.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$")));
    return pattern.match(text).hasMatch();
}

QList<QDateTime> Feedback::history()
{
    return Settings::shared().feedbackSent();
}

bool Feedback::setHistory(const QList<QDateTime>& dates)
{
    return Settings::shared().setStored(SettingKey::feedbackSent, lastDates(dates));
}

QString Feedback::systemVersion()
{
    // "6.1.0-18-amd64" -> 6, 1, 0: the leading digits of the first three
    // dot-separated parts.
    const QStringList parts = QSysInfo::kernelVersion().split(u'.');
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        const QString part = i < parts.size() ? parts.at(i) : QString();
        qsizetype n = 0;
        while (n < part.size() && part.at(n).isDigit() && part.at(n).unicode() < 128)
            ++n;
        bool ok = false;
        const qulonglong value = part.left(n).toULongLong(&ok);
        numbers.append(QString::number(ok ? value : 0));
        if (n < part.size())
            break; // "6.1-rc2": what follows the non-digit is no version part
    }
    while (numbers.size() < 3)
        numbers.append(QStringLiteral("0"));
    return numbers.join(u'.');
}
