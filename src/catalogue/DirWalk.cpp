// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/DirWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

DirWalk::Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return DirWalk::Kind::file;
    if (S_ISDIR(mode))
        return DirWalk::Kind::folder;
    return DirWalk::Kind::other;
}

struct FolderId
{
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
};

void walk(const QByteArray& root, const QByteArray& prefix,
          const std::function<void(const QByteArray&, DirWalk::Kind)>& body, const FolderId& avoid, int depth)
{
    // Deeper than any tool writes; a bound keeps a pathological tree from
    // exhausting the stack.
    if (depth > 64)
        return;
    const QByteArray folder = prefix.isEmpty() ? root : root + '/' + prefix;
    // The root itself may be reached through a link; nothing below it is.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (prefix.isEmpty() ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return;
    struct stat st;
    const bool enter = ::fstat(fd, &st) == 0 && !(avoid.known && st.st_dev == avoid.dev && st.st_ino == avoid.ino)
                       && !DirWalk::onPseudoFileSystem(fd);
    const auto entries = enter ? DirWalk::list(fd) : std::nullopt;
    ::close(fd);
    if (!entries)
        return;
    for (const DirWalk::Entry& e : *entries) {
        if (e.link)
            continue;
        const QByteArray rel = prefix.isEmpty() ? e.name : prefix + '/' + e.name;
        if (e.kind == DirWalk::Kind::folder) {
            walk(root, rel, body, avoid, depth + 1);
            continue;
        }
        body(rel, e.kind);
    }
}

} // namespace

namespace {

// Reads the entries of `dir` and closes it.
QList<DirWalk::Entry> readAll(DIR* dir)
{
    using DirWalk::Entry;
    using DirWalk::Kind;
    QList<Entry> out;
    while (const dirent* d = ::readdir(dir)) {
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        Entry e;
        e.name = QByteArray(n);
        switch (d->d_type) {
        case DT_REG:
            e.kind = Kind::file;
            break;
        case DT_DIR:
            e.kind = Kind::folder;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat st;
            e.link = d->d_type == DT_LNK;
            if (d->d_type == DT_UNKNOWN && ::fstatat(::dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                e.link = S_ISLNK(st.st_mode);
                e.kind = kindOfMode(st.st_mode);
            }
            // A link counts as what it points to; a dangling one is "other".
            if (e.link)
                e.kind = ::fstatat(::dirfd(dir), n, &st, 0) == 0 ? kindOfMode(st.st_mode) : Kind::other;
            break;
        }
        default:
            e.kind = Kind::other;
            break;
        }
        out.append(std::move(e));
    }
    ::closedir(dir);
    return out;
}

} // namespace

std::optional<QList<DirWalk::Entry>> DirWalk::list(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    return readAll(dir);
}

std::optional<QList<DirWalk::Entry>> DirWalk::list(int folderFd)
{
    // The stream takes a descriptor of its own, read from the start.
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    return readAll(dir);
}

void DirWalk::walkFiles(const QByteArray& root, const std::function<void(const QByteArray& relPath, Kind kind)>& body,
                        const QByteArray& avoid)
{
    FolderId id;
    struct stat st;
    if (!avoid.isEmpty() && ::stat(avoid.constData(), &st) == 0)
        id = {st.st_dev, st.st_ino, true};
    walk(root, QByteArray(), body, id, 0);
}

bool DirWalk::onPseudoFileSystem(int folderFd)
{
    struct statfs fs;
    if (::fstatfs(folderFd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
    case 0x19800202: // mqueue
    case NSFS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
        return true;
    default:
        return false;
    }
}
