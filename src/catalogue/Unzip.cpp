// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Unzip.h"

#include "catalogue/MappedRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <zlib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

std::atomic<qint64> Unzip::maxEntrySize{1'500'000'000};
std::atomic<qint64> Unzip::maxTotalSize{3'000'000'000};

namespace {

using Unzip::Fault;
using Unzip::Outcome;

constexpr quint32 kEndSig = 0x06054b50;
constexpr quint32 kLocatorSig = 0x07064b50;
constexpr quint32 kEnd64Sig = 0x06064b50;
constexpr quint32 kCentralSig = 0x02014b50;
constexpr quint32 kLocalSig = 0x04034b50;
constexpr quint64 kEndSize = 22;
constexpr quint64 kLongestComment = 65535;
constexpr quint64 kCentralSize = 46;
constexpr quint64 kLocalSize = 30;
constexpr quint64 kMaxEntries = 1'000'000;
constexpr quint32 kMarker32 = 0xFFFFFFFF;
constexpr quint32 kMarker16 = 0xFFFF;
constexpr qsizetype kSlice = 65536;

// The mapped (or, where mapping is refused, read) bytes of the ZIP file.
// Every read goes through the checked accessors, which report a field that
// does not lie wholly inside the file instead of reading past it.
class Bytes
{
public:
    Bytes(const uchar* data, quint64 size) : m_data(data), m_size(size) {}

    quint64 size() const { return m_size; }
    const uchar* at(quint64 off) const { return m_data + off; }

    // True when [off, off + len) lies inside the file; no overflow for any
    // off and len.
    bool has(quint64 off, quint64 len) const { return off <= m_size && m_size - off >= len; }

    bool u16(quint64 off, quint64& v) const { return read(off, 2, v); }
    bool u32(quint64 off, quint64& v) const { return read(off, 4, v); }
    bool u64(quint64 off, quint64& v) const { return read(off, 8, v); }
    bool sig(quint64 off, quint32 expected) const
    {
        quint64 v = 0;
        return u32(off, v) && v == expected;
    }

private:
    bool read(quint64 off, int len, quint64& v) const
    {
        if (!has(off, quint64(len)))
            return false;
        v = 0;
        for (int i = len - 1; i >= 0; --i)
            v = (v << 8) | m_data[off + quint64(i)];
        return true;
    }

    const uchar* m_data;
    quint64 m_size;
};

Outcome bad()
{
    return {Fault::Bad, {}};
}

// Raw DEFLATE into `out`, in 64 KiB slices of input and output. Output that
// would take the total past `limit` is dropped when produced and no further
// input is fed, so what is kept never exceeds the bound.
Outcome inflateInto(const uchar* in, quint64 len, qint64 limit, QIODevice& out, qint64& produced)
{
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return {Fault::Inflate, QStringLiteral("zlib")};
    struct End
    {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&zs};

    std::vector<uchar> buffer(kSlice);
    bool tooBig = false;
    bool ended = false;
    quint64 fed = 0;
    produced = 0;

    // The sink: keeps a chunk or marks the output as too big.
    auto sink = [&](qint64 chunk) -> bool {
        if (chunk == 0 || tooBig)
            return true;
        if (chunk > limit - produced) {
            tooBig = true;
            return true;
        }
        if (out.write(reinterpret_cast<const char*>(buffer.data()), chunk) != chunk)
            return false;
        produced += chunk;
        return true;
    };

    while (fed < len && !ended) {
        if (tooBig)
            return bad();
        const quint64 slice = std::min<quint64>(kSlice, len - fed);
        zs.next_in = const_cast<Bytef*>(in + fed);
        zs.avail_in = uInt(slice);
        fed += slice;
        do {
            zs.next_out = buffer.data();
            zs.avail_out = uInt(kSlice);
            const int r = inflate(&zs, Z_NO_FLUSH);
            if (r == Z_STREAM_END)
                ended = true;
            else if (r == Z_BUF_ERROR)
                break; // no progress possible with what was given
            else if (r != Z_OK)
                return {Fault::Inflate, QString::fromUtf8(zs.msg ? zs.msg : "inflate")};
            if (!sink(kSlice - qint64(zs.avail_out)))
                return {Fault::Write, out.errorString()};
            if (tooBig)
                break;
        } while (!ended && (zs.avail_in > 0 || zs.avail_out == 0));
    }
    if (tooBig)
        return bad();
    // All input was given and every pending output drained above; a stream
    // that has not reached its final block is truncated.
    if (!ended)
        return {Fault::Inflate, QStringLiteral("incomplete deflate stream")};
    return {};
}

bool unsafeName(const QString& name)
{
    return name.endsWith(u'/') || name.contains(QLatin1String("..")) || name.startsWith(u'/')
           || name.contains(QChar(u'\0'));
}

Outcome extractFrom(const Bytes& zip, const Unzip::EntryFilter& entries, const QString& target)
{
    const quint64 count = zip.size();
    if (count < kEndSize)
        return bad();

    // The end record: searched backwards over the longest possible comment.
    const quint64 lowest = count > kEndSize + kLongestComment ? count - kEndSize - kLongestComment : 0;
    quint64 end = count - kEndSize;
    bool found = false;
    for (;;) {
        if (zip.sig(end, kEndSig)) {
            found = true;
            break;
        }
        if (end == lowest)
            break;
        --end;
    }
    if (!found)
        return bad();

    quint64 total = 0;
    quint64 cdOffset = 0;
    if (!zip.u16(end + 10, total) || !zip.u32(end + 16, cdOffset))
        return bad();

    // The ZIP64 end record, found through the locator just before the end
    // record. With the 32-bit offset at its marker it must be there and
    // whole. Otherwise it is used whenever it agrees with the end record:
    // Info-ZIP and Python add it to an archive of more than 65,535 entries
    // under 4 GiB, with 0xFFFF as the 16-bit count but the real 32-bit
    // offset, and the 16-bit count alone would lose every later entry. A
    // record that disagrees (another offset, a 16-bit count that is neither
    // the marker nor the low bits of the 64-bit one) is not this archive's,
    // and the 32-bit values stay.
    if (end >= 20 && zip.sig(end - 20, kLocatorSig)) {
        quint64 end64 = 0, total64 = 0, offset64 = 0;
        const bool whole = zip.u64(end - 20 + 8, end64) && zip.sig(end64, kEnd64Sig) && zip.u64(end64 + 32, total64)
                           && zip.u64(end64 + 48, offset64);
        if (cdOffset == kMarker32) {
            if (!whole)
                return bad();
            total = total64;
            cdOffset = offset64;
        } else if (whole && offset64 == cdOffset && (total == kMarker16 || total == (total64 & kMarker16))) {
            total = total64;
        }
    }
    if (total > kMaxEntries)
        return bad();
    if (total == 0)
        return {};

    const qint64 totalBound = Unzip::maxTotalSize.load();
    qint64 written = 0;
    quint64 pos = cdOffset;
    for (quint64 i = 0; i < total; ++i) {
        if (!zip.sig(pos, kCentralSig) || !zip.has(pos, kCentralSize))
            return bad();
        quint64 method = 0, csize = 0, usize = 0, nameLen = 0, extraLen = 0, commentLen = 0, local = 0;
        zip.u16(pos + 10, method);
        zip.u32(pos + 20, csize);
        zip.u32(pos + 24, usize);
        zip.u16(pos + 28, nameLen);
        zip.u16(pos + 30, extraLen);
        zip.u16(pos + 32, commentLen);
        zip.u32(pos + 42, local);
        if (!zip.has(pos + kCentralSize, nameLen + extraLen + commentLen))
            return bad();
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(zip.at(pos + kCentralSize)), qsizetype(nameLen));

        // ZIP64 extended information: each 8-byte value is present only
        // when its 32-bit field is the marker, in this order.
        const bool wantUsize = usize == kMarker32;
        const bool wantCsize = csize == kMarker32;
        const bool wantLocal = local == kMarker32;
        const quint64 extra = pos + kCentralSize + nameLen;
        for (quint64 off = 0; extraLen - off >= 4;) {
            quint64 id = 0, dataLen = 0;
            zip.u16(extra + off, id);
            zip.u16(extra + off + 2, dataLen);
            if (dataLen > extraLen - off - 4) {
                // The sizes and offset must come from the header itself; any
                // other block is ignored, and one running past the field
                // simply ends the walk.
                if (id == 0x0001)
                    return bad();
                break;
            }
            if (id == 0x0001) {
                quint64 v = extra + off + 4;
                const quint64 vEnd = v + dataLen;
                for (auto [want, field] : {std::pair{wantUsize, &usize}, {wantCsize, &csize}, {wantLocal, &local}}) {
                    if (!want)
                        continue;
                    if (vEnd - v < 8 || !zip.u64(v, *field))
                        return bad();
                    v += 8;
                }
            }
            off += 4 + dataLen;
        }
        pos += kCentralSize + nameLen + extraLen + commentLen;

        if (!entries(name) || unsafeName(name))
            continue;

        const qint64 entryBound = Unzip::maxEntrySize.load();
        if (entryBound < 0 || csize > quint64(entryBound) || usize > quint64(entryBound))
            return bad();

        quint64 localNameLen = 0, localExtraLen = 0;
        if (!zip.sig(local, kLocalSig) || !zip.has(local, kLocalSize))
            return bad();
        zip.u16(local + 26, localNameLen);
        zip.u16(local + 28, localExtraLen);
        if (!zip.has(local + kLocalSize, localNameLen + localExtraLen))
            return bad();
        const quint64 start = local + kLocalSize + localNameLen + localExtraLen;
        if (!zip.has(start, csize))
            return bad();
        if (method != 0 && method != 8)
            return bad();

        const qint64 room = totalBound - written;
        if (room < 0 || (method == 0 && csize > quint64(room)))
            return bad();

        const QString path = target + u'/' + name;
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent))
            return {Fault::Folder, QStringLiteral("%1: %2").arg(parent, QString::fromLocal8Bit(std::strerror(errno)))};
        // Written beside the target and renamed over it, so an entry that
        // fails half-way leaves no partial file and an earlier one of the
        // same name stays whole. Not flushed to disk: extraction feeds a
        // folder that the caller reads and removes.
        QTemporaryFile file(parent + QLatin1String("/.unzip-XXXXXX"));
        if (!file.open())
            return {Fault::Write, file.errorString()};
        if (method == 0) {
            for (quint64 done = 0; done < csize;) {
                const qint64 chunk = qint64(std::min<quint64>(quint64(kSlice) * 16, csize - done));
                if (file.write(reinterpret_cast<const char*>(zip.at(start + done)), chunk) != chunk)
                    return {Fault::Write, file.errorString()};
                done += quint64(chunk);
            }
            written += qint64(csize);
        } else {
            qint64 produced = 0;
            const Outcome inflated = inflateInto(zip.at(start), csize, std::min(entryBound, room), file, produced);
            if (!inflated.ok())
                return inflated;
            written += produced;
        }
        file.close();
        if (file.error() != QFileDevice::NoError)
            return {Fault::Write, file.errorString()};
        if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
            return {Fault::Write, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
        file.setAutoRemove(false);
    }
    return {};
}

} // namespace

Unzip::Outcome Unzip::extract(const QString& zipFile, const EntryFilter& entries, const QString& target)
{
    // Only a regular file: opening a named pipe in its place would wait for
    // a writer for ever, and the import would never end.
    const QFileInfo info(zipFile);
    if (info.exists() && !info.isFile())
        return {Fault::Read, QStringLiteral("%1: %2").arg(zipFile, QString::fromLocal8Bit(std::strerror(EINVAL)))};
    QFile file(zipFile);
    if (!file.open(QIODevice::ReadOnly))
        return {Fault::Read, file.errorString()};
    const qint64 size = file.size();
    if (size < qint64(kEndSize))
        return bad();
    if (const uchar* mapped = file.map(0, size)) {
        // The user's file: another program may shorten it meanwhile, and
        // what was cut then reads as zeros, which fails its checksum.
        const MappedReadGuard guard(mapped, size_t(size));
        return extractFrom(Bytes(mapped, quint64(size)), entries, target);
    }
    // A file that cannot be mapped (a pipe, some file systems) is read whole.
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {Fault::Read, file.errorString()};
    return extractFrom(Bytes(reinterpret_cast<const uchar*>(data.constData()), quint64(data.size())), entries, target);
}
