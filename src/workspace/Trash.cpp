// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/Trash.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "workspace/FileOps.h"

namespace {

// Makes `path` (and what is missing above it) as a folder; folders made here
// get mode 0700, as the Trash's own folders must.
bool makePrivateFolder(const QString& path)
{
    QFileInfo info(path);
    if (info.isDir())
        return true;
    if (FileOps::exists(path))
        return false;
    const QString parent = info.absolutePath();
    if (parent != path && !QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return QFileInfo(path).isDir();
    return true;
}

} // namespace

QString Trash::homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

bool Trash::move(const QString& path, QString* inTrash)
{
    if (!FileOps::exists(path))
        return false;
    const QString trash = homeTrash();
    if (!makePrivateFolder(trash) || !makePrivateFolder(trash + QStringLiteral("/files"))
        || !makePrivateFolder(trash + QStringLiteral("/info")))
        return false;

    QString landed;
    if (!QFile::moveToTrash(path, &landed))
        return false;
    // Believe the move only when the item really left its place for the
    // "files" folder of a Trash that keeps restore records beside it.
    if (landed.isEmpty() || FileOps::exists(path) || !FileOps::exists(landed))
        return false;
    const QFileInfo landedInfo(landed);
    const QDir filesDir = landedInfo.dir();
    if (!QDir::isAbsolutePath(landed) || filesDir.dirName() != QLatin1String("files")
        || !QFileInfo(filesDir.absolutePath() + QStringLiteral("/../info")).isDir()) {
        // Not in a Trash after all: put it back where it was.
        (void)QDir().rename(landed, path);
        return false;
    }
    if (inTrash)
        *inTrash = landed;
    return true;
}
