// SPDX-License-Identifier: GPL-3.0-or-later
//
// One context-menu entry, "Nueva sesión de Quorvantel AI aquí", for the
// selected items and for a folder's background. Nautilus 43 has no
// provider for its sidebar or its toolbar, so there is no entry there.
// Choosing the entry hands "quorvantel://new?path=<folder>" to the handler
// the desktop registers for the scheme; every failure is silent.
#include "MenuProvider.h"

#include <nautilus-extension.h>

#include "EntryText.h"
#include "NewSessionAddress.h"

namespace QuorvantelNautilus {

namespace {

GType g_providerType = G_TYPE_INVALID;

const char kIcon[] = "com.ostermallevinder.quorvantelai";

// What a made entry acts on; the folder itself is worked out only when the
// entry is chosen, as the item may be gone by then.
struct Target
{
    GFile* location;   // owned
    bool selectedItem; // a selected item (else a folder's background)
};

void freeTarget(gpointer data, GClosure*)
{
    auto* target = static_cast<Target*>(data);
    g_object_unref(target->location);
    g_free(target);
}

void launch(NautilusMenuItem*, gpointer data)
{
    const auto* target = static_cast<const Target*>(data);
    g_autofree char* folder =
        target->selectedItem ? selectedItemFolder(target->location) : backgroundFolder(target->location);
    g_autofree char* address = newSessionAddress(folder);
    if (address == nullptr)
        return;
    // The program checks the folder again; a refusal here leaves nothing.
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address, nullptr, &error))
        g_clear_error(&error);
}

// The one entry for `location` (taken over), or nothing when the location
// has no local path (trash, network places without a local mount).
GList* entryFor(GFile* location, bool selectedItem)
{
    g_autofree char* path = location ? g_file_get_path(location) : nullptr;
    if (path == nullptr) {
        g_clear_object(&location);
        return nullptr;
    }
    const char* text = entryText();
    NautilusMenuItem* item = nautilus_menu_item_new("QuorvantelMenuProvider::NewSession", text, text, kIcon);
    auto* target = g_new(Target, 1);
    target->location = location;
    target->selectedItem = selectedItem;
    g_signal_connect_data(item, "activate", G_CALLBACK(launch), target, freeTarget, GConnectFlags(0));
    return g_list_append(nullptr, item);
}

GList* fileItems(NautilusMenuProvider*, GList* files)
{
    // Only the first selected item counts.
    if (files == nullptr || files->data == nullptr)
        return nullptr;
    return entryFor(nautilus_file_info_get_location(NAUTILUS_FILE_INFO(files->data)), true);
}

GList* backgroundItems(NautilusMenuProvider*, NautilusFileInfo* currentFolder)
{
    if (currentFolder == nullptr)
        return nullptr;
    return entryFor(nautilus_file_info_get_location(currentFolder), false);
}

void initMenuProvider(gpointer iface, gpointer)
{
    auto* provider = static_cast<NautilusMenuProviderInterface*>(iface);
    provider->get_file_items = fileItems;
    provider->get_background_items = backgroundItems;
}

} // namespace

void registerMenuProvider(GTypeModule* module)
{
    const GTypeInfo info = {
        sizeof(GObjectClass), // class_size
        nullptr,
        nullptr, // base_init, base_finalize
        nullptr,
        nullptr,
        nullptr,         // class_init, class_finalize, class_data
        sizeof(GObject), // instance_size
        0,               // n_preallocs
        nullptr,         // instance_init
        nullptr,         // value_table
    };
    g_providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "QuorvantelMenuProvider", &info, GTypeFlags(0));
    const GInterfaceInfo menuProvider = {initMenuProvider, nullptr, nullptr};
    g_type_module_add_interface(module, g_providerType, NAUTILUS_TYPE_MENU_PROVIDER, &menuProvider);
}

GType menuProviderType()
{
    return g_providerType;
}

} // namespace QuorvantelNautilus
