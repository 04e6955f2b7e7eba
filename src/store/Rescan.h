// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "store/ScanCache.h"
#include "catalogue/ToolCheck.h"

// The body of one rescan, run off the GUI thread: copies new and changed
// tool files into the archive, lists every conversation file, reads again
// only the files that changed since the cache was made, takes automatic
// project versions, checks the tools and writes cache-v2.json. The store
// starts it and publishes its result.
namespace Rescan {

struct Input
{
    ScanCacheMap cache;             // the store's cache when the rescan started
    QStringList autoVersionFolders; // folders that take versions besides ~/quorvantel
    // Fingerprint of cache-v2.json as last read or written by the store
    // (see fileStamp); lets an unchanged rescan skip encoding and writing.
    QByteArray cacheFileStamp;
};

struct Output
{
    ScanCacheMap cache;
    ToolCheck::Status tools;
    QByteArray cacheFileStamp; // after this rescan's write (or skip)
    bool cacheWritten = false;
    // False when every record is the input's own: `cache` is then a shared
    // copy of the input's cache, equal to it.
    bool changed = true;
};

// Called before a file is read again with its position (from 1) and the
// number of files; may be called from several threads.
using Progress = std::function<void(qsizetype index, qsizetype count)>;

Output run(const Input& input, const Progress& progress);

// Whether a cached record still stands for a file of this size and time:
// same size and a modification time less than 1.0 s away.
bool unchanged(const SessionInfo& cached, qint64 size, const QDateTime& modified);

// The folder a version is taken in for a conversation in `cwd`, or empty:
// the canonical form of `cwd` when that lies in (or is) ~/quorvantel, or
// when the list names `cwd`. Canonical, so "~/quorvantel/../.." never
// qualifies and git is never handed a path that walks out of the folder.
QString versionFolder(const QString& cwd, const QStringList& autoVersionFolders);

// "Iteración <n>: <last prompt on one line, first 70 characters>".
QString versionMessage(int count, const SessionInfo& record);

// size, modification time and inode of a file, as text; empty when missing.
QByteArray fileStamp(const QString& path);

} // namespace Rescan
