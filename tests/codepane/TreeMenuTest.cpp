// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "codepane/TreeMenu.h"

using namespace Qt::StringLiterals;

namespace {

// The labels in order, "—" for a separator, "(x)" around disabled ones.
QStringList shape(const QList<TreeMenu::Item>& items)
{
    // Flattening a menu to strings lets one comparison cover its entries, their order, the
    // separators and which ones are disabled.
    QStringList out;
    for (const TreeMenu::Item& item : items) {
        if (item.action == TreeMenu::Action::separator)
            out.append(u"—"_s);
        else
            out.append(item.enabled ? item.label : u"("_s + item.label + u')');
    }
    return out;
}

} // namespace

TEST(TreeMenu, AFolderRowOffersCreationTheChatAndPasteOnlyWithAClip)
{
    // The end of a folder's menu. Paste is listed even with nothing to paste, but disabled.
    const QStringList tail = {
        u"—"_s, u"Cortar"_s,     u"Copiar"_s,  u"(Pegar)"_s, u"—"_s, u"Copiar ruta"_s, u"Copiar ruta relativa"_s,
        u"—"_s, u"Renombrar…"_s, u"Eliminar"_s};
    QStringList expected = {u"Nuevo archivo…"_s,
                            u"Nueva carpeta…"_s,
                            u"—"_s,
                            u"Mostrar en el gestor de archivos"_s,
                            u"Abrir en la terminal"_s,
                            u"—"_s,
                            u"Agregar carpeta al chat"_s};
    // The second argument says that the path is a folder; the empty state means no clip.
    EXPECT_EQ(shape(TreeMenu::itemMenu(u"/p/src"_s, true, {})), expected + tail);

    TreeMenu::State withClip;
    withClip.hasClip = true;
    const QList<TreeMenu::Item> items = TreeMenu::itemMenu(u"/p/src"_s, true, withClip);
    // Looks for the action instead of the label, so only the paste entry itself can satisfy it.
    EXPECT_TRUE(std::any_of(items.cbegin(), items.cend(),
                            [](const TreeMenu::Item& i) { return i.action == TreeMenu::Action::paste && i.enabled; }));
    // "Eliminar" comes last and is the entry marked as destructive.
    EXPECT_TRUE(items.last().destructive);
}

TEST(TreeMenu, AFileRowsConditionalEntriesFollowTheState)
{
    const QString file = u"/p/src/a.py"_s;
    const struct
    {
        TreeMenu::State state;
        bool compare;
        bool history;
    } cases[] = {
        {{}, false, false},
        {{true, false, std::nullopt}, false, true},
        {{false, false, u"/p/b.py"_s}, true, false},
        // The file chosen first offers no comparison with itself.
        {{true, false, file}, false, true},
    };
    // The first flag of the state brings the history entry, and its last member is the file chosen
    // earlier for a comparison. The comparison appears in row 3, where that file is another one,
    // and not in row 4, where it is the row's own file.
    for (const auto& c : cases) {
        QStringList expected = {u"Abrir"_s,
                                u"Vista previa"_s,
                                u"Abrir con…"_s,
                                u"Mostrar en el gestor de archivos"_s,
                                u"Abrir en la terminal"_s,
                                u"—"_s};
        // Only the file name goes into the label: /p/b.py becomes «b.py». The entry stands before
        // the one that selects for comparing, and the history entry after it.
        if (c.compare)
            expected.append(u"Comparar con «b.py»"_s);
        expected.append(u"Seleccionar para comparar"_s);
        if (c.history)
            expected.append(u"Ver historial del archivo"_s);
        // A file row has no paste entry, not even a disabled one, unlike a folder row.
        expected += {u"—"_s,           u"Agregar archivo al chat"_s, u"—"_s, u"Cortar"_s,     u"Copiar"_s,  u"—"_s,
                     u"Copiar ruta"_s, u"Copiar ruta relativa"_s,    u"—"_s, u"Renombrar…"_s, u"Eliminar"_s};
        EXPECT_EQ(shape(TreeMenu::itemMenu(file, false, c.state)), expected);
    }
}

TEST(TreeMenu, TheEmptyAreaActsOnTheProject)
{
    // With no row under the pointer there is nothing to cut, copy, rename or delete, so those
    // entries are absent.
    EXPECT_EQ(shape(TreeMenu::emptyAreaMenu({})), (QStringList{u"Nuevo archivo…"_s, u"Nueva carpeta…"_s, u"—"_s,
                                                               u"(Pegar)"_s, u"Mostrar en el gestor de archivos"_s}));
}

TEST(TreeMenu, DialogTexts)
{
    const QString root = u"/p/proj"_s;
    // No prompt means an empty title.
    EXPECT_EQ(TreeMenu::promptTitle(std::nullopt), QString());
    EXPECT_EQ(TreeMenu::promptTitle(Prompt{Prompt::Kind::NewFolder, root}), u"Nueva carpeta"_s);
    // The message gives the folder relative to the project. The project itself would come out
    // empty, so it is written as "/".
    EXPECT_EQ(TreeMenu::promptMessage(Prompt{Prompt::Kind::NewFile, root}, root), u"En: /"_s);
    EXPECT_EQ(TreeMenu::promptMessage(Prompt{Prompt::Kind::NewFile, root + u"/src/lib"_s}, root), u"En: src/lib"_s);
    // Renaming shows just the item's name, with the angle brackets left as they are.
    EXPECT_EQ(TreeMenu::promptMessage(Prompt{Prompt::Kind::Rename, root + u"/a <b>.txt"_s}, root), u"a <b>.txt"_s);
    // The title names only the last part of the path.
    EXPECT_EQ(TreeMenu::deleteTitle(root + u"/src"_s), u"¿Eliminar «src»?"_s);
    EXPECT_EQ(TreeMenu::deleteTitle(std::nullopt), QString());
}
