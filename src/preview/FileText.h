// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QUrl>

// The one bounded reader behind every preview that shows text. It reads at
// most a given number of bytes of a regular file, whatever the file's size,
// refuses binary data and repairs a multi-byte character cut by the limit.
// Safe to call from any thread; it keeps no state.
namespace FileText {

// What a read gave: the decoded text, and whether the file holds more bytes
// than the limit.
struct Content
{
    QString text;
    bool truncated = false;

    friend bool operator==(const Content&, const Content&) = default;
};

// At most `limit` bytes of the file at `path` as text. No value when the
// file cannot be opened, is not a regular file (a named pipe, a socket, a
// device: they are never read, so the call cannot hang) or holds a zero byte
// in its first `limit` bytes. The bytes are read as UTF-8; when the limit cut
// a character of up to four bytes, that character is dropped whole; text that
// is not UTF-8 is read as ISO Latin-1. A leading UTF-8 byte-order mark is not
// part of the text. A read error after a successful open gives empty text,
// not truncated.
std::optional<Content> read(const QString& path, qint64 limit);
// The same for a URL: anything but a local file URL gives no value.
std::optional<Content> read(const QUrl& url, qint64 limit);

// The decoding step of read(), on bytes already in memory: `head` holds at
// most `limit` bytes and `truncated` says whether the file held more.
std::optional<Content> decode(const QByteArray& head, bool truncated);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut at the end).
bool isUtf8(const char* bytes, qsizetype size);

} // namespace FileText
