// SPDX-License-Identifier: GPL-3.0-or-later
#include "NewSessionAddress.h"

#include <cstring>

namespace QuorvantelNautilus {

char* newSessionAddress(const char* folder)
{
    if (folder == nullptr || folder[0] != '/')
        return nullptr;
    g_autofree char* path = g_strdup(folder);
    for (size_t length = std::strlen(path); length > 1 && path[length - 1] == '/'; --length)
        path[length - 1] = '\0';
    // No reserved character allowed raw, and no UTF-8 either: a path is
    // bytes, and each byte outside the unreserved set becomes "%XX".
    g_autofree char* value = g_uri_escape_string(path, nullptr, FALSE);
    return g_strconcat("quorvantel://new?path=", value, nullptr);
}

char* selectedItemFolder(GFile* item)
{
    if (item == nullptr)
        return nullptr;
    if (g_file_query_file_type(item, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY)
        return g_file_get_path(item);
    // A file, or nothing any more: the folder that held it.
    g_autoptr(GFile) parent = g_file_get_parent(item);
    return parent ? g_file_get_path(parent) : nullptr;
}

char* backgroundFolder(GFile* folder)
{
    return folder ? g_file_get_path(folder) : nullptr;
}

} // namespace QuorvantelNautilus
