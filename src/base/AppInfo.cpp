// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/AppInfo.h"

#include <atomic>

#include <QFileInfo>

#ifndef QV_VERSION
#define QV_VERSION "?"
#endif

namespace {
// -1 no override, 0 false, 1 true
std::atomic<int> g_installedOverride{-1};
} // namespace

QString AppInfo::version()
{
    return QStringLiteral(QV_VERSION);
}

QString AppInfo::executablePath()
{
    QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // Once the program file is replaced while it runs (a package upgrade),
    // the kernel names the old one "<path> (deleted)"; the new program lives
    // at the path itself, and that is what units and entries must name.
    static const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted) && !QFileInfo::exists(path)) {
        const QString current = path.chopped(deleted.size());
        if (QFileInfo(current).isFile())
            path = current;
    }
    return path;
}

bool AppInfo::isInstalledBuild()
{
    const int o = g_installedOverride.load();
    if (o >= 0)
        return o == 1;
    const QFileInfo exe(executablePath());
    return QFileInfo::exists(exe.absolutePath() + u'/' + QLatin1String(installedMarkerName));
}

void AppInfo::setInstalledBuildOverride(std::optional<bool> installed)
{
    g_installedOverride.store(installed ? (*installed ? 1 : 0) : -1);
}
