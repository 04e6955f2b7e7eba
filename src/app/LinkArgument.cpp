// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LinkArgument.h"

std::optional<QUrl> LinkArgument::forFolder(const QString& path)
{
    if (!path.startsWith(u'/'))
        return std::nullopt;
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QUrl link;
    link.setScheme(QStringLiteral("quorvantel"));
    link.setHost(QStringLiteral("new"));
    link.setQuery(QLatin1String("path=") + QString::fromLatin1(QUrl::toPercentEncoding(folder)), QUrl::StrictMode);
    if (!link.isValid())
        return std::nullopt;
    return link;
}

std::optional<QUrl> LinkArgument::toLink(const QString& argument)
{
    if (argument.startsWith(u'/'))
        return forFolder(argument);
    const QUrl url(argument, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.scheme() == QLatin1String("quorvantel"))
        return url;
    if (url.scheme() != QLatin1String("file"))
        return std::nullopt;
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return std::nullopt;
    // A "#" or "?" of a folder name is "%23" or "%3F" in a file address;
    // a raw one is not part of the path, so the address is not a folder.
    if (url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return forFolder(url.path(QUrl::FullyDecoded));
}
