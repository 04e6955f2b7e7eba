// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/Timestamp.h"

#include <cmath>

#include <QRegularExpression>

#include "base/L10n.h"

namespace {

// QDateTime covers far more than this; beyond it the year no longer fits the
// four-or-more-digit forms the rows use and the arithmetic loses whole seconds.
constexpr double kMaxAbsSeconds = 8.0e15;

bool isBlankSeparator(QChar c)
{
    // The whitespace set without line breaks.
    if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029))
        return false;
    return c.isSpace();
}

bool showable(double seconds)
{
    return std::isfinite(seconds) && std::fabs(seconds) <= kMaxAbsSeconds;
}

QDateTime utcDate(double seconds)
{
    const double ms = std::floor(seconds * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc());
}

QString unitText(qint64 n, const char* one, const char* many)
{
    return n == 1 ? tr_(one) : tr_(many).arg(n);
}

} // namespace

std::optional<double> Timestamp::parse(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlankSeparator(text.at(b)))
        ++b;
    while (e > b && isBlankSeparator(text.at(e - 1)))
        --e;
    const QString t = text.mid(b, e - b);
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?|inf|infinity|nan)\\z"),
        QRegularExpression::CaseInsensitiveOption);
    if (t.isEmpty() || !number.match(t).hasMatch())
        return std::nullopt;
    double value = 0;
    const QString lower = t.toLower();
    const bool negative = lower.startsWith(u'-');
    const QString body = lower.startsWith(u'-') || lower.startsWith(u'+') ? lower.mid(1) : lower;
    if (body.startsWith(QLatin1String("inf"))) {
        value = INFINITY;
    } else if (body == QLatin1String("nan")) {
        value = NAN;
    } else {
        // strtod-like conversion independent of the locale; overflow gives
        // infinity as the platform conversion does.
        bool ok = false;
        value = QLocale::c().toDouble(body, &ok);
        if (!ok)
            value = INFINITY; // the pattern matched, so only overflow is left
    }
    if (negative)
        value = -value;
    if (value > 9999999999.0)
        value /= 1000.0;
    return value;
}

QString Timestamp::notANumberText()
{
    return tr_("Escribe un número.");
}

QString Timestamp::iso8601(double seconds)
{
    if (!showable(seconds))
        return tr_("Fuera del intervalo de fechas");
    return utcDate(seconds).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString Timestamp::localText(double seconds, const QLocale& locale, const QTimeZone& zone)
{
    if (!showable(seconds))
        return tr_("Fuera del intervalo de fechas");
    const QDateTime d = utcDate(seconds).toTimeZone(zone);
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(u's')) {
        const qsizetype m = timeFormat.lastIndexOf(QLatin1String("mm"));
        if (m >= 0)
            timeFormat.insert(m + 2, QLatin1String(":ss"));
    }
    return locale.toString(d.date(), QLocale::LongFormat) + u' ' + locale.toString(d.time(), timeFormat);
}

QString Timestamp::relativeText(double seconds, double nowSeconds)
{
    if (!showable(seconds) || !std::isfinite(nowSeconds))
        return tr_("Fuera del intervalo de fechas");
    const double delta = seconds - nowSeconds;
    const bool future = delta > 0;
    const double a = std::fabs(delta);
    const qint64 whole = qint64(a);
    if (whole == 0)
        return tr_("ahora");

    QString amount;
    constexpr qint64 minute = 60, hour = 3600, day = 86400, week = 7 * day, month = 30 * day, year = 365 * day;
    if (whole < minute) {
        amount = unitText(whole, "1 segundo", "%1 segundos");
    } else if (whole < hour) {
        amount = unitText(whole / minute, "1 minuto", "%1 minutos");
    } else if (whole < day) {
        amount = unitText(whole / hour, "1 hora", "%1 horas");
    } else if (whole < week) {
        const qint64 days = whole / day;
        if (days == 1)
            return future ? tr_("mañana") : tr_("ayer");
        if (days == 2)
            return future ? tr_("pasado mañana") : tr_("anteayer");
        amount = unitText(days, "1 día", "%1 días");
    } else if (whole < month) {
        const qint64 weeks = whole / week;
        if (weeks == 1)
            return future ? tr_("la próxima semana") : tr_("la semana pasada");
        amount = unitText(weeks, "1 semana", "%1 semanas");
    } else if (whole < year) {
        const qint64 months = whole / month;
        if (months == 1)
            return future ? tr_("el próximo mes") : tr_("el mes pasado");
        amount = unitText(months, "1 mes", "%1 meses");
    } else {
        const qint64 years = whole / year;
        if (years == 1)
            return future ? tr_("el próximo año") : tr_("el año pasado");
        amount = unitText(years, "1 año", "%1 años");
    }
    return future ? tr_("dentro de %1").arg(amount) : tr_("hace %1").arg(amount);
}

TimestampRows Timestamp::rows(double seconds, double nowSeconds, const QLocale& locale, const QTimeZone& zone)
{
    if (std::isnan(seconds)) {
        const QString t = tr_("No es un número");
        return {t, t, t};
    }
    return {localText(seconds, locale, zone), iso8601(seconds), relativeText(seconds, nowSeconds)};
}

qint64 Timestamp::unixSeconds(const QDateTime& date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    return ms / 1000; // C++ division truncates toward zero
}

qint64 Timestamp::unixMilliseconds(const QDateTime& date)
{
    return date.toMSecsSinceEpoch();
}

QString Timestamp::nowText()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch() / 1000);
}
