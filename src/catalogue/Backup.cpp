// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Backup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/PathComponent.h"
#include "base/Parallel.h"
#include "catalogue/DirWalk.h"
#include "catalogue/Paths.h"
#include "catalogue/Scanner.h"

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
    bool regular = false; // a regular file itself, not a link to one
    qint64 size = -1;
    std::optional<timespec> mtime;
    uid_t owner = 0;
    mode_t mode = 0;
};

// `statResult` is what stat()/fstatat() returned for `st`.
Stamp stampFrom(int statResult, const struct stat& st, qint64 missingSize)
{
    Stamp s;
    s.size = missingSize;
    if (statResult != 0)
        return s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.owner = st.st_uid;
    s.mode = st.st_mode;
    return s;
}

Stamp stampOf(const QByteArray& path, qint64 missingSize)
{
    struct stat st;
    const int r = ::lstat(path.constData(), &st);
    return stampFrom(r, st, missingSize);
}

// A folder the pass looks up many entries in: open once, so the attributes
// of an entry cost a lookup of its own name, not of the whole path. When the
// folder cannot be opened (it may not exist yet), paths are used instead.
class Root
{
public:
    explicit Root(QByteArray path) : m_path(std::move(path))
    {
        m_fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    Root(const Root& parent, const QByteArray& name) : m_path(parent.m_path + '/' + name)
    {
        // A folder below a root is taken as it stands, never through a link.
        m_fd = parent.m_fd >= 0
                   ? ::openat(parent.m_fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)
                   : ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    }
    ~Root()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    const QByteArray& path() const { return m_path; }
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    QByteArray join(const QByteArray& rel) const { return m_path + '/' + rel; }

    Stamp stamp(const QByteArray& rel, qint64 missingSize) const
    {
        if (m_fd < 0)
            return stampOf(join(rel), missingSize);
        struct stat st;
        const int r = ::fstatat(m_fd, rel.constData(), &st, AT_SYMLINK_NOFOLLOW);
        return stampFrom(r, st, missingSize);
    }

    std::optional<QList<DirWalk::Entry>> list() const
    {
        return m_fd >= 0 ? DirWalk::list(m_fd) : DirWalk::list(m_path);
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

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

// The error of a copy that came out shorter than the copy it would replace
// (the source was cut short while it was copied): the archive only grows,
// so it is not put in place. Not a failure of the pass.
constexpr int kShorterThanCopy = ENODATA;

// Writes a whole copy of the regular file `source` to `destination`: into a
// temporary file beside it, stamped with `mtime` (the source's own when
// none is given), flushed to disk and checked, then moved into place; a
// copy shorter than `atLeast` bytes is not. On failure (a full disk among
// others) the temporary file is gone and `destination` is as it was. 0 or
// the error.
int writeCopy(const QByteArray& source, const QByteArray& destination, Place place, std::optional<timespec> mtime,
              qint64 atLeast = 0)
{
    // O_NONBLOCK: a FIFO put in place of a log must not hang the pass.
    // O_NOFOLLOW: a link is never copied, whatever it points to.
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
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
    int error = FileIO::copyData(in, out);
    ::close(in);
    if (error == 0) {
        // Stamped before the move, so the copy appears with its final time.
        const timespec times[2] = {{0, UTIME_OMIT}, *mtime};
        (void)::futimens(out, times);
        if (::fsync(out) != 0)
            error = errno;
    }
    if (error == 0) {
        // What reached the disk, read back from the file itself.
        struct stat written;
        if (::fstat(out, &written) != 0)
            error = errno;
        else if (written.st_size < st.st_size || written.st_size < atLeast)
            error = written.st_size < atLeast ? kShorterThanCopy : EIO;
    }
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = placeAt(temp, destination, place);
    if (error != 0)
        ::unlink(temp.constData());
    return error;
}

std::atomic<bool> g_stopWaiting{false};

// The archive lock: one backup pass at a time, across threads and
// processes (flock locks belong to the open file, not to the process). A
// holder that stops answering must not stop backups for good, so after
// waiting long enough the pass goes on unlocked; the unique temporary
// names keep that safe, it only skips clearing leftovers.
class ArchiveLock
{
public:
    explicit ArchiveLock(int waitMs = 300 * 1000)
    {
        const QByteArray path = native(Paths::support() + QLatin1String("/archivo.lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        QDeadlineTimer deadline(waitMs);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            if (deadline.hasExpired() || g_stopWaiting.load())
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

// What the change test and copy found of one tool file.
struct Checked
{
    Stamp source; // read before any copy
    bool copied = false;
    bool failed = false;   // a copy was due and could not be written
    bool archived = false; // a copy stands at the destination afterwards
    // The archive copy is listed in place of the tool's file: the tool's
    // file is shorter than the copy (the archive only grows) or cannot be
    // read.
    bool copyStandsIn = false;
};

// Whether the calling process may read the file of `stamp`, `rel` below
// `from`: told by the mode bits for the owner's own file, asked of the
// kernel otherwise (groups, access lists).
bool readable(const Root& from, const QByteArray& rel, const Stamp& stamp)
{
    if (stamp.owner == ::geteuid() && (stamp.mode & S_IRUSR))
        return true;
    return from.isOpen() ? ::faccessat(from.fd(), rel.constData(), R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0
                         : ::access(from.join(rel).constData(), R_OK) == 0;
}

// Which archive file is being written: a conversation log (or the Codex
// index) at a place where the archive holds nothing but such logs, or a
// file of a Claude session's sub-folder, which may have any name.
enum class Copied { log, anyFile };

// The change test and copy of one tool file, `rel` below `from`, to the
// same relative path below `to`.
Checked copyIfChanged(Pass& pass, const Root& from, const Root& to, const QByteArray& rel, Copied what)
{
    Checked c;
    c.source = from.stamp(rel, -1);
    if (c.source.exists && !c.source.regular)
        return c;
    const Stamp copy = to.stamp(rel, -2);
    c.archived = copy.exists;
    // A log that can no longer be read, or is cut short (a crash, a full
    // disk, a tool's fault), never replaces its copy, which the listing
    // gives instead. (The files of a session's folder are the tool's to
    // rewrite as it likes.)
    const bool copyOfLog = what == Copied::log && copy.exists && copy.regular;
    if (copyOfLog && c.source.exists && !readable(from, rel, c.source)) {
        c.copyStandsIn = true;
        return c;
    }
    if (unchanged(c.source, copy))
        return c;
    if (copyOfLog && c.source.size < copy.size) {
        c.copyStandsIn = true;
        return c;
    }
    const QByteArray destination = to.join(rel);
    const QByteArray folder = parentOf(destination);
    (void)makePath(folder);
    sweepLeftovers(pass, folder);
    // "<name>.jsonl.tmp" is the temporary name of the plain scheme, which a
    // pass of another make may have left; no pass of ours writes it. Beside
    // a log it can be no copy of a tool file (only ".jsonl" files are copied
    // there), so it goes, under the lock like every leftover.
    if (what == Copied::log && pass.locked)
        (void)::unlink(QByteArray(destination + ".tmp").constData());
    // The time read before the copy: if the tool writes while it runs, the
    // next pass sees a difference and copies again.
    const int error = writeCopy(from.join(rel), destination, Place::replace, c.source.mtime,
                                what == Copied::log && copy.regular ? copy.size : 0);
    c.copied = error == 0;
    // A file the tool removed meanwhile, or cut short while it was copied,
    // is no failure of the pass.
    c.failed = error != 0 && error != ENOENT && error != kShorterThanCopy;
    c.archived = c.archived || c.copied;
    return c;
}

Backup::Listed listed(Source source, const QString& root, const QString& relPath, const QString& projectDir,
                      bool inOrigin, const Stamp& stamp, bool archived)
{
    Backup::Listed l;
    l.file.source = source;
    l.file.relPath = relPath;
    l.file.path = root + u'/' + relPath;
    l.file.projectDir = projectDir;
    l.file.inOrigin = inOrigin;
    if (stamp.exists) {
        l.size = stamp.size;
        l.modified = QDateTime::fromMSecsSinceEpoch(qint64(stamp.mtime->tv_sec) * 1000 + stamp.mtime->tv_nsec / 1000000,
                                                    Qt::UTC);
    }
    l.archived = archived;
    return l;
}

// A tool's file the listing takes, unless it vanished or stopped being a
// regular file since its folder was read (the archive copy then stands in).
bool listable(const Checked& c)
{
    return c.source.exists && c.source.regular && !c.copyStandsIn;
}

// The names in `archived` (sorted in place) that are not in `seen` (sorted
// in place): the archive copies whose tool file the pass did not list.
QList<QByteArray> onlyArchived(QList<QByteArray>& archived, QList<QByteArray>& seen)
{
    // The usual case, and cheap to see: a folder and its copy read in the
    // same order (one file system orders both alike) with the same names.
    if (archived == seen)
        return {};
    std::sort(archived.begin(), archived.end());
    std::sort(seen.begin(), seen.end());
    QList<QByteArray> out;
    std::set_difference(archived.cbegin(), archived.cend(), seen.cbegin(), seen.cend(), std::back_inserter(out));
    return out;
}

// The archive's side of a Claude project folder, after every copy into it:
// the transcripts whose names `seen` (the tool's listed names) lacks, each
// stat-ed now, so no attribute read before a copy stands for the file.
void listArchivedProject(const Root& folder, const QString& archiveRoot, const QByteArray& name,
                         QList<QByteArray>& seen, QList<Backup::Listed>& out)
{
    const auto entries = folder.list();
    if (!entries)
        return;
    QList<QByteArray> names;
    names.reserve(entries->size());
    for (const DirWalk::Entry& e : *entries)
        if (e.kind == DirWalk::Kind::file && Scanner::isClaudeLogName(e.name))
            names.append(e.name);
    const QList<QByteArray> only = onlyArchived(names, seen);
    if (only.isEmpty())
        return;
    const QString projectDir = QFile::decodeName(name);
    for (const QByteArray& file : only)
        out.append(listed(Source::claude, archiveRoot, projectDir + u'/' + QFile::decodeName(file), projectDir, false,
                          folder.stamp(file, 0), true));
}

bool existsAt(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

bool sameFolder(const Root& a, const Root& b)
{
    struct stat sa;
    struct stat sb;
    return a.isOpen() && b.isOpen() && ::fstat(a.fd(), &sa) == 0 && ::fstat(b.fd(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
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

// One Claude project folder of the tool: its transcripts (counted) and the
// files of its sub-folders copied; with `out`, its transcripts listed on both
// sides. False when the folder cannot be listed.
bool passProject(Pass& pass, const Root& projects, const QString& projectsRoot, const Root& archive,
                 const QString& archiveRoot, const QByteArray& project, Backup::Counts& count,
                 QList<Backup::Listed>* out)
{
    const Root from(projects, project);
    if (!from.isOpen() || DirWalk::onPseudoFileSystem(from.fd()) || sameFolder(from, archive))
        return false;
    const auto entries = from.list();
    if (!entries)
        return false;
    const Root to(archive, project);
    const bool listing = out && Scanner::isClaudeProjectName(project);
    const QString projectDir = listing ? QFile::decodeName(project) : QString();
    // A sub-folder is copied only as a session's own folder: beside it
    // stands the session's transcript "<name>.jsonl".
    QSet<QByteArray> transcripts;
    for (const DirWalk::Entry& e : *entries)
        if (!e.link && e.kind == DirWalk::Kind::file && e.name.endsWith(".jsonl"))
            transcripts.insert(e.name);
    QList<QByteArray> seen;
    for (const DirWalk::Entry& e : *entries) {
        if (e.link)
            continue; // never copied nor listed: it leads out of the tool's folder
        if (e.name.endsWith(".jsonl")) {
            const Checked c = copyIfChanged(pass, from, to, e.name, Copied::log);
            count.copied += c.copied ? 1 : 0;
            count.failed += c.failed ? 1 : 0;
            if (listing && e.kind == DirWalk::Kind::file && Scanner::isClaudeLogName(e.name) && listable(c)) {
                seen.append(e.name);
                out->append(listed(Source::claude, projectsRoot, projectDir + u'/' + QFile::decodeName(e.name),
                                   projectDir, true, c.source, c.archived));
            }
        } else if (e.kind == DirWalk::Kind::folder && !isTempName(e.name) && transcripts.contains(e.name + ".jsonl")) {
            // A temporary folder here is what an interrupted restore left;
            // it is no session's folder.
            DirWalk::walkFiles(
                from.join(e.name),
                [&](const QByteArray& rel, DirWalk::Kind kind) {
                    if (kind != DirWalk::Kind::folder)
                        count.failed += copyIfChanged(pass, from, to, e.name + '/' + rel, Copied::anyFile).failed;
                },
                archive.path());
        }
    }
    if (listing)
        listArchivedProject(to, archiveRoot, project, seen, *out);
    return true;
}

// Runs task(0) .. task(count - 1), each once, on the calling thread and up
// to three more; a task is taken by whichever thread is free next.
void runTasks(qsizetype count, const std::function<void(qsizetype)>& task)
{
    constexpr int backupThreads = 4;
    Parallel::forEach(count, task, backupThreads);
}

// What one task of the pass did: its count, and its part of the listing.
struct Share
{
    Backup::Counts count;
    QList<Backup::Listed> files;
    bool listedProject = false; // a Claude project folder that could be listed
};

// The Codex side: every log below sessions/ (counted), the thread-name
// index (not counted); with `out`, the logs listed on both sides.
void passCodex(const Pass& pass, const QString& codexDir, const QString& archiveRoot, const Root& archive, Share& share,
               bool listing)
{
    Pass own = pass;
    const QString sessionsRoot = codexDir + QLatin1String("/sessions");
    const Root sessions(Paths::usableToolRoot(sessionsRoot) ? native(sessionsRoot) : QByteArray());
    const Root archivedSessions(archive.join("codex/sessions"));
    QList<QByteArray> seen;
    DirWalk::walkFiles(
        sessions.path(),
        [&](const QByteArray& rel, DirWalk::Kind kind) {
            if (!Scanner::isCodexLogPath(rel))
                return;
            const Checked c = copyIfChanged(own, sessions, archivedSessions, rel, Copied::log);
            share.count.copied += c.copied ? 1 : 0;
            share.count.failed += c.failed ? 1 : 0;
            if (listing && kind == DirWalk::Kind::file && Scanner::isCodexLogPath(rel) && listable(c)) {
                seen.append(rel);
                share.files.append(
                    listed(Source::codex, sessionsRoot, QFile::decodeName(rel), QString(), true, c.source, c.archived));
            }
        },
        archive.path());
    if (listing) {
        QList<QByteArray> copies;
        DirWalk::walkFiles(archivedSessions.path(), [&](const QByteArray& rel, DirWalk::Kind kind) {
            if (kind == DirWalk::Kind::file && Scanner::isCodexLogPath(rel))
                copies.append(rel);
        });
        const QString root = archiveRoot + QLatin1String("/codex/sessions");
        for (const QByteArray& rel : onlyArchived(copies, seen))
            share.files.append(listed(Source::codex, root, QFile::decodeName(rel), QString(), false,
                                      archivedSessions.stamp(rel, 0), true));
    }
    // Codex's thread-name index; not a conversation, never counted.
    share.count.failed +=
        copyIfChanged(own, Root(native(codexDir)), Root(archive.join("codex")), "session_index.jsonl", Copied::log)
            .failed;
}

// The backup pass; with `out`, it also lists every conversation file as
// Scanner::allFiles() would after it, with the attributes of each: a tool's
// file with those its change test read, an archive copy with a stat made
// after every copy into its folder. All under the archive lock.
//
// The Codex logs and each Claude project folder are a task of their own,
// run side by side: each task writes into archive folders of its own only
// (the Codex tree, or one project's folder), so no two tasks touch the
// same file or sweep the same folder.
Backup::Counts backupPass(QList<Backup::Listed>* out)
{
    const ArchiveLock lock;
    Pass pass;
    pass.locked = lock.held();
    const bool listing = out != nullptr;
    const QString archiveRoot = Paths::archive();
    const Root archive(native(archiveRoot));
    const QString codexDir = Paths::codexDir();
    const QString projectsRoot = Paths::claudeDir() + QLatin1String("/projects");
    const Root projects(Paths::usableToolRoot(projectsRoot) ? native(projectsRoot) : QByteArray());

    // The archive keeps its Codex and ChatGPT folders beside the project
    // folders; a project of either name would write into them and replace
    // their copies.
    const QList<QByteArray> names = [&] {
        QList<QByteArray> found;
        if (const auto folders = projects.list()) {
            for (const DirWalk::Entry& project : *folders)
                if (project.kind == DirWalk::Kind::folder && !project.link && project.name != "codex"
                    && project.name != "chatgpt")
                    found.append(project.name);
        }
        return found;
    }();
    std::vector<Share> shares(size_t(names.size()) + 1);
    runTasks(qsizetype(shares.size()), [&](qsizetype i) {
        Share& share = shares[size_t(i)];
        if (i == 0) {
            passCodex(pass, codexDir, archiveRoot, archive, share, listing);
            return;
        }
        Pass own = pass;
        share.listedProject = passProject(own, projects, projectsRoot, archive, archiveRoot, names[i - 1], share.count,
                                          listing ? &share.files : nullptr);
    });
    Backup::Counts count;
    qsizetype total = 0;
    for (const Share& share : shares) {
        count.copied += share.count.copied;
        count.failed += share.count.failed;
        total += share.files.size();
    }
    if (!out)
        return count;
    out->reserve(total + 16);
    QSet<QByteArray> listedProjects;
    for (qsizetype i = 0; i < qsizetype(shares.size()); ++i) {
        out->append(std::move(shares[size_t(i)].files));
        if (i > 0 && shares[size_t(i)].listedProject)
            listedProjects.insert(names[i - 1]);
    }

    // The archive's project folders the tool no longer has (or cannot list).
    if (const auto folders = archive.list()) {
        for (const DirWalk::Entry& project : *folders) {
            if (project.kind != DirWalk::Kind::folder || !Scanner::isClaudeProjectName(project.name)
                || listedProjects.contains(project.name))
                continue;
            QList<QByteArray> none;
            listArchivedProject(Root(archive, project.name), archiveRoot, project.name, none, *out);
        }
    }
    // The imported ChatGPT conversations.
    const QString chatgptRoot = archiveRoot + QLatin1String("/chatgpt");
    const Root chatgpt(native(chatgptRoot));
    if (const auto files = chatgpt.list()) {
        for (const DirWalk::Entry& file : *files) {
            if (file.kind == DirWalk::Kind::file && Scanner::isChatGPTName(file.name))
                out->append(listed(Source::chatgpt, chatgptRoot, QFile::decodeName(file.name), QString(), false,
                                   chatgpt.stamp(file.name, 0), true));
        }
    }
    return count;
}

} // namespace

int Backup::run()
{
    return runCounting().copied;
}

Backup::Counts Backup::runCounting()
{
    Paths::ensure();
    return backupPass(nullptr);
}

Backup::Listing Backup::runAndList()
{
    Paths::ensure();
    Listing out;
    const Counts counts = backupPass(&out.files);
    out.copied = counts.copied;
    out.failed = counts.failed;
    return out;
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
    if (!PathComponent::isSafeRelative(session.relPath) || !Paths::usableToolRoot(root))
        return Error{tr_("No se pudo restaurar «%1»: la ruta no es válida.").arg(session.relPath)};

    const QByteArray destination = native(root + u'/' + session.relPath);
    const QString parent = QFile::decodeName(parentOf(destination));
    if (!QDir().mkpath(parent))
        return Error{tr_("No se pudo crear la carpeta %1").arg(parent)};

    if (!existsAt(destination)) {
        const int e =
            writeCopy(native(archived + u'/' + session.relPath), destination, Place::keepExisting, std::nullopt);
        // EEXIST: the tool wrote its file meanwhile, which is what restoring wants.
        if (e != 0 && e != EEXIST)
            return Error{tr_("No se pudo restaurar %1: %2")
                             .arg(QFile::decodeName(destination), QString::fromLocal8Bit(std::strerror(e)))};
    }

    if (session.source == Source::claude && PathComponent::isSafe(session.projectDir)
        && PathComponent::isSafe(session.id)) {
        const QString folder = session.projectDir + u'/' + session.id;
        const QByteArray from = native(Paths::archive() + u'/' + folder);
        const QByteArray to = native(root + u'/' + folder);
        if (isFolder(from) && !existsAt(to) && QDir().mkpath(QFile::decodeName(parentOf(to))))
            copyFolderBack(from, to);
    }
    return {};
}

void Backup::stopWaiting()
{
    g_stopWaiting.store(true);
}

void Backup::resetForTesting()
{
    g_stopWaiting.store(false);
}

bool Backup::withArchiveLock(const std::function<void()>& work, int waitMs)
{
    Paths::ensure();
    const ArchiveLock lock(waitMs);
    work();
    return lock.held();
}
