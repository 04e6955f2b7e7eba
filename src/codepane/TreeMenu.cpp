// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/TreeMenu.h"

#include <QFileInfo>

#include "base/L10n.h"
#include "workspace/FileOps.h"

namespace {

using TreeMenu::Action;
using TreeMenu::Item;

// Describes the project tree's menus and the texts of its dialogs as plain values, without
// building any widget. Menus are put together from small item builders, and the state passed in
// decides which entries appear and whether pasting is enabled. The prompt and deletion texts that
// take an optional return an empty string when it holds nothing, so they may be asked for at any
// time.
Item entry(Action action, const QString& label, bool enabled = true)
{
    return {action, label, enabled, false};
}

// A default Item already has the separator action.
Item separator()
{
    return {};
}

QString revealLabel()
{
    return tr_("Mostrar en el gestor de archivos");
}

// "/a/b" gives "b"; a path ending in "/" gives an empty name.
QString lastComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QList<Item> TreeMenu::itemMenu(const QString& url, bool isDir, const State& state)
{
    QList<Item> items;
    if (isDir) {
        items << entry(Action::newFile, tr_("Nuevo archivo…")) << entry(Action::newFolder, tr_("Nueva carpeta…"))
              << separator() << entry(Action::reveal, revealLabel())
              << entry(Action::openInTerminal, tr_("Abrir en la terminal")) << separator()
              << entry(Action::addToChat, tr_("Agregar carpeta al chat"));
    } else {
        items << entry(Action::open, tr_("Abrir")) << entry(Action::preview, tr_("Vista previa"))
              << entry(Action::openWith, tr_("Abrir con…")) << entry(Action::reveal, revealLabel())
              << entry(Action::openInTerminal, tr_("Abrir en la terminal")) << separator();
        // A file is not offered for comparison with itself, so the entry needs a left side that is
        // set and differs from this row.
        if (state.compareLeft && *state.compareLeft != url)
            items << entry(Action::compareWith, tr_("Comparar con «%1»").arg(lastComponent(*state.compareLeft)));
        items << entry(Action::selectForCompare, tr_("Seleccionar para comparar"));
        if (state.isRepo)
            items << entry(Action::history, tr_("Ver historial del archivo"));
        items << separator() << entry(Action::addToChat, tr_("Agregar archivo al chat"));
    }
    items << separator() << entry(Action::cut, tr_("Cortar")) << entry(Action::copy, tr_("Copiar"));
    // Only folder rows can take a paste. With nothing to paste the entry stays visible but
    // disabled.
    if (isDir)
        items << entry(Action::paste, tr_("Pegar"), state.hasClip);
    items << separator() << entry(Action::copyPath, tr_("Copiar ruta"))
          << entry(Action::copyRelativePath, tr_("Copiar ruta relativa")) << separator()
          << entry(Action::rename, tr_("Renombrar") + QStringLiteral("…"));
    // entry() leaves `destructive` false, so the flag is set on the item before it is added.
    Item remove = entry(Action::remove, tr_("Eliminar"));
    remove.destructive = true;
    items << remove;
    return items;
}

QList<Item> TreeMenu::emptyAreaMenu(const State& state)
{
    return {entry(Action::newFile, tr_("Nuevo archivo…")), entry(Action::newFolder, tr_("Nueva carpeta…")), separator(),
            entry(Action::paste, tr_("Pegar"), state.hasClip), entry(Action::reveal, revealLabel())};
}

QString TreeMenu::promptTitle(const std::optional<Prompt>& prompt)
{
    if (!prompt)
        return {};
    // With no default case, a compiler can point out a new kind that lacks a title.
    switch (prompt->kind) {
    case Prompt::Kind::NewFile:
        return tr_("Nuevo archivo");
    case Prompt::Kind::NewFolder:
        return tr_("Nueva carpeta");
    case Prompt::Kind::Rename:
        return tr_("Renombrar");
    }
    return {};
}

QString TreeMenu::promptMessage(const std::optional<Prompt>& prompt, const QString& root)
{
    if (!prompt)
        return {};
    // For a rename `url` is the item itself; for the other kinds it is the folder that receives
    // the new item.
    if (prompt->kind == Prompt::Kind::Rename)
        return lastComponent(prompt->url);
    // The root is recognised by plain text comparison, so `url` and `root` must be spelled alike,
    // down to a closing slash.
    const QString where = prompt->url == root ? QStringLiteral("/") : FileOps::relative(prompt->url, root);
    return tr_("En: ") + where;
}

QString TreeMenu::deleteTitle(const std::optional<QString>& pending)
{
    if (!pending)
        return {};
    return tr_("¿Eliminar «%1»?").arg(lastComponent(*pending));
}

QString TreeMenu::deleteMessage()
{
    return tr_("Se mueve a la papelera; puedes recuperarlo desde ahí.");
}

QString TreeMenu::noApplications()
{
    return tr_("No hay aplicaciones disponibles");
}
