// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/DirWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

void walk(const QByteArray& root, const QByteArray& prefix,
          const std::function<void(const QByteArray&, DirWalk::Kind)>& body,
          int depth)
{
    // Deeper than any tool writes; a bound keeps a pathological tree from
    // exhausting the stack.
    if (depth > 64)
        return;
    const QByteArray folder = prefix.isEmpty() ? root : root + '/' + prefix;
    const auto entries = DirWalk::list(folder);
    if (!entries)
        return;
    for (const DirWalk::Entry& e : *entries) {
        const QByteArray rel = prefix.isEmpty() ? e.name : prefix + '/' + e.name;
        if (e.kind == DirWalk::Kind::folder) {
            if (!e.link)
                walk(root, rel, body, depth + 1);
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

void DirWalk::walkFiles(const QByteArray& root,
                        const std::function<void(const QByteArray& relPath, Kind kind)>& body)
{
    walk(root, QByteArray(), body, 0);
}
