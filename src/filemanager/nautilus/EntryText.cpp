// SPDX-License-Identifier: GPL-3.0-or-later
#include "EntryText.h"

#include <glib.h>

namespace QuorvantelNautilus {

namespace {

// Picks the menu text by walking GLib's language list in order of preference and stopping at the
// first name that stands for a real language.
bool namesNoLanguage(const char* name)
{
    static const char* const plainLocales[] = {"C", "POSIX"};
    for (const char* plain : plainLocales) {
        if (g_str_equal(name, plain))
            return true;
        // The dot matters: "C.UTF-8" is passed over, but a longer name that merely begins with C
        // is not.
        g_autofree char* withCodeset = g_strconcat(plain, ".", nullptr);
        if (g_str_has_prefix(name, withCodeset))
            return true;
    }
    return false;
}

} // namespace

const char* entryText()
{
    // Both texts are static, so the returned pointer stays valid and must not be freed.
    static const char spanish[] = "Nueva sesión de Quorvantel AI aquí";
    static const char english[] = "New Quorvantel AI Session Here";
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
        if (namesNoLanguage(*name))
            continue;
        return g_str_has_prefix(*name, "es") ? spanish : english;
    }
    return spanish;
}

} // namespace QuorvantelNautilus
