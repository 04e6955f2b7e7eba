// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>
#include <QUrl>

// What the program is started with when a file manager hands it a folder:
// the new-session address itself (the Nautilus module, the scheme handler),
// or a folder as a path or a file:// address (the KDE service menu, "Abrir
// con"). Folders become the same "quorvantel://new?path=<folder>" address,
// so that NewSessionLink::folder alone decides what opens.
namespace LinkArgument {

// The new-session address for `argument`: a "quorvantel:" address as given;
// an absolute path, or a local file:// address (no host or "localhost", no
// query, no fragment), as the address of that path without a trailing slash.
// Nothing for anything else (options, relative paths, other schemes, other
// hosts). Whether the folder exists is left to the address reader: "/" and
// a file give an address that names nothing.
std::optional<QUrl> toLink(const QString& argument);

// The address for a folder path, every character outside the unreserved set
// percent-encoded in the value; nothing for a path that is not absolute.
std::optional<QUrl> forFolder(const QString& path);

} // namespace LinkArgument
