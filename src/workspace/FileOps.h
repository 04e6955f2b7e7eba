// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// Path operations of the project tree and its file operations. Paths are
// absolute local paths; except where said, they are compared as given (not
// cleaned, links not resolved).
namespace FileOps {

// `path` relative to `root` when it lies below it; otherwise `path` itself
// (the root gives its own absolute path).
QString relative(const QString& path, const QString& root);

// `path` is `root` or lies below it.
bool isInside(const QString& path, const QString& root);

// `path` when nothing stands there; otherwise the first free name of the
// form "base copia.ext", "base copia 2.ext", ... in the same folder.
QString uniqueURL(const QString& path);

// The item a name or relative path typed by the user stands for, created in
// `folder` of the project `root`; none when it is not acceptable: empty,
// absolute, holding "..", not strictly inside the project, holding a NUL
// character (no file name can), or reaching out of the project through a symbolic link that
// already exists on its way. The result is `folder` with the trimmed text
// appended.
std::optional<QString> target(const QString& name, const QString& folder, const QString& root);

// Whether `path`, with every link that exists on its way resolved, still
// lies strictly inside `root` (itself resolved). Parts of the path that do
// not exist yet are taken as written.
bool staysInside(const QString& path, const QString& root);

// Spaces and tabs removed from both ends (line breaks are kept).
QString trimBlanks(const QString& text);

// The extension of a file name: the part after its last dot, empty when
// there is none, when the name ends with the dot or when the only dot is the
// leading one of a hidden name (".gitignore" has none).
QString extension(const QString& name);

// Whether anything, a dangling link included, stands at `path`.
bool exists(const QString& path);

} // namespace FileOps
