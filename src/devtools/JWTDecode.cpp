// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/JWTDecode.h"

#include <cmath>

#include <QDateTime>

#include "base/L10n.h"
#include "devtools/Base64Text.h"
#include "devtools/JSONFormat.h"
#include "devtools/JsonText.h"
#include "devtools/StrictUtf8.h"

QStringList JWTDecode::parts(const QString& token)
{
    QString t = token.trimmed();
    if (t.left(7).toLower() == QLatin1String("bearer "))
        t = t.mid(7);
    return t.split(u'.', Qt::SkipEmptyParts);
}

QString JWTDecode::decode(const QString& segment)
{
    const QString failure = tr_("(no se pudo decodificar)");
    QString s = segment;
    s.replace(u'-', u'+');
    s.replace(u'_', u'/');
    while (s.size() % 4 != 0)
        s += u'=';
    const std::optional<QByteArray> bytes = Base64Text::decodeStrict(s);
    if (!bytes)
        return failure;
    const std::optional<QString> text = StrictUtf8::decode(*bytes);
    if (!text)
        return failure;
    // The members stay in the token's order: a payload's claims read as the
    // issuer wrote them ("sub", "name", "iat", ...), not alphabetically.
    Result<QString> compact = JsonText::rewrite(*text, false, JsonText::TopLevel::ContainerOnly);
    if (!compact)
        return failure;
    return JSONFormat::pretty(compact.value(), QStringLiteral("  "));
}

std::optional<QString> JWTDecode::expiry(const QStringList& parts, double nowSeconds, const QLocale& locale,
                                         const QTimeZone& zone)
{
    if (parts.size() < 2)
        return std::nullopt;
    const std::optional<double> exp = JsonText::memberNumber(decode(parts.at(1)), QStringLiteral("exp"));
    if (!exp)
        return std::nullopt;
    QString date;
    // Beyond what a date can show (about 250 million years either way) the
    // claim is still reported, with the number itself.
    if (std::isfinite(*exp) && std::fabs(*exp) < 8.0e15) {
        const QDateTime when =
            QDateTime::fromMSecsSinceEpoch(qint64(std::floor(*exp * 1000.0)), QTimeZone::utc()).toTimeZone(zone);
        date = locale.toString(when, QLocale::ShortFormat);
    } else {
        date = QString::number(*exp);
    }
    return *exp < nowSeconds ? tr_("Venció: %1").arg(date) : tr_("Vence: %1").arg(date);
}

QString JWTDecode::tooFewPartsText()
{
    return tr_("Un JWT tiene tres partes separadas por puntos.");
}

QString JWTDecode::signatureNote()
{
    return tr_("La firma no se verifica: solo se muestra el contenido.");
}
