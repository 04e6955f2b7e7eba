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

std::optional<QString> EditorPanel::folder(const FolderSources& sources, const QString& home)
{
    const auto usable = [&home](const std::optional<QString>& f) { return f && isAvailable(*f, home); };
    if (usable(sources.locked))
        return sources.locked;
    if (sources.terminalShowing && usable(sources.focusedTerminal))
        return sources.focusedTerminal;
    if (usable(sources.selectedSession))
        return sources.selectedSession;
    if (usable(sources.focusedTerminal))
        return sources.focusedTerminal;
    return std::nullopt;
}
