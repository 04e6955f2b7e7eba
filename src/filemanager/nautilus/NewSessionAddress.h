// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gio/gio.h>

namespace QuorvantelNautilus {

// "quorvantel://new?path=<folder>" for a file-system path: the path without
// a trailing slash ("/" stays "/"), every byte outside the unreserved set
// (letters, digits, "-", ".", "_", "~") percent-encoded, so "/", "#", "%",
// "&", "+", "?", spaces and non-ASCII letters all arrive unchanged. Newly
// allocated (g_free); nothing for a null or relative path.
char* newSessionAddress(const char* folder);

// The folder a menu entry acts on, worked out when the entry is chosen:
// for a selected item, the item itself when it is a folder (links
// followed), else the folder that holds it, also when the item no longer
// exists; for a folder's background, that folder. Newly allocated local
// path (g_free), or nothing when the location has no local path.
char* selectedItemFolder(GFile* item);
char* backgroundFolder(GFile* folder);

} // namespace QuorvantelNautilus
