// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QList>

// Writes ZIP files byte by byte, so tests can say exactly which field of
// which record is wrong. Little-endian throughout, as the format wants.
namespace ZipBuilder {

struct Entry
{
    QByteArray name;
    QByteArray body; // the bytes stored in the file (raw deflate for method 8)
    quint16 method = 0;
    std::optional<quint32> size;   // declared uncompressed size; body size when absent
    bool zip64 = false;            // 0xFFFFFFFF in the central header, values in an extra block
    std::optional<quint64> offset; // local header offset to declare; the real one when absent
    QByteArray extra;              // central extra-field bytes placed before any ZIP64 block
};

struct Options
{
    QByteArray comment;
    bool zip64End = false;                // ZIP64 end record and locator, 0xFFFFFFFF offset in the end record
    std::optional<quint64> declaredCount; // entry count to declare; the real one when absent
    QByteArray trailer;                   // bytes appended after the end record
    // With zip64End: the end record keeps the real 32-bit size and offset and
    // gives 0xFFFF as its count only above 65,535 entries, as Info-ZIP and
    // Python write archives of many entries under 4 GiB.
    bool realOffset = false;
};

inline void put(QByteArray& out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A raw DEFLATE stream of `data`: Qt's zlib stream without its 4-byte
// length prefix, 2-byte header and 4-byte checksum.
inline QByteArray deflate(const QByteArray& data)
{
    const QByteArray z = qCompress(data, 9);
    return z.mid(6, z.size() - 10);
}

inline Entry deflated(const QByteArray& name, const QByteArray& content)
{
    return Entry{name, deflate(content), 8, quint32(content.size())};
}

inline QByteArray build(const QList<Entry>& entries, const Options& options = {})
{
    QByteArray out;
    QList<quint64> offsets;
    for (const Entry& e : entries) {
        offsets.append(quint64(out.size()));
        put(out, 0x04034b50, 4);
        put(out, 20, 2);
        put(out, 0, 2);
        put(out, e.method, 2);
        put(out, 0, 4); // time, date
        put(out, 0, 4); // CRC-32, never checked
        put(out, quint32(e.body.size()), 4);
        put(out, e.size.value_or(quint32(e.body.size())), 4);
        put(out, quint64(e.name.size()), 2);
        put(out, 0, 2);
        out.append(e.name);
        out.append(e.body);
    }
    const quint64 cdOffset = quint64(out.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const quint64 offset = e.offset.value_or(offsets[i]);
        QByteArray extra = e.extra;
        if (e.zip64) {
            put(extra, 0x0001, 2);
            put(extra, 24, 2);
            put(extra, e.size.value_or(quint32(e.body.size())), 8);
            put(extra, quint64(e.body.size()), 8);
            put(extra, offset, 8);
        }
        put(out, 0x02014b50, 4);
        put(out, 20, 2);
        put(out, 20, 2);
        put(out, 0, 2);
        put(out, e.method, 2);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, e.zip64 ? 0xFFFFFFFF : quint64(e.body.size()), 4);
        put(out, e.zip64 ? 0xFFFFFFFF : e.size.value_or(quint32(e.body.size())), 4);
        put(out, quint64(e.name.size()), 2);
        put(out, quint64(extra.size()), 2);
        put(out, 0, 2);
        put(out, 0, 2);
        put(out, 0, 2);
        put(out, 0, 4);
        put(out, e.zip64 ? 0xFFFFFFFF : offset, 4);
        out.append(e.name);
        out.append(extra);
    }
    const quint64 cdSize = quint64(out.size()) - cdOffset;
    const quint64 count = options.declaredCount.value_or(quint64(entries.size()));
    if (options.zip64End) {
        const quint64 end64 = quint64(out.size());
        put(out, 0x06064b50, 4);
        put(out, 44, 8);
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, count, 8);
        put(out, count, 8);
        put(out, cdSize, 8);
        put(out, cdOffset, 8);
        put(out, 0x07064b50, 4);
        put(out, 0, 4);
        put(out, end64, 8);
        put(out, 1, 4);
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    const bool markers = options.zip64End && !options.realOffset;
    const quint64 count16 = markers || count > 0xFFFF ? 0xFFFF : count;
    put(out, count16, 2);
    put(out, count16, 2);
    put(out, markers ? 0xFFFFFFFF : cdSize, 4);
    put(out, markers ? 0xFFFFFFFF : cdOffset, 4);
    put(out, quint64(options.comment.size()), 2);
    out.append(options.comment);
    out.append(options.trailer);
    return out;
}

// Offset of the first central directory header in `zip`.
inline qsizetype centralDirectory(const QByteArray& zip)
{
    return zip.indexOf(QByteArray::fromHex("504b0102"));
}

} // namespace ZipBuilder
