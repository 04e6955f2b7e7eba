// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NewSessionLink.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrlQuery>

#include "base/Text.h"

namespace {

// A query item's name or value as the address carries it (percent escapes
// in place), decoded; nothing when the decoded bytes are not UTF-8.
std::optional<QString> decoded(const QString& encoded)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// The value of the first query item named exactly "path"; nothing when
// there is no such item or it has no value ("?path" without "=").
std::optional<QString> firstPath(const QUrl& address)
{
    const QUrlQuery query(address);
    if (query.isEmpty())
        return std::nullopt;
    for (const auto& [name, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (decoded(name) != QStringLiteral("path"))
            continue;
        if (value.isNull())
            return std::nullopt;
        return decoded(value);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> NewSessionLink::folder(const QUrl& address)
{
    if (address.scheme() != QLatin1String("quorvantel"))
        return std::nullopt;
    if (address.host() != QLatin1String("new"))
        return std::nullopt;
    if (!address.isValid() || !address.hasQuery())
        return std::nullopt;
    const std::optional<QString> value = firstPath(address);
    if (!value || !value->startsWith(u'/'))
        return std::nullopt;
    if (Text::longerThan(*value, 4095))
        return std::nullopt;
    if (value->contains(QChar(u'\0')))
        return std::nullopt;
    // Dot segments go first, as written; then the links on the way.
    const QString resolved = QFileInfo(QDir::cleanPath(*value)).canonicalFilePath();
    if (resolved.isEmpty() || resolved == QLatin1String("/"))
        return std::nullopt;
    if (!QFileInfo(resolved).isDir())
        return std::nullopt;
    return resolved;
}
