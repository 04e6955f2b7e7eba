// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// Reading a project file into the code workspace's text buffer and writing
// the buffer back. A user's file is read only when it is a regular file (a
// named pipe or a device put in its place is never opened for reading, so
// the caller never blocks), at most one byte past the limit, and taken as
// text only when it is valid UTF-8; a byte-order mark is kept in the text so
// that saving writes the same bytes back.
namespace EditorFile {

// Largest file the workspace opens as text.
inline constexpr qint64 openLimit = 2'000'000;

enum class Failure {
    unreadable, // missing, not permitted, or a read error
    notRegular, // a folder, a named pipe, a socket, a device
    tooLarge,   // more bytes than the limit
    notText,    // not valid UTF-8
};

struct Read
{
    std::optional<QString> text; // set when the file was read as text
    Failure failure = Failure::unreadable;
};

// The file's size in bytes (links followed); none when it cannot be read.
std::optional<qint64> size(const QString& path);

// What tells one version of a file on disk from another: the file's
// identity, its size and its modification time in nanoseconds (links
// followed). Another program that rewrites the file, or replaces it by a
// rename, changes at least one of them.
struct Stamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// None when nothing can be found at `path`.
std::optional<Stamp> stamp(const QString& path);

// Reads the whole file as UTF-8 text when it has at most `maxBytes` bytes.
Read read(const QString& path, qint64 maxBytes = openLimit);

// The text of `bytes` when they are valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// Writes `text` as UTF-8 over the file, atomically (a temporary file in the
// same folder renamed over it; a link is written through to its target),
// then gives the new file the old one's permission bits. Refuses a file the
// user may not write and a folder that no longer exists; false on any
// failure, and then the file on disk is as it was.
[[nodiscard]] bool save(const QString& path, const QString& text);

} // namespace EditorFile
