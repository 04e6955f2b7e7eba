// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Access.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include "settings/Settings.h"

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

QString Access::folderName(Folder folder)
{
    return folder == Folder::claude ? QStringLiteral(".claude") : QStringLiteral(".codex");
}

QString Access::proofItem(Folder folder)
{
    return folder == Folder::claude ? QStringLiteral("projects") : QStringLiteral("sessions");
}

bool Access::holdsSessions(Folder folder, const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(path + u'/' + proofItem(folder));
}

bool Access::grant(Folder folder, const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString chosen = QDir::cleanPath(QDir(path).absolutePath());
    if (!QFileInfo(chosen).isDir() || !holdsSessions(folder, chosen))
        return false;
    // The folder counts for this run either way; a failed write is the
    // store's warning notice.
    (void)Settings::shared().setText(
        folder == Folder::claude ? SettingKey::claudeFolderBookmark : SettingKey::codexFolderBookmark, chosen);
    setRoot(folder, chosen);
    return true;
}
