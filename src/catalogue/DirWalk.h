// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>

// Folder listings for the backup pass and the file listing, which run every
// couple of minutes over thousands of files: the kind of an entry comes from
// the folder read itself (d_type), so walking a tree costs no stat per file.
// Paths are native (file-system encoded) bytes.
namespace DirWalk {

enum class Kind { file, folder, other };

struct Entry
{
    QByteArray name;
    Kind kind = Kind::other; // what the entry resolves to (a link counts as its target)
    bool link = false;       // the entry itself is a symbolic link

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The entries of one folder without "." and ".."; nothing when the folder
// cannot be read. Only symbolic links and file systems that do not report
// d_type cost a stat.
std::optional<QList<Entry>> list(const QByteArray& folder);
// The same for a folder open for reading (O_RDONLY | O_DIRECTORY); the
// descriptor stays open and may be listed again.
std::optional<QList<Entry>> list(int folderFd);

// Every non-folder entry at any depth below `root`, as its path relative to
// `root` ("a/b/c.jsonl"), with its kind. What lies below `root` is read as it
// stands in the tree: a symbolic link is neither followed nor reported (a
// link to the home, to ".." or to /etc/shadow leads out of the tree), a
// folder of a pseudo file system (proc, sysfs, debugfs...) is not entered,
// nor the folder `avoid` (the archive, when a tool's folder is walked); an
// unreadable folder is skipped.
void walkFiles(const QByteArray& root, const std::function<void(const QByteArray& relPath, Kind kind)>& body,
               const QByteArray& avoid = {});

// A folder, open for reading, that lies on a file system of the kernel's
// own (proc, sysfs, devpts, debugfs, cgroup...): its files are views of the
// running system, not data, and some never end or block when read.
bool onPseudoFileSystem(int folderFd);

} // namespace DirWalk
