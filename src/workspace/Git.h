// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The one road by which the system starts git, and the project versions built
// on it: commits in the project folder's own repository.
//
// A project folder is untrusted. Its repository can name programs in its
// configuration (hooks, a file-system monitor, filters, diff programs, a
// pager, an editor, credential helpers, an SSH command, a signature
// verifier). Two layers keep git from starting any of them: every run carries
// fixed options that switch those settings off on the command line, and
// before a run in a repository the gate lists the configuration git will read
// there and refuses the folder when it defines filter, diff or merge drivers,
// configured hooks or the programs a fetch of missing objects starts, which
// no command-line option can neutralise.
//
// Nothing here throws, shows a message or writes a log: every operation has a
// fixed failure value (false, an empty list or text, 0) and its caller shows
// its own short text.
//
// Every operation blocks its calling thread until git ends (at most about the
// time-out per run) and is safe to call from any thread at the same time as
// any other; call them from worker threads, never from the GUI thread.
namespace Git {

// What one git run gives back: `ok` is true exactly when git ended with exit
// status 0; `out` is its standard output and error in one stream, decoded as
// UTF-8 (invalid sequences replaced).
struct RunResult
{
    bool ok = false;
    QString out;
    friend bool operator==(const RunResult&, const RunResult&) = default;
};

// Extra environment variables for one run, on top of the fixed ones.
using Env = QMap<QString, QString>;

// One project version.
struct Commit
{
    QString id;        // the full hash
    QString shortHash; // the abbreviated hash
    QDateTime date;    // committer time, UTC
    QString subject;   // first line of the message
    friend bool operator==(const Commit&, const Commit&) = default;
};
size_t qHash(const Commit& commit, size_t seed = 0);

// The time-out every caller of the system passes, in seconds.
inline constexpr double defaultTimeout = 30.0;

// ---- Runner and gate ------------------------------------------------------

// The git program, chosen once per process on first use: the first of
// candidatePaths() that is an executable file; none when there is none, and
// then every run fails at once without starting anything.
std::optional<QString> executable();
// "/usr/local/bin/git", then "/usr/bin/git". No search path is consulted.
QStringList candidatePaths();
// The first of `candidates` that is an executable regular file.
std::optional<QString> findExecutable(const QStringList& candidates);
// Tests point the runner at another program (or at none); nullopt for the
// outer optional restores the normal choice.
void setExecutableForTesting(std::optional<std::optional<QString>> program);

// The options placed first on every run except the configuration listing,
// and the identity options placed after them on every run.
QStringList hardeningOptions();
QStringList identityOptions();
// The fixed local address every version is authored and committed with.
QString authorEmail();

// Runs git with `args` in `folder`, behind the gate, with the hardening and
// identity options. "init" and "rev-parse" skip the gate; "add" and "commit",
// which enter the nested repositories the index records, need every
// populated one of them to pass the gate as well. The variables that tie git
// to one repository (GIT_DIR, GIT_INDEX_FILE and the rest of git's own list)
// are not inherited from this process; `env` entries are set last, so they
// replace fixed variables of the same name.
RunResult run(const QStringList& args, const QString& folder, const Env& env = {},
              double timeoutSeconds = defaultTimeout);

// The gate's verdict for `folder`: false when the configuration git reads for
// the repository it finds there (the folder's own or an enclosing one, a
// linked worktree's shared one, included files and the worktree file) defines
// a filter, diff or merge driver, a hook, a remote's upload program, a git://
// proxy or an alternate-refs command, or when git's work tree there is not
// the project's own (a configured work tree elsewhere). True for a folder in no repository. The
// verdict is cached per repository until one of its configuration files
// changes; a configuration with include directives is listed every time.
bool isSafeToRun(const QString& folder);

// ---- Project versions -----------------------------------------------------

// True when the folder holds a `.git` entry, or when git's top folder for it
// is the folder itself (symbolic links resolved). A subfolder of a
// repository is not one.
bool isRepo(const QString& folder);
// True when `status` lists anything; false on any failure.
bool hasChanges(const QString& folder);
// Path relative to the repository's top folder -> "A", "D" or "M". Every
// untracked file is listed by itself; a rename is a deletion and an addition.
QMap<QString, QString> changedFiles(const QString& folder);
// Starts a repository on branch "main" with a default `.gitignore` (an
// existing one is kept) and a first version "Inicio de la sesión". Does
// nothing when there is no git or the folder already is a repository, and
// nothing more when git could not start a repository there.
void initIfNeeded(const QString& folder);
// Records every change as a new version with `message`. False when nothing
// changed, the folder is no repository, or the commit failed.
bool snapshot(const QString& folder, const QString& message);
// At most `limit` versions, newest first; with `path`, only those that
// touched it. Empty on any failure (also without any version yet).
QList<Commit> log(const QString& folder, int limit, const std::optional<QString>& path = std::nullopt);
// The text of the version `commit` (subject, empty line, local author date,
// file summary, patch), or with no commit the unsaved changes against the
// last version, new files included. The repository's own index is never read
// or written for the latter. git's own error text when git fails; empty when
// the gate refuses or there is no git.
QString diff(const QString& folder, const std::optional<QString>& commit = std::nullopt,
             const std::optional<QString>& path = std::nullopt);
// The number of versions reachable from HEAD; 0 on any failure.
int iterationCount(const QString& folder);

} // namespace Git
