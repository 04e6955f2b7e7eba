// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <glib-object.h>

namespace QuorvantelNautilus {

// Registers QuorvantelMenuProvider, a GObject with Nautilus's menu-provider
// interface, on the module Nautilus loads it with. Registering again on the
// same module (after an unload) gives the same type.
void registerMenuProvider(GTypeModule* module);

// The registered type, or G_TYPE_INVALID before registration.
GType menuProviderType();

} // namespace QuorvantelNautilus
