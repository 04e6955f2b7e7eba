// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Access.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& rootsMutex()
{
    static QMutex m;
    return m;
}

QHash<Folder, QString>& rootsMap()
{
    static QHash<Folder, QString> m;
    return m;
}

} // namespace

QString folderRawValue(Folder folder)
{
    return folder == Folder::claude ? QStringLiteral("claude") : QStringLiteral("codex");
}

std::optional<Folder> folderFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("claude"))
        return Folder::claude;
    if (raw == QLatin1String("codex"))
        return Folder::codex;
    return std::nullopt;
}

std::optional<QString> Access::root(Folder folder)
{
    QMutexLocker lock(&rootsMutex());
    const auto it = rootsMap().constFind(folder);
    if (it == rootsMap().cend())
        return std::nullopt;
    return *it;
}

void Access::setRoot(Folder folder, const QString& path)
{
    QMutexLocker lock(&rootsMutex());
    rootsMap().insert(folder, path);
}

QHash<Folder, QString> Access::roots()
{
    QMutexLocker lock(&rootsMutex());
    return rootsMap();
}

void Access::clearRoots()
{
    QMutexLocker lock(&rootsMutex());
    rootsMap().clear();
}
