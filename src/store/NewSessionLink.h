// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>
#include <QUrl>

// The address "quorvantel://new?path=<folder>" by which the file manager
// asks for a new session in a folder. The address comes from outside the
// program, so it opens nothing until it names an existing folder.
namespace NewSessionLink {

// The folder the address names, standardised (dot segments removed) and
// with its symbolic links resolved, or nothing. Nothing unless: the scheme
// is "quorvantel" and the host "new"; the address is valid; the first query
// item named "path" has a value that percent-decodes to UTF-8, begins with
// "/", is at most 4,095 characters long and holds no NUL; and the resolved
// path is an existing directory other than "/".
std::optional<QString> folder(const QUrl& address);

} // namespace NewSessionLink
