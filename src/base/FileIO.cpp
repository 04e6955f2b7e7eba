// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/L10n.h"
#include "base/UniqueFd.h"

namespace {

std::atomic<qint64> g_freeForTesting{-1};

// How much of `wanted` bytes the next write may put on disk: all of it,
// unless a test set a free-space limit.
size_t allowance(size_t wanted)
{
    qint64 free = g_freeForTesting.load();
    for (;;) {
        if (free < 0)
            return wanted;
        const qint64 take = std::min<qint64>(free, qint64(wanted));
        if (take == 0)
            return 0;
        if (g_freeForTesting.compare_exchange_weak(free, free - take))
            return size_t(take);
    }
}

QString reason(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return FileIO::noSpaceReason();
    return qt_error_string(error);
}

Error failure(const QString& path, int error)
{
    return Error{tr_("No se pudo escribir %1: %2").arg(path, reason(error))};
}

// The file a save replaces: `path`, or the end of the chain of links at it.
QString finalPath(const QString& path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            break;
        target = next;
    }
    return target;
}

mode_t currentUmask()
{
    // Read, not set: umask() would change it for every thread meanwhile.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t mode = 0;
    if (p & (QFileDevice::ReadOwner | QFileDevice::ReadUser))
        mode |= S_IRUSR;
    if (p & (QFileDevice::WriteOwner | QFileDevice::WriteUser))
        mode |= S_IWUSR;
    if (p & (QFileDevice::ExeOwner | QFileDevice::ExeUser))
        mode |= S_IXUSR;
    if (p & QFileDevice::ReadGroup)
        mode |= S_IRGRP;
    if (p & QFileDevice::WriteGroup)
        mode |= S_IWGRP;
    if (p & QFileDevice::ExeGroup)
        mode |= S_IXGRP;
    if (p & QFileDevice::ReadOther)
        mode |= S_IROTH;
    if (p & QFileDevice::WriteOther)
        mode |= S_IWOTH;
    if (p & QFileDevice::ExeOther)
        mode |= S_IXOTH;
    return mode;
}

// Writes all of `data` to `fd`; 0 or the errno of the failure.
int writeWhole(int fd, const QByteArray& data)
{
    const char* at = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const size_t chunk = allowance(size_t(std::min<qint64>(left, qint64(1) << 30)));
        if (chunk == 0)
            return ENOSPC;
        const ssize_t n = ::write(fd, at, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        at += n;
        left -= n;
    }
    return 0;
}

void syncFolder(const QByteArray& folder)
{
    // Makes the rename itself durable. The new file is in place by now
    // whatever this returns, so a failure (some file systems refuse to sync
    // a folder) changes nothing for the caller.
    UniqueFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        (void)::fsync(dir.fd);
}

} // namespace

QString FileIO::noSpaceReason()
{
    return tr_("no queda espacio en el disco");
}

bool FileIO::isNoSpace(const Error& error)
{
    return error.message.endsWith(QLatin1String(": ") + noSpaceReason());
}

Result<void> FileIO::saveAtomically(const QString& path, const QByteArray& data, const SaveOptions& options)
{
    const QString target = finalPath(path);
    const QString parent = QFileInfo(target).absolutePath();
    if (options.makeParents && !QFileInfo::exists(parent)) {
        if (!makeFolder(parent, options.privateFolder ? 0700 : 0))
            return Error{tr_("No se pudo crear la carpeta %1").arg(parent)};
    }
    const QByteArray finalName = QFile::encodeName(target);

    mode_t mode = 0;
    struct stat old
    {
    };
    if (options.permissions != QFileDevice::Permissions{})
        mode = modeOf(options.permissions);
    else if (::stat(finalName.constData(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    else
        mode = 0666 & ~currentUmask();

    // The temporary is held locked until the rename, so that the removal of
    // stale temporaries at another start leaves it alone. One that such a
    // removal locked first (between its creation and the lock) is going:
    // a fresh one is made.
    QByteArray temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < 8 && fd.fd < 0; ++attempt) {
        temporary = finalName + ".XXXXXX";
        fd.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd.fd < 0)
            return failure(path, errno);
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            fd.reset();
            ::unlink(temporary.constData());
            if (error != EWOULDBLOCK)
                return failure(path, error);
        }
    }
    if (fd.fd < 0)
        return failure(path, EWOULDBLOCK);
    const auto abandon = [&](int error) -> Result<void> {
        fd.reset();
        ::unlink(temporary.constData());
        return failure(path, error);
    };

    if (::fchmod(fd.fd, mode) != 0)
        return abandon(errno);
    if (const int error = writeWhole(fd.fd, data))
        return abandon(error);
    if (::fsync(fd.fd) != 0)
        return abandon(errno);
    struct stat written
    {
    };
    if (::fstat(fd.fd, &written) != 0)
        return abandon(errno);
    if (written.st_size != data.size())
        return abandon(EIO);
    if (::close(std::exchange(fd.fd, -1)) != 0 && errno != EINTR) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failure(path, error);
    }
    if (::rename(temporary.constData(), finalName.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failure(path, error);
    }
    syncFolder(QFile::encodeName(parent));
    return {};
}

Result<QByteArray> FileIO::readAll(const QString& path, qint64 limit)
{
    // Only regular files: opening a named pipe put in a file's place would
    // block the caller (often the GUI thread) until someone writes to it.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return Error{tr_("No se pudo leer %1: no es un archivo").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{tr_("No se pudo leer %1: %2").arg(path, file.errorString())};
    QByteArray data = limit < 0 ? file.readAll() : file.read(limit);
    if (file.error() != QFileDevice::NoError)
        return Error{tr_("No se pudo leer %1: %2").arg(path, file.errorString())};
    return data;
}

Result<FileIO::Bounded, FileIO::ReadFailure> FileIO::readRegular(const QString& path, qint64 limit, Links links)
{
    limit = std::clamp<qint64>(limit, 0, std::numeric_limits<qint64>::max() - 1);
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return ReadFailure::cannotOpen;
    const int noFollow = links == Links::refuseLast ? O_NOFOLLOW : 0;
    UniqueFd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow));
    if (fd.fd < 0)
        return ReadFailure::cannotOpen;
    struct stat st
    {
    };
    if (::fstat(fd.fd, &st) != 0)
        return ReadFailure::unreadable;
    if (!S_ISREG(st.st_mode))
        return ReadFailure::notRegular;
    const int flags = ::fcntl(fd.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK);

    // Sized from the file's own size, grown if it grows while read.
    const qint64 want = limit + 1;
    Bounded out;
    qint64 capacity = std::min<qint64>(want, std::max<qint64>(qint64(st.st_size) + 1, 64 * 1024));
    out.data.resize(qsizetype(capacity));
    qint64 got = 0;
    while (got < want) {
        if (got == capacity) {
            capacity = std::min<qint64>(want, capacity * 2);
            out.data.resize(qsizetype(capacity));
        }
        const ssize_t n = ::read(fd.fd, out.data.data() + got, size_t(capacity - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ReadFailure::unreadable;
        }
        if (n == 0)
            break;
        got += n;
    }
    out.truncated = got > limit;
    out.data.truncate(qsizetype(std::min(got, limit)));
    return out;
}

int FileIO::removeStaleTemporaries(const QString& folder, const QStringList& ownNames)
{
    if (ownNames.isEmpty())
        return 0;
    QStringList shapes;
    for (const QString& name : ownNames) {
        QString own =
            QRegularExpression::wildcardToRegularExpression(name, QRegularExpression::UnanchoredWildcardConversion);
        shapes << QStringLiteral("(?:%1)").arg(own);
    }
    const QRegularExpression shape(QStringLiteral("^(?:%1)\\.[A-Za-z0-9]{6}$").arg(shapes.join(QLatin1Char('|'))));

    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!shape.match(name).hasMatch())
            continue;
        const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + name);
        UniqueFd fd(::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened
        {
        };
        if (fd.fd < 0 || ::fstat(fd.fd, &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        // A save in progress holds its temporary locked.
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat named
        {
        };
        if (::lstat(file.constData(), &named) != 0 || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
            continue;
        if (::unlink(file.constData()) == 0)
            ++removed;
    }
    return removed;
}

int FileIO::copyData(int in, int out)
{
    bool kernelCopy = true;
    while (kernelCopy) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return 0;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
            return errno;
        kernelCopy = false; // go on from the current offsets with plain reads
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

bool FileIO::makeFolder(const QString& path, unsigned mode)
{
    if (!QDir().mkpath(path))
        return false;
    if (mode != 0 && ::chmod(QFile::encodeName(path).constData(), mode) != 0)
        return false;
    return true;
}

void FileIO::setFreeSpaceForTesting(qint64 bytes)
{
    g_freeForTesting.store(bytes < 0 ? -1 : bytes);
}
