// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/FileText.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {

// Reads up to `want` bytes into a buffer that grows only as the file
// delivers, so a small file never costs a buffer of the full limit. Short
// reads (network and FUSE file systems deliver in pieces) are continued
// until the file ends; a read error gives empty data.
QByteArray readUpTo(int fd, qint64 want, qint64 sizeHint)
{
    QByteArray data;
    qint64 capacity = std::min<qint64>(want, std::max<qint64>(sizeHint + 1, 64 * 1024));
    data.resize(capacity);
    qint64 got = 0;
    while (got < want) {
        if (got == capacity) {
            capacity = std::min<qint64>(want, capacity * 2);
            data.resize(capacity);
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(capacity - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        if (n == 0)
            break;
        got += n;
    }
    data.truncate(got);
    return data;
}

} // namespace

bool FileText::isUtf8(const char* bytes, qsizetype size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c == 0xE0) {
            extra = 2;
            lo = 0xA0;
        } else if (c == 0xED) {
            extra = 2;
            hi = 0x9F; // U+D800..U+DFFF are not characters
        } else if (c >= 0xE1 && c <= 0xEF) {
            extra = 2;
        } else if (c == 0xF0) {
            extra = 3;
            lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            extra = 3;
        } else if (c == 0xF4) {
            extra = 3;
            hi = 0x8F;
        } else {
            return false;
        }
        if (size - i <= extra)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

std::optional<FileText::Content> FileText::decode(const QByteArray& head, bool truncated)
{
    if (head.contains('\0'))
        return std::nullopt;
    // Cut by the limit, the last character may have lost up to three of its
    // bytes: drop them rather than fall back to Latin-1 for the whole text.
    const int attempts = truncated ? 4 : 1;
    for (int drop = 0; drop < attempts && drop <= head.size(); ++drop) {
        const qsizetype size = head.size() - drop;
        if (!isUtf8(head.constData(), size))
            continue;
        qsizetype start = 0;
        if (size >= 3 && head.startsWith("\xEF\xBB\xBF"))
            start = 3;
        return Content{QString::fromUtf8(head.constData() + start, size - start), truncated};
    }
    return Content{QString::fromLatin1(head), truncated};
}

std::optional<FileText::Content> FileText::read(const QString& path, qint64 limit)
{
    limit = std::clamp<qint64>(limit, 0, std::numeric_limits<qint64>::max() - 1);
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return std::nullopt;
    // Non-blocking open: should the path be swapped for a named pipe after
    // someone checked it, the open still returns at once, and the check on
    // the open descriptor below refuses it.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    QByteArray data = readUpTo(fd, limit + 1, qint64(st.st_size));
    ::close(fd);

    const bool truncated = data.size() > limit;
    if (truncated)
        data.truncate(limit);
    return decode(data, truncated);
}

std::optional<FileText::Content> FileText::read(const QUrl& url, qint64 limit)
{
    if (!url.isLocalFile())
        return std::nullopt;
    return read(url.toLocalFile(), limit);
}
