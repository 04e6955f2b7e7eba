// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/FileText.h"

#include <QFile>

#include "base/FileIO.h"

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
    const Result<FileIO::Bounded, FileIO::ReadFailure> read = FileIO::readRegular(path, limit);
    // A file that opened but then failed to read shows as empty.
    if (!read)
        return read.failure() == FileIO::ReadFailure::unreadable ? std::optional(Content{QString(), false})
                                                                 : std::nullopt;
    return decode(read->data, read->truncated);
}

std::optional<FileText::Content> FileText::read(const QUrl& url, qint64 limit)
{
    if (!url.isLocalFile())
        return std::nullopt;
    return read(url.toLocalFile(), limit);
}
