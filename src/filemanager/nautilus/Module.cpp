// SPDX-License-Identifier: GPL-3.0-or-later
//
// The entry points by which Nautilus loads the module.
#include <gio/gio.h>
#include <glib-object.h>

// The header declares the entry points without C linkage; GLib's own
// headers are already in, so only Nautilus's declarations get it here.
extern "C" {
#include <nautilus-extension.h>
}

#include "MenuProvider.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT void nautilus_module_initialize(GTypeModule* module)
{
    QuorvantelNautilus::registerMenuProvider(module);
}

QV_EXPORT void nautilus_module_shutdown(void) {}

QV_EXPORT void nautilus_module_list_types(const GType** types, int* num_types)
{
    static GType list[1];
    list[0] = QuorvantelNautilus::menuProviderType();
    *types = list;
    *num_types = list[0] == G_TYPE_INVALID ? 0 : 1;
}
