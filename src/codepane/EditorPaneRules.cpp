// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/EditorPaneRules.h"

#include <QDir>
#include <QFileInfo>

#include "base/L10n.h"
#include "workspace/EditorPanel.h"
#include "workspace/FileOps.h"

namespace {

bool available(const std::optional<QString>& folder, const QString& home)
{
    return folder && EditorPanel::isAvailable(*folder, home);
}

QString lastComponent(const QString& path)
{
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

std::optional<QString> EditorPaneRules::folder(const Inputs& in)
{
    if (available(in.lock, in.home))
        return in.lock;
    if (in.terminalActive && available(in.focusedFolder, in.home))
        return in.focusedFolder;
    if (available(in.selectionCwd, in.home))
        return in.selectionCwd;
    if (available(in.focusedFolder, in.home))
        return in.focusedFolder;
    return std::nullopt;
}

bool EditorPaneRules::locked(const Inputs& in)
{
    return in.lock && folder(in) == in.lock;
}

QStringList EditorPaneRules::projects(const Inputs& in)
{
    QStringList candidates;
    if (in.selectionCwd)
        candidates.append(*in.selectionCwd);
    candidates.append(in.terminalFolders);
    QStringList out;
    for (const QString& c : candidates)
        if (!out.contains(c) && EditorPanel::isAvailable(c, in.home))
            out.append(c);
    return out;
}

QString EditorPaneRules::emptyReason(const Inputs& in)
{
    if (in.focusedFolder && *in.focusedFolder == in.home)
        return tr_("La terminal activa («%1») está en tu carpeta de inicio, que no se abre en el editor. Pulsa otra "
                   "terminal o elige un proyecto en el menú de arriba.")
            .arg(in.focusedLabel);
    return tr_("Abre una terminal o elige una sesión con carpeta para ver sus archivos.");
}

QList<EditorPaneRules::MenuEntry> EditorPaneRules::menu(const Inputs& in)
{
    const QString check = QStringLiteral("✓ ");
    QList<MenuEntry> out;
    out.append({MenuEntry::Kind::follow, (in.lock ? QString() : check) + tr_("Seguir la terminal activa"), {}});
    out.append({MenuEntry::Kind::separator, {}, {}});
    for (const QString& p : projects(in))
        out.append(
            {MenuEntry::Kind::lock, (in.lock == p ? check : QString()) + tr_("Bloquear: ") + lastComponent(p), p});
    return out;
}

QString EditorPaneRules::menuLabel(const Inputs& in)
{
    const std::optional<QString> shown = folder(in);
    return shown ? lastComponent(*shown) : tr_("Sin proyecto");
}

QString EditorPaneRules::menuSymbol(const Inputs& in)
{
    return locked(in) ? QStringLiteral("lock.fill") : QStringLiteral("folder");
}

QString EditorPaneRules::caption(const Inputs& in)
{
    return locked(in) ? tr_("Proyecto bloqueado") : tr_("Sigue a la terminal activa");
}

QString EditorPaneRules::lockSymbol(const Inputs& in)
{
    return locked(in) ? QStringLiteral("pin.fill") : QStringLiteral("pin");
}

QString EditorPaneRules::lockHelp(const Inputs& in)
{
    return locked(in) ? tr_("Desbloquear: el editor vuelve a seguir a la terminal activa")
                      : tr_("Bloquear este proyecto: el editor no cambia aunque cambies de terminal");
}

std::optional<QString> EditorPaneRules::lockAfterToggle(const Inputs& in)
{
    return locked(in) ? std::nullopt : folder(in);
}

std::optional<QString> EditorPaneRules::startFile(const QString& folder, const QString& shotFile)
{
    if (shotFile.isEmpty())
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + shotFile;
    // The screenshot path is meant to name a file of the project.
    if (!FileOps::isInside(QDir::cleanPath(path), QDir::cleanPath(folder)))
        return std::nullopt;
    return path;
}

bool EditorPaneRules::buttonAvailable(const QString& cwd, const std::optional<QString>& focusedFolder,
                                      const QString& home)
{
    return EditorPanel::isAvailable(cwd, home) || EditorPanel::isAvailable(focusedFolder.value_or(QString()), home);
}

QString EditorPaneRules::buttonHelp(bool editorOpen, bool available)
{
    if (editorOpen)
        return tr_("Ocultar el editor");
    return available ? tr_("Mostrar el editor: ver los archivos generados y los cambios de cada versión")
                     : tr_("Esta sesión no tiene una carpeta de proyecto");
}
