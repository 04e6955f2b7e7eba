// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/RelativeTime.h"

#include <cstdlib>

#include "base/L10n.h"

namespace {

// "hace N <unit>" / "dentro de N <unit>", with the singular for one.
QString amount(qint64 n, bool past, const char* one, const char* many)
{
    const QString unit = n == 1 ? tr_(one) : tr_(many).arg(n);
    return past ? tr_("hace %1").arg(unit) : tr_("dentro de %1").arg(unit);
}

} // namespace

QString RelativeTime::of(const QDateTime& date, const QDateTime& now)
{
    const qint64 secs = date.secsTo(now); // positive: in the past
    const bool past = secs >= 0;
    const qint64 a = std::llabs(secs);
    if (a < 1)
        return tr_("ahora");
    if (a < 60)
        return amount(a, past, "1 segundo", "%1 segundos");
    if (a < 3600)
        return amount(a / 60, past, "1 minuto", "%1 minutos");
    if (a < 86400)
        return amount(a / 3600, past, "1 hora", "%1 horas");
    const qint64 days = a / 86400;
    if (days == 1)
        return past ? tr_("ayer") : tr_("mañana");
    if (days < 7)
        return amount(days, past, "1 día", "%1 días");
    if (days < 30) {
        const qint64 weeks = days / 7;
        if (weeks == 1)
            return past ? tr_("la semana pasada") : tr_("la próxima semana");
        return amount(weeks, past, "1 semana", "%1 semanas");
    }
    if (days < 365) {
        const qint64 months = days / 30;
        if (months == 1)
            return past ? tr_("el mes pasado") : tr_("el próximo mes");
        return amount(months, past, "1 mes", "%1 meses");
    }
    const qint64 years = days / 365;
    if (years == 1)
        return past ? tr_("el año pasado") : tr_("el próximo año");
    return amount(years, past, "1 año", "%1 años");
}
