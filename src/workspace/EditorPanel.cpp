// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/EditorPanel.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString resolved(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() ? clean : canonical;
}

} // namespace

bool EditorPanel::isAvailable(const QString& folder, const QString& home)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        return false;
    return home.isEmpty() || resolved(folder) != resolved(home);
}

bool EditorPanel::isAvailable(const QString& folder)
{
    return isAvailable(folder, QDir::homePath());
}
