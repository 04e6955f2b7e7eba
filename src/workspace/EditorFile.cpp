// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/EditorFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include "base/FileIO.h"

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

std::optional<qint64> EditorFile::size(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(encoded(path).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_size);
}

std::optional<EditorFile::Stamp> EditorFile::stamp(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(encoded(path).constData(), &st) != 0)
        return std::nullopt;
    Stamp s;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec);
    return s;
}

std::optional<QString> EditorFile::decodeUtf8(const QByteArray& bytes)
{
    // Keep a leading byte-order mark as a character: dropping it here would
    // make the next save write a different file.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

EditorFile::Read EditorFile::read(const QString& path, qint64 maxBytes)
{
    Read result;
    const QByteArray name = encoded(path);
    struct stat st
    {
    };
    if (::stat(name.constData(), &st) != 0)
        return result;
    if (!S_ISREG(st.st_mode)) {
        result.failure = Failure::notRegular;
        return result;
    }
    if (st.st_size > maxBytes) {
        result.failure = Failure::tooLarge;
        return result;
    }
    // Checked again once open: something else may have been put in the
    // file's place since the look above. A file that grew while being read
    // is refused like a large one.
    const Result<FileIO::Bounded, FileIO::ReadFailure> read = FileIO::readRegular(path, maxBytes);
    if (!read) {
        if (read.failure() == FileIO::ReadFailure::notRegular)
            result.failure = Failure::notRegular;
        return result;
    }
    if (read->truncated) {
        result.failure = Failure::tooLarge;
        return result;
    }
    const QByteArray& bytes = read->data;
    result.text = decodeUtf8(bytes);
    if (!result.text)
        result.failure = Failure::notText;
    return result;
}

bool EditorFile::save(const QString& path, const QString& text)
{
    const QByteArray name = encoded(path);
    std::optional<mode_t> mode;
    struct stat st
    {
    };
    if (::stat(name.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return false;
        // A write-protected file is not replaced behind its protection,
        // although the folder would allow a rename over it.
        if (::access(name.constData(), W_OK) != 0)
            return false;
        mode = st.st_mode & 07777;
    }
    FileIO::SaveOptions options;
    // A folder removed since the file was opened is not made again.
    options.makeParents = false;
    if (!QFileInfo(path).absoluteDir().exists())
        return false;
    if (!FileIO::saveAtomically(path, text.toUtf8(), options).ok())
        return false;
    if (mode)
        (void)::chmod(name.constData(), *mode);
    return true;
}
