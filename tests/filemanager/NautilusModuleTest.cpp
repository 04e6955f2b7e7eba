// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Nautilus module as Nautilus uses it: loaded with dlopen, initialised
// on a type module, asked for its menu entries with file infos of real
// files, its entry chosen. The scheme's handler is a stand-in desktop entry
// in the sandbox that writes down the address it is started with; the
// address then goes through the program's own reader.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib-object.h>
#include <nautilus-extension.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Sandbox.h"
#include "store/NewSessionLink.h"

namespace {

// ---- A file info over a real location, as Nautilus's own files answer.

struct StandInFileInfo
{
    // Has to stay the first member: GObject treats a pointer to the instance as a pointer to its
    // parent.
    GObject parent;
    // An owned reference, set by fileInfo() after construction and dropped in finalize.
    GFile* location;
};

// Declared ahead because the casts in locationOf() need the type, while registering the type needs
// initFileInfo(), whose functions call locationOf().
GType standInFileInfoType();

// The result is borrowed from the file info. A caller that hands it on must take a reference of
// its own, as get_location does below.
GFile* locationOf(NautilusFileInfo* info)
{
    return G_TYPE_CHECK_INSTANCE_CAST(info, standInFileInfoType(), StandInFileInfo)->location;
}

// Asks the disk at the moment of the call. A path that does not exist gives G_FILE_TYPE_UNKNOWN,
// so is_directory turns false once a folder has been removed. Symbolic links are followed.
GFileType fileTypeOf(NautilusFileInfo* info)
{
    return g_file_query_file_type(locationOf(info), G_FILE_QUERY_INFO_NONE, nullptr);
}

// Fills the interface's function table. The lambdas capture nothing, which is what lets them
// convert to plain C function pointers. Strings and locations are returned as new allocations or
// references, because the caller releases them.
void initFileInfo(gpointer iface, gpointer)
{
    auto* info = static_cast<NautilusFileInfoInterface*>(iface);
    info->is_gone = [](NautilusFileInfo* self) -> gboolean { return !g_file_query_exists(locationOf(self), nullptr); };
    info->get_name = [](NautilusFileInfo* self) { return g_file_get_basename(locationOf(self)); };
    info->get_uri = [](NautilusFileInfo* self) { return g_file_get_uri(locationOf(self)); };
    info->get_parent_uri = [](NautilusFileInfo* self) {
        g_autoptr(GFile) parent = g_file_get_parent(locationOf(self));
        // The root of a file system has no parent. The empty string is still allocated, so the
        // caller can free either result in the same way.
        return parent ? g_file_get_uri(parent) : g_strdup("");
    };
    info->get_uri_scheme = [](NautilusFileInfo* self) { return g_file_get_uri_scheme(locationOf(self)); };
    info->is_directory = [](NautilusFileInfo* self) -> gboolean { return fileTypeOf(self) == G_FILE_TYPE_DIRECTORY; };
    info->get_file_type = fileTypeOf;
    info->get_location = [](NautilusFileInfo* self) { return G_FILE(g_object_ref(locationOf(self))); };
    info->get_parent_location = [](NautilusFileInfo* self) { return g_file_get_parent(locationOf(self)); };
}

// Stored when the class is initialised, so that finalize can chain up to the parent class.
GObjectClass* g_fileInfoParent = nullptr;

void initFileInfoClass(gpointer klass, gpointer)
{
    g_fileInfoParent = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = [](GObject* self) {
        // Drops the reference taken in fileInfo() and leaves null behind; the parent's finalize
        // comes last because it completes the teardown.
        g_clear_object(&G_TYPE_CHECK_INSTANCE_CAST(self, standInFileInfoType(), StandInFileInfo)->location);
        g_fileInfoParent->finalize(self);
    };
}

GType standInFileInfoType()
{
    // The local static makes registration happen once; GType refuses a second type with the same
    // name.
    static const GType type = [] {
        // The class adds no members to its parent's, hence the plain GObjectClass size, while the
        // instance size covers the extra location pointer.
        const GType t =
            g_type_register_static_simple(G_TYPE_OBJECT, "QvStandInFileInfo", sizeof(GObjectClass), initFileInfoClass,
                                          sizeof(StandInFileInfo), nullptr, GTypeFlags(0));
        const GInterfaceInfo fileInfo = {initFileInfo, nullptr, nullptr};
        // Added before the type is handed out, so no instance can exist without the interface.
        g_type_add_interface_static(t, NAUTILUS_TYPE_FILE_INFO, &fileInfo);
        return t;
    }();
    return type;
}

// Takes its own reference to the location, so the caller keeps and releases the one it has. The
// returned info is a new reference too; fileItems() and backgroundItems() release it after use.
NautilusFileInfo* fileInfo(const GFile* location)
{
    auto* info = G_TYPE_CHECK_INSTANCE_CAST(g_object_new(standInFileInfoType(), nullptr), standInFileInfoType(),
                                            StandInFileInfo);
    info->location = G_FILE(g_object_ref(const_cast<GFile*>(location)));
    return NAUTILUS_FILE_INFO(info);
}

NautilusFileInfo* fileInfo(const QString& path)
{
    // The local reference ends with this function, after the overload below has taken another.
    g_autoptr(GFile) location = g_file_new_for_path(QFile::encodeName(path).constData());
    return fileInfo(location);
}

// ---- The module, loaded the way Nautilus loads it.

struct EntryPoints
{
    // The three functions are looked up by providerType() before the type module is first used,
    // because its load hook calls initialize at once.
    void (*initialize)(GTypeModule*) = nullptr;
    void (*shutdown)() = nullptr;
    void (*listTypes)(const GType**, int*) = nullptr;
};

// Kept at namespace scope because the hooks of the type module are plain C functions and cannot
// carry state of their own.
EntryPoints g_entry;

// Loading registers the module's types; unloading shuts it down.
GType standInModuleType()
{
    static const GType type = g_type_register_static_simple(
        G_TYPE_TYPE_MODULE, "QvStandInTypeModule", sizeof(GTypeModuleClass),
        [](gpointer klass, gpointer) {
            auto* module = G_TYPE_MODULE_CLASS(klass);
            // GLib calls this from g_type_module_use() when the use count rises from zero.
            // Returning TRUE reports that the load succeeded.
            module->load = [](GTypeModule* self) -> gboolean {
                g_entry.initialize(self);
                return TRUE;
            };
            module->unload = [](GTypeModule*) { g_entry.shutdown(); };
        },
        sizeof(GTypeModule), nullptr, GTypeFlags(0));
    return type;
}

// Gives each test a new menu provider of a type that is shared by the whole process. The item
// lists returned by the helpers belong to the test, which frees them with
// nautilus_menu_item_list_free().
class NautilusModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const GType type = providerType();
        // When loading failed the type is G_TYPE_INVALID, which fails this check and stops the
        // test before an object is created from it.
        ASSERT_TRUE(g_type_is_a(type, NAUTILUS_TYPE_MENU_PROVIDER));
        m_provider = NAUTILUS_MENU_PROVIDER(g_object_new(type, nullptr));
        // Symbolic links in the sandbox path are resolved here, so the folders the tests expect
        // are spelled without them.
        root = QFileInfo(Sandbox::current().root()).canonicalFilePath();
    }

    // The one type the module lists, once per process: Nautilus loads a
    // module once and keeps it in use.
    static GType providerType()
    {
        // The result is cached even when it is a failure: the reason is reported once, and later
        // tests in the process stop in SetUp. ADD_FAILURE is used because the ASSERT macros cannot
        // return from a function that yields a value.
        static const GType type = [] {
            // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test.
            // The handle is not closed, since the registered type keeps needing the module's code.
            void* handle = dlopen(QV_NAUTILUS_MODULE, RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                ADD_FAILURE() << dlerror();
                return G_TYPE_INVALID;
            }
            g_entry.initialize = reinterpret_cast<void (*)(GTypeModule*)>(dlsym(handle, "nautilus_module_initialize"));
            g_entry.shutdown = reinterpret_cast<void (*)()>(dlsym(handle, "nautilus_module_shutdown"));
            g_entry.listTypes =
                reinterpret_cast<void (*)(const GType**, int*)>(dlsym(handle, "nautilus_module_list_types"));
            if (!g_entry.initialize || !g_entry.shutdown || !g_entry.listTypes) {
                ADD_FAILURE() << "an entry point is missing";
                return G_TYPE_INVALID;
            }
            GTypeModule* module = G_TYPE_MODULE(g_object_new(standInModuleType(), nullptr));
            g_type_module_set_name(module, "quorvantel");
            // Has to come before listTypes, because this call runs initialize, which registers the
            // types. The use is not given back, so the module stays loaded.
            if (!g_type_module_use(module)) {
                ADD_FAILURE() << "the module did not load";
                return G_TYPE_INVALID;
            }
            const GType* types = nullptr;
            int count = 0;
            g_entry.listTypes(&types, &count);
            if (count != 1) {
                ADD_FAILURE() << "the module lists " << count << " types";
                return G_TYPE_INVALID;
            }
            return types[0];
        }();
        return type;
    }

    // Accepts a null provider, which is what remains when SetUp stopped early.
    void TearDown() override { g_clear_object(&m_provider); }

    // The stand-in handler of the scheme: a desktop entry in XDG_DATA_HOME,
    // made the default in XDG_CONFIG_HOME's mimeapps.list, that appends the
    // address it is started with to a file.
    void installStandInHandler()
    {
        const QString script = root + QLatin1String("/record-address");
        // The script appends to a file named after itself, so record-address writes
        // record-address.txt, the name m_recorded gets below. The address is an argument to printf
        // and not its format, so percent signs arrive unchanged.
        ASSERT_TRUE(writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.txt\"\n"));
        // Without the execute bit GIO would not find the program named in Exec and would skip the
        // entry.
        ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0700), 0);
        const Sandbox& sandbox = Sandbox::current();
        ASSERT_TRUE(writeFile(sandbox.data() + QLatin1String("/applications/quorvantel-stand-in.desktop"),
                              "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + QFile::encodeName(script)
                                  + " %u\nMimeType=x-scheme-handler/quorvantel;\nNoDisplay=true\n"));
        ASSERT_TRUE(writeFile(sandbox.config() + QLatin1String("/mimeapps.list"),
                              "[Default Applications]\nx-scheme-handler/quorvantel=quorvantel-stand-in.desktop\n"));
        m_recorded = script + QLatin1String(".txt");
    }

    // Addresses in the order they arrived, one per line. The last newline is removed first, so
    // "a\nb\n" gives two elements and not three. Empty text is handled apart because split would
    // return one empty element for it.
    QList<QByteArray> recorded() const
    {
        QByteArray text = readFile(m_recorded);
        if (text.endsWith('\n'))
            text.chop(1);
        return text.isEmpty() ? QList<QByteArray>{} : text.split('\n');
    }

    // The folder the program would open after `item` is chosen: the address
    // the handler got, through the program's address reader.
    std::optional<QString> choose(NautilusMenuItem* item)
    {
        // The handler runs as a process of its own and its file only grows. Waiting for the count
        // to rise past this number keeps an address left by an earlier case from being taken for
        // the new one. If nothing arrives in time, the result is empty.
        const qsizetype before = recorded().size();
        nautilus_menu_item_activate(item);
        if (!waitFor([&] { return recorded().size() > before; }))
            return std::nullopt;
        const QByteArray address = recorded().last();
        // The program reads the address as it came: QUrl keeps every escape.
        EXPECT_EQ(QUrl(QString::fromUtf8(address)).toString(QUrl::FullyEncoded), QString::fromUtf8(address));
        return NewSessionLink::folder(QUrl(QString::fromUtf8(address)));
    }

    // The entries for a selection (of file infos, taken over).
    GList* fileItems(std::vector<NautilusFileInfo*> selection)
    {
        // A null pointer is the empty GList, so an empty selection is passed to the provider as
        // null. Appending keeps the order of the selection, on which the first-item rule depends.
        GList* files = nullptr;
        for (NautilusFileInfo* info : selection)
            files = g_list_append(files, info);
        GList* items = nautilus_menu_provider_get_file_items(m_provider, files);
        nautilus_file_info_list_free(files);
        return items;
    }

    // Takes over the caller's reference to the folder and releases it once the provider has
    // answered.
    GList* backgroundItems(NautilusFileInfo* folder)
    {
        GList* items = nautilus_menu_provider_get_background_items(m_provider, folder);
        g_object_unref(folder);
        return items;
    }

    // Reads a text property of the first item, so the list must not be empty. g_object_get returns
    // a copy, which is freed on return; an unset property gives an empty string.
    static std::string property(GList* items, const char* name)
    {
        g_autofree char* value = nullptr;
        g_object_get(items->data, name, &value, nullptr);
        return value ? value : "";
    }

    QString root;

private:
    NautilusMenuProvider* m_provider = nullptr;
    QString m_recorded;
};

// Names that an address must carry unchanged.
const QString kAwkward = QStringLiteral("/proyecto ñ #1 %41 & a+b ?x=y");

} // namespace

TEST_F(NautilusModule, SelectedItemsOpenTheFolderTheyNameOrHold)
{
    installStandInHandler();
    const QString folder = root + kAwkward;
    const QString other = root + QStringLiteral("/otra carpeta");
    const QString file = folder + QStringLiteral("/notas #2.txt");
    const QString goneLater = folder + QStringLiteral("/se irá");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QDir().mkpath(goneLater));
    ASSERT_TRUE(writeFile(file, "x"));

    struct Case
    {
        const char* what;
        QStringList selection;
        // Empty when nothing is to be removed between asking for the entry and choosing it.
        QString removeBeforeChoosing;
    };
    // The expected result is the same folder in all five cases, so a case differs only in how the
    // selection leads there.
    const Case cases[] = {
        {"a folder gives itself", {folder}, {}},
        {"a file gives the folder that holds it", {file}, {}},
        {"a missing item gives the folder that held it", {folder + QStringLiteral("/nunca hubo")}, {}},
        {"a folder gone before the entry is chosen gives the folder that held it", {goneLater}, goneLater},
        {"of two items only the first counts", {file, other}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<NautilusFileInfo*> selection;
        for (const QString& path : c.selection)
            selection.push_back(fileInfo(path));
        GList* items = fileItems(selection);
        ASSERT_EQ(g_list_length(items), 1u);
        // The removal comes after the items were made, so the provider saw an existing folder and
        // the fallback to its parent has to happen when the entry is activated.
        if (!c.removeBeforeChoosing.isEmpty()) {
            ASSERT_TRUE(QDir(c.removeBeforeChoosing).removeRecursively());
        }
        EXPECT_EQ(choose(NAUTILUS_MENU_ITEM(items->data)), folder);
        nautilus_menu_item_list_free(items);
    }
}

TEST_F(NautilusModule, TheBackgroundOpensTheFolderShown)
{
    installStandInHandler();
    const QString folder = root + kAwkward;
    ASSERT_TRUE(QDir().mkpath(folder));
    GList* items = backgroundItems(fileInfo(folder));
    ASSERT_EQ(g_list_length(items), 1u);
    EXPECT_EQ(choose(NAUTILUS_MENU_ITEM(items->data)), folder);
    // Pins the exact escaping as well as the folder read back: a slash becomes %2F, and the
    // literal %41 in the name becomes %2541, so it cannot be read back as the letter A.
    EXPECT_EQ(recorded().last(), "quorvantel://new?path=" + QUrl::toPercentEncoding(folder));
    nautilus_menu_item_list_free(items);
}

TEST_F(NautilusModule, PlacesWithoutALocalPathGetNoEntry)
{
    g_autoptr(GFile) remote = g_file_new_for_uri("sftp://servidor/home/ana");
    EXPECT_EQ(fileItems({fileInfo(remote)}), nullptr);
    EXPECT_EQ(backgroundItems(fileInfo(remote)), nullptr);
    // An empty selection gives no entry either.
    EXPECT_EQ(fileItems({}), nullptr);
}

TEST_F(NautilusModule, WithoutAHandlerChoosingTheEntryDoesNothing)
{
    GList* items = backgroundItems(fileInfo(root));
    ASSERT_EQ(g_list_length(items), 1u);
    nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(items->data));
    nautilus_menu_item_list_free(items);
}

TEST_F(NautilusModule, TheTextFollowsTheFirstLanguage)
{
    const std::string spanish = "Nueva sesión de Quorvantel AI aquí";
    const std::string english = "New Quorvantel AI Session Here";
    struct Case
    {
        // A null pointer means the variable is removed from the environment, not set to an empty
        // string.
        const char* language; // LANGUAGE
        const char* lang;     // LANG
        std::string text;
    };
    // Spanish is the answer when no language is named, English when the first one named is
    // something other than Spanish. Thus de_DE gives English, and en-US:es gives English although
    // Spanish comes second and LANG is Spanish.
    const Case cases[] = {
        {"es-419", nullptr, spanish},         {"en-US", nullptr, english},
        {nullptr, nullptr, spanish},   // no language named at all
        {nullptr, "C.UTF-8", spanish}, // the C locale names no language either
        {nullptr, "es_ES.UTF-8", spanish},    {nullptr, "de_DE.UTF-8", english},
        {"en-US:es", "es_ES.UTF-8", english}, // only the first counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language ? c.language : "-") + " / " + (c.lang ? c.lang : "-"));
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        // The two variables cleared above take precedence over LANG in locale lookup, so an
        // inherited value could hide the one under test.
        c.language ? ::setenv("LANGUAGE", c.language, 1) : ::unsetenv("LANGUAGE");
        c.lang ? ::setenv("LANG", c.lang, 1) : ::unsetenv("LANG");
        // Both lists are requested after the environment has changed, from the provider made in
        // SetUp, so the language has to be read per request and not when the provider is created.
        for (GList* items : {backgroundItems(fileInfo(root)), fileItems({fileInfo(root)})}) {
            ASSERT_EQ(g_list_length(items), 1u);
            EXPECT_EQ(property(items, "label"), c.text);
            EXPECT_EQ(property(items, "tip"), c.text);
            nautilus_menu_item_list_free(items);
        }
    }
}
