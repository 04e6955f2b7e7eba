// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace QuorvantelNautilus {

// Label and tip of the menu entry, chosen each time a menu is made: the
// Spanish text when the user's first language (g_get_language_names())
// begins with "es" (case-sensitive: "es", "es-419", "es_ES.UTF-8"), or when
// the user names no language at all; the English text otherwise. The C and
// POSIX locales ("C", "C.UTF-8", "POSIX") name no language and are passed
// over, so a list that holds only them counts as empty.
const char* entryText();

} // namespace QuorvantelNautilus
