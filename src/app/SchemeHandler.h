// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program claims its address scheme for the user at windowed start, so
// that the file managers' entries reach it; a handler the user (or another
// program) has already chosen is left alone.
namespace SchemeHandler {

inline constexpr char16_t scheme[] = u"x-scheme-handler/quorvantel";
inline constexpr char16_t desktopEntry[] = u"com.ostermallevinder.quorvantelai.desktop";

enum class Outcome {
    AlreadySet, // some handler is set: nothing changed
    Claimed,    // none was set; this program is now the handler
    Failed,     // xdg-mime is missing, timed out or failed
};

// Asks `xdg-mime query default` for the scheme and, when it names nothing,
// runs `xdg-mime default` with the program's desktop entry. Blocking (two
// short outside programs with a time-out): call it off the GUI thread.
Outcome claimIfUnset(int timeoutMs = 10000);

} // namespace SchemeHandler
