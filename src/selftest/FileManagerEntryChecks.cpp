// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileManagerEntryChecks.h"

#include <optional>

#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include "selftest/SelfTestRun.h"
#include "store/NewSessionLink.h"

namespace {

// scheme://host?path=<path>, the path as the one query item's value.
QUrl link(const QString& path, const QString& scheme, const QString& host)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("path"), QString::fromUtf8(QUrl::toPercentEncoding(path)));
    url.setQuery(query);
    return url;
}

std::optional<QString> folderOf(const QUrl& url)
{
    if (!url.isValid())
        return std::nullopt;
    return NewSessionLink::folder(url);
}

} // namespace

void FileManagerEntryChecks::links(const SelfTestRun& run)
{
    const QString f = SelfTestRun::tempPath(QStringLiteral("quorvantel-gestor-"));
    SelfTestRun::makeFolder(f);
    SelfTestRun::write(QStringLiteral("x"), f + QStringLiteral("/a.txt"));
    const QString quorvantel = QStringLiteral("quorvantel");
    const QString newHost = QStringLiteral("new");

    {
        const std::optional<QString> r = folderOf(link(f, quorvantel, newHost));
        run.check(QStringLiteral("gestor de archivos: una carpeta existente se acepta"),
                  r && QFileInfo(*r).fileName() == QFileInfo(f).fileName());
    }
    {
        const QString g = f + QStringLiteral("/Mi carpeta ñ");
        SelfTestRun::makeFolder(g);
        const std::optional<QString> r = folderOf(link(g, quorvantel, newHost));
        run.check(QStringLiteral("gestor de archivos: rutas con espacios y acentos se aceptan"),
                  r && QFileInfo(*r).fileName() == QStringLiteral("Mi carpeta ñ"));
    }
    {
        const QStringList refused{f + QStringLiteral("/a.txt"),
                                  QStringLiteral("/no/existe/")
                                      + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                  QStringLiteral("/"), QStringLiteral("relativa")};
        bool ok = true;
        for (const QString& path : refused) {
            if (folderOf(link(path, quorvantel, newHost))) {
                ok = false;
                break;
            }
        }
        run.check(QStringLiteral(
                      "gestor de archivos: un archivo, una ruta inexistente, la raíz y una ruta relativa se rechazan"),
                  ok);
    }
    run.check(QStringLiteral("gestor de archivos: otro esquema o acción se rechaza"),
              !folderOf(link(f, QStringLiteral("https"), newHost))
                  && !folderOf(link(f, quorvantel, QStringLiteral("borrar"))));
    SelfTestRun::removeFolder(f);
}
