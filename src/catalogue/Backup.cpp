// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Backup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include "base/L10n.h"
#include "catalogue/DirWalk.h"
#include "catalogue/Paths.h"

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Creates `folder` and its missing parents, like mkdir -p, on the path's own
// bytes: a folder name that is not UTF-8 must reach the archive as it is,
// not decoded and encoded again into another name.
bool makePath(const QByteArray& folder)
{
    struct stat st;
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0 && !makePath(folder.left(slash)))
        return false;
    return ::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST;
}

// What the change test reads of a file: its size and modification time. A
// size that cannot be read is `missingSize` (different for the two sides, so
// two missing sizes never compare equal).
struct Stamp
{
    bool exists = false;
    bool regular = false;
    qint64 size = -1;
    std::optional<timespec> mtime;
};

Stamp stampOf(const QByteArray& path, qint64 missingSize)
{
    Stamp s;
    s.size = missingSize;
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

double secondsBetween(const timespec& a, const timespec& b)
{
    return double(a.tv_sec - b.tv_sec) + double(a.tv_nsec - b.tv_nsec) / 1e9;
}

bool unchanged(const Stamp& source, const Stamp& copy)
{
    if (source.size != copy.size || !source.mtime || !copy.mtime)
        return false;
    const double d = secondsBetween(*source.mtime, *copy.mtime);
    return d < 1.0 && d > -1.0;
}

// Temporary names: "<name>.qvtmp-<pid>-<8 hex digits>". Unique to the
// writer, so two writers never share one, and never ending in ".jsonl" or
// ".json", so a leftover is never listed as a conversation.
constexpr char tempMark[] = ".qvtmp-";

// The mark, a pid and the digits add at most 27 bytes to a name, and a name
// may have 255: a longer one keeps only its first bytes in its temporary
// name, or its copy could never be written.
constexpr qsizetype tempNameKeeps = 200;

QByteArray tempNameFor(const QByteArray& path)
{
    const qsizetype nameStart = path.lastIndexOf('/') + 1;
    const QByteArray base = path.size() - nameStart > tempNameKeeps ? path.left(nameStart + tempNameKeeps) : path;
    return base + tempMark + QByteArray::number(qint64(::getpid())) + '-'
           + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
}

bool isTempName(const QByteArray& name)
{
    const qsizetype at = name.lastIndexOf(tempMark);
    if (at <= 0)
        return false;
    const QByteArray tail = name.mid(at + qsizetype(sizeof(tempMark)) - 1);
    const qsizetype dash = tail.indexOf('-');
    if (dash <= 0 || tail.size() - dash - 1 != 8)
        return false;
    for (qsizetype i = 0; i < dash; ++i)
        if (tail[i] < '0' || tail[i] > '9')
            return false;
    for (qsizetype i = dash + 1; i < tail.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

// Copies the rest of `in` to `out`; 0 or the error number.
int copyData(int in, int out)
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

enum class Place { replace, keepExisting };

// Moves the finished temporary file (or folder) to `path`. keepExisting
// never replaces what stands there (EEXIST then).
int placeAt(const QByteArray& temp, const QByteArray& path, Place place)
{
    if (place == Place::replace)
        return ::rename(temp.constData(), path.constData()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a hard link fails on an
    // existing name just the same.
    struct stat st;
    if (::lstat(temp.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::link(temp.constData(), path.constData()) == 0) {
        ::unlink(temp.constData());
        return 0;
    }
    if (::lstat(path.constData(), &st) == 0)
        return EEXIST;
    return ::rename(temp.constData(), path.constData()) == 0 ? 0 : errno;
}

// Writes a whole copy of the regular file `source` to `destination`: into a
// temporary file beside it, stamped with `mtime` (the source's own when
// none is given), flushed to disk, then moved into place. On failure the
// temporary file is gone and `destination` is as it was. 0 or the error.
int writeCopy(const QByteArray& source, const QByteArray& destination, Place place, std::optional<timespec> mtime)
{
    // O_NONBLOCK: a FIFO put in place of a log must not hang the pass.
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return errno;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    if (!mtime)
        mtime = st.st_mtim;

    const QByteArray temp = tempNameFor(destination);
    const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int error = copyData(in, out);
    ::close(in);
    if (error == 0) {
        // Stamped before the move, so the copy appears with its final time.
        const timespec times[2] = {{0, UTIME_OMIT}, *mtime};
        (void)::futimens(out, times);
        if (::fdatasync(out) != 0)
            error = errno;
    }
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = placeAt(temp, destination, place);
    if (error != 0)
        ::unlink(temp.constData());
    return error;
}

// The archive lock: one backup pass at a time, across threads and
// processes (flock locks belong to the open file, not to the process). A
// holder that stops answering must not stop backups for good, so after
// waiting long enough the pass goes on unlocked; the unique temporary
// names keep that safe, it only skips clearing leftovers.
class ArchiveLock
{
public:
    ArchiveLock()
    {
        const QByteArray path = native(Paths::support() + QLatin1String("/archivo.lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        QDeadlineTimer deadline(300 * 1000);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            if (deadline.hasExpired())
                return;
            QThread::msleep(50);
        }
    }
    ~ArchiveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

struct Pass
{
    bool locked = false;
    QSet<QByteArray> swept; // archive folders cleared of leftovers in this pass
};

// Temporary files left by an interrupted pass: removed from a folder the
// first time this pass writes into it, and only while the lock is held, so
// no other pass can be writing one of them.
void sweepLeftovers(Pass& pass, const QByteArray& folder)
{
    if (!pass.locked || pass.swept.contains(folder))
        return;
    pass.swept.insert(folder);
    const auto entries = DirWalk::list(folder);
    if (!entries)
        return;
    for (const DirWalk::Entry& e : *entries)
        if (e.kind == DirWalk::Kind::file && !e.link && isTempName(e.name))
            ::unlink(QByteArray(folder + '/' + e.name).constData());
}

// The change test and copy of one tool file. True when it copied.
bool copyIfChanged(Pass& pass, const QByteArray& source, const QByteArray& destination)
{
    const Stamp from = stampOf(source, -1);
    if (from.exists && !from.regular)
        return false;
    const Stamp to = stampOf(destination, -2);
    if (unchanged(from, to))
        return false;
    const QByteArray folder = parentOf(destination);
    (void)makePath(folder);
    sweepLeftovers(pass, folder);
    // The time read before the copy: if the tool writes while it runs, the
    // next pass sees a difference and copies again.
    return writeCopy(source, destination, Place::replace, from.mtime) == 0;
}

// A path component of a record that is safe to join to a folder: never
// empty, "." or "..", and without a slash.
bool safeComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(QChar(u'\0'));
}

bool safeRelPath(const QString& relPath)
{
    if (relPath.isEmpty())
        return false;
    const QStringList parts = relPath.split(u'/');
    for (const QString& part : parts)
        if (!safeComponent(part))
            return false;
    return true;
}

bool existsAt(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

bool isFolder(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies the archived folder `from` back whole as `to`: built under a
// temporary name beside `to` and moved into place only when complete, so the
// tool never sees half a folder; never replaces an existing `to`.
void copyFolderBack(const QByteArray& from, const QByteArray& to)
{
    const QByteArray temp = tempNameFor(to);
    if (::mkdir(temp.constData(), 0755) != 0)
        return;
    bool ok = true;
    DirWalk::walkFiles(from, [&](const QByteArray& rel, DirWalk::Kind kind) {
        if (!ok || kind != DirWalk::Kind::file)
            return;
        const qsizetype slash = rel.lastIndexOf('/');
        if (isTempName(slash < 0 ? rel : rel.mid(slash + 1)))
            return;
        const QByteArray target = temp + '/' + rel;
        if (slash >= 0 && !makePath(temp + '/' + rel.left(slash))) {
            ok = false;
            return;
        }
        ok = writeCopy(from + '/' + rel, target, Place::keepExisting, std::nullopt) == 0;
    });
    if (!ok || placeAt(temp, to, Place::keepExisting) != 0) {
        std::error_code ignored; // on the path's bytes, like the copy itself
        std::filesystem::remove_all(temp.toStdString(), ignored);
    }
}

} // namespace

int Backup::run()
{
    Paths::ensure();
    const ArchiveLock lock;
    Pass pass;
    pass.locked = lock.held();
    int count = 0;
    const QByteArray archive = native(Paths::archive());

    // Codex logs, at any depth below sessions/.
    const QByteArray codex = native(Paths::codexDir());
    const QByteArray sessions = codex + "/sessions";
    DirWalk::walkFiles(sessions, [&](const QByteArray& rel, DirWalk::Kind) {
        if (rel.endsWith(".jsonl") && copyIfChanged(pass, sessions + '/' + rel, archive + "/codex/sessions/" + rel))
            ++count;
    });
    // Codex's thread-name index; not a conversation, never counted.
    (void)copyIfChanged(pass, codex + "/session_index.jsonl", archive + "/codex/session_index.jsonl");

    // Claude transcripts directly in each project folder, plus every file in
    // the project's sub-folders (a session's own folder), uncounted.
    const QByteArray projects = native(Paths::claudeDir()) + "/projects";
    if (const auto folders = DirWalk::list(projects)) {
        for (const DirWalk::Entry& project : *folders) {
            // The archive keeps its Codex and ChatGPT folders beside the
            // project folders; a project of either name would write into
            // them and replace their copies.
            if (project.kind != DirWalk::Kind::folder || project.name == "codex" || project.name == "chatgpt")
                continue;
            const QByteArray from = projects + '/' + project.name;
            const QByteArray to = archive + '/' + project.name;
            const auto entries = DirWalk::list(from);
            if (!entries)
                continue;
            for (const DirWalk::Entry& e : *entries) {
                if (e.name.endsWith(".jsonl")) {
                    if (copyIfChanged(pass, from + '/' + e.name, to + '/' + e.name))
                        ++count;
                } else if (e.kind == DirWalk::Kind::folder && !isTempName(e.name)) {
                    // A temporary folder here is what an interrupted
                    // restore left; it is no session's folder.
                    const QByteArray sub = from + '/' + e.name;
                    DirWalk::walkFiles(sub, [&](const QByteArray& rel, DirWalk::Kind kind) {
                        if (kind != DirWalk::Kind::folder)
                            (void)copyIfChanged(pass, sub + '/' + rel, to + '/' + e.name + '/' + rel);
                    });
                }
            }
        }
    }
    return count;
}

Result<void> Backup::restore(const SessionInfo& session)
{
    QString root;
    QString archived;
    switch (session.source) {
    case Source::chatgpt:
        return {};
    case Source::claude:
        root = Paths::claudeDir() + QLatin1String("/projects");
        archived = Paths::archive();
        break;
    case Source::codex:
        root = Paths::codexDir() + QLatin1String("/sessions");
        archived = Paths::archive() + QLatin1String("/codex/sessions");
        break;
    }
    // The record may come from the scan cache on disk: a path that could
    // climb out of the tool's folder is refused.
    if (!safeRelPath(session.relPath))
        return Error{tr_("No se pudo restaurar «%1»: la ruta no es válida.").arg(session.relPath)};

    const QByteArray destination = native(root + u'/' + session.relPath);
    const QString parent = QFile::decodeName(parentOf(destination));
    if (!QDir().mkpath(parent))
        return Error{tr_("No se pudo crear la carpeta %1").arg(parent)};

    if (!existsAt(destination)) {
        const int e = writeCopy(native(archived + u'/' + session.relPath), destination, Place::keepExisting,
                                std::nullopt);
        // EEXIST: the tool wrote its file meanwhile, which is what restoring wants.
        if (e != 0 && e != EEXIST)
            return Error{tr_("No se pudo restaurar %1: %2")
                             .arg(QFile::decodeName(destination), QString::fromLocal8Bit(std::strerror(e)))};
    }

    if (session.source == Source::claude && safeComponent(session.projectDir) && safeComponent(session.id)) {
        const QString folder = session.projectDir + u'/' + session.id;
        const QByteArray from = native(Paths::archive() + u'/' + folder);
        const QByteArray to = native(root + u'/' + folder);
        if (isFolder(from) && !existsAt(to) && QDir().mkpath(QFile::decodeName(parentOf(to))))
            copyFolderBack(from, to);
    }
    return {};
}
