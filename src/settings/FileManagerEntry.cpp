// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FileManagerEntry.h"

#include <QDir>
#include <QFileInfo>

#include "base/AppInfo.h"

namespace {

bool foundIn(const QStringList& folders, const QString& relative)
{
    for (const QString& folder : folders)
        if (!folder.isEmpty() && QFileInfo(folder + u'/' + relative).isFile())
            return true;
    return false;
}

// The install prefix of the running program: the folder above its bin.
QString programPrefix()
{
    const QString exe = AppInfo::executablePath();
    if (exe.isEmpty())
        return {};
    return QFileInfo(QFileInfo(exe).absolutePath()).absolutePath();
}

} // namespace

QStringList FileManagerEntry::dataFolders()
{
    QStringList out;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    out << (QDir::isAbsolutePath(home) ? home : QDir::homePath() + QLatin1String("/.local/share"));
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            out << d;
    if (const QString prefix = programPrefix(); !prefix.isEmpty())
        out << prefix + QLatin1String("/share");
    out.removeDuplicates();
    return out;
}

QStringList FileManagerEntry::moduleFolders()
{
    QStringList out{QStringLiteral(QV_NAUTILUS_EXTENSION_DIR)};
    const QString relative = QStringLiteral(QV_NAUTILUS_EXTENSION_RELATIVE);
    if (const QString prefix = programPrefix();
        !prefix.isEmpty() && !QDir::isAbsolutePath(relative) && !relative.startsWith(u'.'))
        out << prefix + u'/' + relative;
    out.removeDuplicates();
    return out;
}

bool FileManagerEntry::installed()
{
    return installedIn(dataFolders(), moduleFolders());
}

bool FileManagerEntry::installedIn(const QStringList& data, const QStringList& modules)
{
    return foundIn(modules, QLatin1String(moduleName))
           && foundIn(data, QLatin1String("kio/servicemenus/") + QLatin1String(serviceMenuName))
           && foundIn(data, QLatin1String("applications/") + QLatin1String(hiddenEntryName));
}
