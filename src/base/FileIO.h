// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include "base/Result.h"

// Whole-file reads and atomic writes. Every file of the system's own is
// written whole: to a temporary file "<name>.XXXXXX" in the same folder,
// flushed to disk and checked, then renamed over the target, so a crash, a
// full disk or a second process never sees half a file.
namespace FileIO {

struct SaveOptions
{
    // Permissions of the written file; 0 keeps those of the file it
    // replaces, or gives a new file the default umask result.
    QFileDevice::Permissions permissions = {};
    // Create missing parent folders (with mode 0700 when privateFolder).
    bool makeParents = true;
    bool privateFolder = false;
};

// Either the whole of `data` is on disk under `path` (written, fsync'ed,
// its size checked, renamed over the old file, the folder fsync'ed), or the
// file that was there is untouched and the error says why (a full disk
// among others). A link at `path` is written through: its target is
// replaced.
Result<void> saveAtomically(const QString& path, const QByteArray& data, const SaveOptions& options = {});
// The reason a failed write gives when the disk (or the user's quota) is
// full, the end of saveAtomically's error then: "no queda espacio en el disco".
QString noSpaceReason();
bool isNoSpace(const Error& error);
Result<QByteArray> readAll(const QString& path, qint64 limit = -1);

// The one bounded read of a file that must be a regular one. The open does
// not block (a path swapped for a named pipe after someone checked it still
// returns at once) and the check is made on the open descriptor, so a
// folder, pipe, socket or device is refused, never read. At most limit + 1
// bytes are read: `data` holds at most `limit`, and `truncated` says the
// file had more.
enum class ReadFailure {
    cannotOpen, // missing, not permitted, or a link where none is followed
    notRegular, // a folder, a named pipe, a socket, a device
    unreadable, // a read error
};
enum class Links { follow, refuseLast };
struct Bounded
{
    QByteArray data;
    bool truncated = false;
};
Result<Bounded, ReadFailure> readRegular(const QString& path, qint64 limit, Links links = Links::follow);

// Removes what interrupted saves left in `folder`: regular files named
// "<own name>.XXXXXX" (six letters or digits, the shape of the temporaries
// of saveAtomically and of QSaveFile) for every own name in `ownNames`, which
// may hold wildcards ("*.json"). A temporary that a save in progress still
// holds (in this or another process) is left alone. Returns how many went.
int removeStaleTemporaries(const QString& folder, const QStringList& ownNames);

// Copies the rest of `in`, from its offset, to `out` at its offset; 0 or the
// error number. The kernel moves the bytes where it can (sharing the blocks
// on a file system that clones), plain reads and writes otherwise.
int copyData(int in, int out);

// Creates a folder and its parents; when `mode` is non-zero the folder
// itself (not its parents) gets that mode, also when it already existed.
bool makeFolder(const QString& path, unsigned mode = 0);

// For tests on machines where no small file system can be mounted: from
// now on the writes of saveAtomically in this process behave as on a disk
// with `bytes` free (shared by all of them, used up as they write); a
// negative value lifts the limit.
void setFreeSpaceForTesting(qint64 bytes);

} // namespace FileIO
