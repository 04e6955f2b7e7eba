// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>

#include "base/Result.h"
#include "catalogue/FileRef.h"
#include "catalogue/SessionInfo.h"

// The archive (Paths::archive()): the system's own copy of every Claude Code
// transcript and Codex log it has seen, so nothing is lost when a tool prunes
// its logs. Layout, relative to the archive:
//   <projectDir>/<session id>.jsonl      a Claude transcript
//   <projectDir>/<sub-folder>/...        every file below a project's sub-folders
//   codex/sessions/<relative path>       a Codex log (*.jsonl at any depth)
//   codex/session_index.jsonl            Codex's thread-name index
//   chatgpt/<conversation id>.json       an imported ChatGPT conversation
// Each copy carries its source's modification time. Nothing here deletes or
// shortens an archive file: a tool's file shorter than its copy (cut short
// by a crash or a full disk), or one that can no longer be read, leaves the
// copy as it is, and the listing gives the copy in its place.
//
// The pass reads the tools' folders as they stand: below the tools' top
// folders it follows no symbolic link (a linked folder or log is neither
// copied nor listed), enters no pseudo file system (proc, sysfs...) and
// never the archive itself.
//
// Writes are crash- and race-safe: a copy is written to a temporary file in
// the destination folder under a name unique to the writer (never ending in
// ".jsonl" or ".json", so no listing picks it up), stamped with the source's
// modification time, flushed, and renamed over the old copy in one step. A
// pass holds an exclusive lock on the archive (the file "archivo.lock" in the
// support folder), so the application's rescan and the periodic "--backup"
// process never copy at the same time. Within a pass, the Codex logs and
// each Claude project folder are copied side by side on a few threads; each
// writes into archive folders of its own.
namespace Backup {

// One backup pass: copies new and changed tool files into the archive and
// returns how many conversation files it copied (sub-folder files and the
// Codex index are not counted). A file is unchanged when its archive copy has
// the same size and a modification time less than 1.0 s away; that test
// costs one stat of each side. Never fails: an unreadable folder is skipped,
// a failed copy is not counted and leaves the previous copy as it was
// (runCounting() tells how many failed).
int run();

// What one pass did: the conversation files it copied (as run() counts
// them) and the copies that were due but could not be written (a full disk,
// a file that cannot be read). A failed copy leaves the previous copy whole.
struct Counts
{
    int copied = 0;
    int failed = 0;
};

// run(), with the failures counted too.
Counts runCounting();

// Called when the application quits: a pass that waits for the archive
// lock held by another process goes on without it at once, so quitting is
// never held up by a --backup run. Process-wide and final.
void stopWaiting();
// Undoes stopWaiting(), so a test can go on as a process that never
// quit. Never called by the program itself.
void resetForTesting();

// Runs `work` while holding the archive lock that every pass holds, so that
// no pass, of this process or of a "--backup" process, copies into or lists
// the archive meanwhile (what `work` takes away is not copied back from a
// tool's file it saw a moment earlier). Waits at most `waitMs` for a pass
// to end; when the lock cannot be had in that time (or the application is
// quitting), `work` runs all the same and the result is false.
bool withArchiveLock(const std::function<void()>& work, int waitMs);

// One conversation file of the listing, with what the pass read of it.
struct Listed
{
    FileRef file;
    // The file's size and modification time (to the millisecond), absent
    // when its attributes could not be read. For a tool's file they are the
    // ones the change test read before any copy; for an archive copy they
    // are read after every copy of the pass.
    qint64 size = 0;
    std::optional<QDateTime> modified;
    // An archive copy exists at the file's relative path (always true for
    // the archive's own files).
    bool archived = false;

    friend bool operator==(const Listed&, const Listed&) = default;
};

struct Listing
{
    int copied = 0; // what run() returns
    int failed = 0; // as runCounting() counts them
    QList<Listed> files;
};

// run() and then Scanner::allFiles() in one walk: the tools' folders are
// walked and stat-ed once, for the copies and for the listing, and of the
// archive's own files only those the tools no longer have are stat-ed. Same
// copies, count and references (in no particular order) as the two calls,
// with each file's attributes, so the rescan's unchanged-file test needs no
// stat of its own. The listing is made under the archive lock, so no other
// pass replaces an archive copy between its stat and the end of the pass.
Listing runAndList();

// Puts an archived conversation back into its tool's folder so the tool can
// resume it: recreates the folder chain, copies the archive copy unless a
// file already stands there (an existing tool file is never replaced), and
// for Claude brings back a missing "<session id>/" folder. A ChatGPT
// conversation has no tool folder and is left alone. The error names the
// file and the reason when the transcript cannot be put back.
Result<void> restore(const SessionInfo& session);

} // namespace Backup
