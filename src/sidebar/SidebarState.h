// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#include "store/Filter.h"

// The state of one window's sidebar: the filter and selection the window
// hands it (its bindings), the window's search text, and the sidebar's own
// states. Nothing of it is stored; it lives as long as the window's content.
struct SidebarState
{
    std::optional<Filter> filter;     // none counts as Filter::all()
    QString search;                   // the window's toolbar search text
    std::optional<QString> selection; // session id, "pending:…" or "smart:…"
    bool showSessions = true;         // "Nuevas" expanded
    QString localSearch;              // the text of "Buscar en Nuevas"
    bool sessionsFocused = false;     // the live list has the keyboard focus
    std::optional<QString> renaming;  // the session whose name is being edited

    friend bool operator==(const SidebarState&, const SidebarState&) = default;
};
