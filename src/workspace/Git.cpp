// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/Git.h"

#include <array>
#include <cmath>
#include <mutex>

#include <sys/stat.h>

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <QUuid>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Logging.h"
#include "base/Spawn.h"

namespace Git {
// The single place where a git process is created. Deliberately not in the
// header: everything outside this file goes through run() and its gate.
// With `output` StdoutOnly the error stream goes to the null device: what is
// parsed is git's listing alone, never a warning interleaved with it.
RunResult exec(const QStringList& args, const QString& folder, const Env& env, bool hardened, double timeoutSeconds,
               Spawn::Output output = Spawn::Output::Merged);
// run() for a result that is parsed rather than shown: standard output only.
RunResult read(const QStringList& args, const QString& folder, const Env& env = {});
} // namespace Git

namespace {

// The gate's own runs (locating the repository, listing its configuration)
// get a shorter limit than ordinary commands.
constexpr double gateTimeout = 10.0;

std::mutex g_executableMutex;
std::optional<std::optional<QString>> g_executableOverride;

const std::optional<QString>& chosenExecutable()
{
    // Thread-safe one-time initialisation.
    static const std::optional<QString> chosen = Git::findExecutable(Git::candidatePaths());
    return chosen;
}

bool entryExists(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// git's own list (`git rev-parse --local-env-vars`).
constexpr const char* repositoryVariables[] = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX",
    "GIT_SHALLOW_FILE",
    "GIT_COMMON_DIR",
};

Spawn::Outcome spawnGit(const QString& program, const QStringList& args, const QString& folder, const Git::Env& env,
                        bool hardened, double timeoutSeconds, Spawn::Output output = Spawn::Output::Merged)
{
    Spawn::Options o;
    o.program = program;
    if (hardened)
        o.arguments = Git::hardeningOptions();
    o.arguments += Git::identityOptions();
    o.arguments += args;
    o.workingDirectory = folder;
    o.output = output;
    // Spawn treats 0 as "no limit"; a git run always has one.
    const double ms = std::isfinite(timeoutSeconds) ? timeoutSeconds * 1000.0 : 0.0;
    o.timeoutMs = int(qBound(1.0, ms, 2147483647.0));

    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Variables that tie git to one particular repository (what git itself
    // clears before it runs in another one): inherited from a git run that
    // started this application, they would send the versions of the project
    // into that other repository and its index.
    for (const char* name : repositoryVariables)
        e.remove(QLatin1String(name));
    e.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    // Messages git prints are parsed nowhere but shown as they are; an
    // English UTF-8 locale that every Debian system has keeps names intact.
    e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    e.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    e.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        e.insert(it.key(), it.value());
    o.environment = e.toStringList();
    return Spawn::run(o);
}

// --- The gate ---------------------------------------------------------------

// Identity and change marks of one configuration file (or of its absence).
// Inode and change time catch a rewrite within the same clock tick, and git
// replaces the file through a rename.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const QString& path)
{
    FileStamp s;
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeSec = qint64(st.st_mtim.tv_sec);
    s.mtimeNsec = qint64(st.st_mtim.tv_nsec);
    s.ctimeSec = qint64(st.st_ctim.tv_sec);
    s.ctimeNsec = qint64(st.st_ctim.tv_nsec);
    return s;
}

// The shared configuration, the worktree's own file and the main
// worktree's file.
using ConfigStamp = std::array<FileStamp, 3>;

struct CacheEntry
{
    ConfigStamp stamp;
    bool safe = false;
};

std::mutex g_cacheMutex;
QHash<QString, CacheEntry> g_safeCache; // key: git dir + '\n' + common dir

// Whether a configuration key (section and variable lower-cased by git,
// subsection as written, so the whole name is lower-cased first) names a
// program that no command-line option switches off: a filter, diff or merge
// driver, the key matching
//   ^(filter|diff|merge)\..*\.(clean|smudge|process|command|textconv|driver)$
// a hook named in the configuration (git 2.54 and later run these whatever
// the hooks folder), or what fetching the objects a partial clone lacks
// starts: a remote's upload program, the proxy for git:// addresses, the
// command that lists the refs of alternate object stores.
bool namesProgram(const QString& rawKey)
{
    const QString key = rawKey.toLower();
    if (key == QLatin1String("core.gitproxy") || key == QLatin1String("core.alternaterefscommand"))
        return true;
    // section "." subsection (any, even empty) "." variable
    const auto keyOf = [&key](QLatin1String section, QLatin1String variable) {
        return key.size() > section.size() + variable.size() + 1 && key.startsWith(section)
               && key.at(section.size()) == u'.' && key.endsWith(variable)
               && key.at(key.size() - variable.size() - 1) == u'.';
    };
    static const std::array<QLatin1String, 3> driverSections = {QLatin1String("filter"), QLatin1String("diff"),
                                                                QLatin1String("merge")};
    static const std::array<QLatin1String, 6> driverVariables = {QLatin1String("clean"),    QLatin1String("smudge"),
                                                                 QLatin1String("process"),  QLatin1String("command"),
                                                                 QLatin1String("textconv"), QLatin1String("driver")};
    for (const QLatin1String& section : driverSections) {
        for (const QLatin1String& variable : driverVariables) {
            if (keyOf(section, variable))
                return true;
        }
    }
    return keyOf(QLatin1String("hook"), QLatin1String("command"))
           || keyOf(QLatin1String("remote"), QLatin1String("uploadpack"));
}

struct Listing
{
    bool safe = false;
    bool cacheable = false;
};

// Lists every key git reads for the repository found in `folder`, with the
// scope it comes from. Only the repository's own scopes count: the user's
// global configuration is theirs, and the system file is off. Keys of files
// included from the repository's configuration carry its scope.
Listing listConfiguration(const QString& program, const QString& folder)
{
    const Spawn::Outcome r =
        spawnGit(program,
                 {QStringLiteral("config"), QStringLiteral("--show-scope"), QStringLiteral("--includes"),
                  QStringLiteral("--name-only"), QStringLiteral("--get-regexp"), QStringLiteral(".")},
                 folder, {}, false, gateTimeout, Spawn::Output::StdoutOnly);
    Listing l;
    // Only the listing itself is read: a warning git prints on its error
    // stream (an unreadable file of the user's) says nothing about programs.
    // git ends the listing with 1 when no key exists at all. Anything else
    // (no start, time-out, a configuration git cannot read, an option this
    // git does not know) leaves the repository unexamined, so it is refused
    // and not remembered.
    if (!r.started || r.timedOut || r.crashed || (r.exitCode != 0 && r.exitCode != 1))
        return l;
    bool includes = false;
    bool runsProgram = false;
    const QStringList lines = QString::fromUtf8(r.output).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            return l; // not a listing
        const QStringView scope = QStringView(line).left(tab);
        if (scope != QLatin1String("local") && scope != QLatin1String("worktree"))
            continue;
        const QString key = line.mid(tab + 1);
        const QString lower = key.toLower();
        if (lower.startsWith(QLatin1String("include.")) || lower.startsWith(QLatin1String("includeif.")))
            includes = true;
        if (namesProgram(key))
            runsProgram = true;
    }
    l.safe = !runsProgram;
    // An included file can change (or appear, or start to match a
    // condition) without the repository's own files changing, so a
    // configuration with include directives is listed on every run.
    l.cacheable = !includes;
    return l;
}

struct GitDirs
{
    QString gitDir;
    QString commonDir;
    QString topLevel; // the work tree's top folder
};

enum class Located { Found, NoRepository, Unreadable };

// The repository git will use in `folder`: its own `.git`, the one of an
// enclosing folder, or the directory a `.git` file points to.
Located locateRepository(const QString& program, const QString& folder, GitDirs& dirs)
{
    const Spawn::Outcome r = spawnGit(program,
                                      {QStringLiteral("rev-parse"), QStringLiteral("--git-dir"),
                                       QStringLiteral("--git-common-dir"), QStringLiteral("--show-toplevel")},
                                      folder, {}, true, gateTimeout, Spawn::Output::StdoutOnly);
    if (!r.succeeded())
        return Located::NoRepository;
    // A path with a line break in it (a work tree the configuration names
    // can have one) cannot be told apart from the next line.
    const QStringList lines = QString::fromUtf8(r.output).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() != 3)
        return Located::Unreadable;
    const QDir base(folder);
    dirs = GitDirs{QDir::cleanPath(base.absoluteFilePath(lines.at(0))),
                   QDir::cleanPath(base.absoluteFilePath(lines.at(1))), lines.at(2)};
    return Located::Found;
}

// Whether git's work tree is the project's own: the folder itself or an
// enclosing folder whose `.git` entry leads to the repository git uses. A
// configuration can name any folder as the work tree (`core.worktree`), and
// adding every change would then record files from outside the project,
// a home folder's keys included.
bool workTreeIsTheProjects(const QString& folder, const GitDirs& dirs)
{
    const QString top = QFileInfo(dirs.topLevel).canonicalFilePath();
    const QString self = QFileInfo(folder).canonicalFilePath();
    const QString gitDir = QFileInfo(dirs.gitDir).canonicalFilePath();
    if (top.isEmpty() || self.isEmpty() || gitDir.isEmpty())
        return false;
    if (self != top && !self.startsWith(top + u'/'))
        return false;
    const QString dotGit = top + QLatin1String("/.git");
    const QFileInfo entry(dotGit);
    if (entry.isDir())
        return entry.canonicalFilePath() == gitDir;
    if (!entry.isFile())
        return false;
    // A linked worktree or a submodule: "gitdir: <path>", relative to the
    // folder that holds the file.
    QFile file(dotGit);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readLine(64 * 1024).trimmed();
    if (!line.startsWith("gitdir: "))
        return false;
    const QString target = QDir(top).absoluteFilePath(QFile::decodeName(line.mid(8)));
    return QFileInfo(target).canonicalFilePath() == gitDir;
}

// Deepest chain of repositories inside repositories that is examined; a
// deeper one is refused.
constexpr int nestingLimit = 8;

// `add`, and `commit` when it describes what is left unstaged, run a status
// inside every populated nested repository that the index records (a
// gitlink), under that repository's own configuration, and such a status
// starts its filters. Each of them must pass the gate too, and so must the
// repositories nested in them.
bool nestedRepositoriesSafe(const QString& folder, const Git::Env& env, int depth)
{
    if (depth > nestingLimit)
        return false;
    // ":/" takes the whole tree, also from a subfolder; paths come relative
    // to `folder`.
    const Git::RunResult r = Git::exec({QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z"),
                                        QStringLiteral("--"), QStringLiteral(":/")},
                                       folder, env, true, gateTimeout, Spawn::Output::StdoutOnly);
    if (!r.ok)
        return true; // an index git cannot read: the `add` itself fails
    const QStringList entries = r.out.split(QChar(0), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        if (!entry.startsWith(QLatin1String("160000 ")))
            continue;
        const qsizetype tab = entry.indexOf(u'\t');
        if (tab < 0)
            continue;
        const QString nested = QDir::cleanPath(folder + u'/' + entry.mid(tab + 1));
        if (!entryExists(nested + QLatin1String("/.git")))
            continue; // not populated: git does not enter it
        if (!Git::isSafeToRun(nested) || !nestedRepositoriesSafe(nested, {}, depth + 1))
            return false;
    }
    return true;
}

} // namespace

// ---- Runner -----------------------------------------------------------------

QStringList Git::candidatePaths()
{
    return {QStringLiteral("/usr/local/bin/git"), QStringLiteral("/usr/bin/git")};
}

std::optional<QString> Git::findExecutable(const QStringList& candidates)
{
    for (const QString& c : candidates) {
        const QFileInfo fi(c);
        if (fi.isFile() && fi.isExecutable())
            return c;
    }
    return std::nullopt;
}

std::optional<QString> Git::executable()
{
    {
        const std::lock_guard lock(g_executableMutex);
        if (g_executableOverride)
            return *g_executableOverride;
    }
    return chosenExecutable();
}

void Git::setExecutableForTesting(std::optional<std::optional<QString>> program)
{
    const std::lock_guard lock(g_executableMutex);
    g_executableOverride = std::move(program);
}

QStringList Git::hardeningOptions()
{
    return {
        QStringLiteral("--no-optional-locks"),
        QStringLiteral("--no-pager"),
        QStringLiteral("-c"),
        QStringLiteral("core.fsmonitor=false"),
        QStringLiteral("-c"),
        QStringLiteral("core.hooksPath=/dev/null"),
        QStringLiteral("-c"),
        QStringLiteral("core.pager=cat"),
        QStringLiteral("-c"),
        QStringLiteral("core.editor=true"),
        QStringLiteral("-c"),
        QStringLiteral("core.askPass="),
        QStringLiteral("-c"),
        QStringLiteral("credential.helper="),
        QStringLiteral("-c"),
        QStringLiteral("diff.external="),
        QStringLiteral("-c"),
        QStringLiteral("protocol.ext.allow=never"),
        QStringLiteral("-c"),
        QStringLiteral("core.sshCommand=false"),
        QStringLiteral("-c"),
        QStringLiteral("gc.auto=0"),
        QStringLiteral("-c"),
        QStringLiteral("maintenance.auto=false"),
        // With this set, `log` and `show` start the configured signature
        // program (gpg.program and its kin) for every signed commit.
        QStringLiteral("-c"),
        QStringLiteral("log.showSignature=false"),
    };
}

QString Git::authorEmail()
{
    return QStringLiteral("versiones@quorvantel.local");
}

QStringList Git::identityOptions()
{
    return {
        QStringLiteral("-c"), QStringLiteral("user.name=Quorvantel AI"),
        QStringLiteral("-c"), QStringLiteral("user.email=") + authorEmail(),
        QStringLiteral("-c"), QStringLiteral("commit.gpgsign=false"),
    };
}

Git::RunResult Git::exec(const QStringList& args, const QString& folder, const Env& env, bool hardened,
                         double timeoutSeconds, Spawn::Output output)
{
    const std::optional<QString> program = executable();
    // An empty folder would make git work in this process's own folder.
    if (!program || folder.isEmpty())
        return {};
    const Spawn::Outcome r = spawnGit(*program, args, folder, env, hardened, timeoutSeconds, output);
    if (!r.started)
        return {};
    return {r.succeeded(), QString::fromUtf8(r.output)};
}

bool Git::isSafeToRun(const QString& folder)
{
    const std::optional<QString> program = executable();
    if (!program || folder.isEmpty())
        return false;
    GitDirs dirs;
    switch (locateRepository(*program, folder, dirs)) {
    case Located::NoRepository:
        // No repository git can open here (or it could not be located):
        // list without remembering, which refuses anything git could not
        // read and lets a plain folder through.
        return listConfiguration(*program, folder).safe;
    case Located::Unreadable:
        return false;
    case Located::Found:
        break;
    }
    if (!workTreeIsTheProjects(folder, dirs))
        return false;
    const QString key = dirs.gitDir + u'\n' + dirs.commonDir;
    const ConfigStamp stamp = {stampOf(dirs.commonDir + QLatin1String("/config")),
                               stampOf(dirs.gitDir + QLatin1String("/config.worktree")),
                               stampOf(dirs.commonDir + QLatin1String("/config.worktree"))};
    {
        const std::lock_guard lock(g_cacheMutex);
        const auto it = g_safeCache.constFind(key);
        if (it != g_safeCache.cend() && it->stamp == stamp)
            return it->safe;
    }
    const Listing listing = listConfiguration(*program, folder);
    {
        const std::lock_guard lock(g_cacheMutex);
        if (listing.cacheable)
            g_safeCache.insert(key, CacheEntry{stamp, listing.safe});
        else
            g_safeCache.remove(key);
    }
    return listing.safe;
}

namespace {

bool passesGate(const QStringList& args, const QString& folder, const Git::Env& env)
{
    const QString first = args.value(0);
    const bool exempt = first == QLatin1String("init") || first == QLatin1String("rev-parse");
    if (!exempt && !Git::isSafeToRun(folder))
        return false;
    const bool entersNested = first == QLatin1String("add") || first == QLatin1String("commit");
    return !entersNested || nestedRepositoriesSafe(folder, env, 0);
}

} // namespace

Git::RunResult Git::run(const QStringList& args, const QString& folder, const Env& env, double timeoutSeconds)
{
    if (!passesGate(args, folder, env))
        return {};
    return exec(args, folder, env, true, timeoutSeconds);
}

Git::RunResult Git::read(const QStringList& args, const QString& folder, const Env& env)
{
    if (!passesGate(args, folder, env))
        return {};
    return exec(args, folder, env, true, defaultTimeout, Spawn::Output::StdoutOnly);
}

// ---- Project versions -----------------------------------------------------

size_t Git::qHash(const Commit& commit, size_t seed)
{
    return qHashMulti(seed, commit.id, commit.shortHash, commit.date, commit.subject);
}

bool Git::isRepo(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (entryExists(folder + QLatin1String("/.git")))
        return true;
    const RunResult r = read({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, folder);
    if (!r.ok)
        return false;
    const QString top = QFileInfo(r.out.trimmed()).canonicalFilePath();
    const QString self = QFileInfo(folder).canonicalFilePath();
    return !top.isEmpty() && top == self;
}

bool Git::hasChanges(const QString& folder)
{
    // A nested repository's own work tree is not examined: git would run a
    // status inside it, under that repository's unchecked configuration.
    const RunResult r = read(
        {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("--ignore-submodules=dirty")}, folder);
    return r.ok && !r.out.trimmed().isEmpty();
}

QMap<QString, QString> Git::changedFiles(const QString& folder)
{
    // NUL-terminated entries: paths come verbatim, without git's quoting of
    // non-ASCII letters, white space or line breaks.
    const RunResult r =
        read({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-uall"),
              QStringLiteral("--no-renames"), QStringLiteral("--ignore-submodules=dirty"), QStringLiteral("-z")},
             folder);
    QMap<QString, QString> files;
    if (!r.ok)
        return files;
    const QStringList entries = r.out.split(QChar(0), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        if (entry.size() < 4)
            continue;
        const QStringView code = QStringView(entry).left(2);
        QString letter;
        if (code.contains(u'?') || code.contains(u'A'))
            letter = QStringLiteral("A");
        else if (code.contains(u'D'))
            letter = QStringLiteral("D");
        else
            letter = QStringLiteral("M");
        files.insert(entry.mid(3), letter);
    }
    return files;
}

void Git::initIfNeeded(const QString& folder)
{
    if (!executable() || !QFileInfo(folder).isDir() || isRepo(folder))
        return;
    (void)run({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}, folder);
    // Without a repository of its own here (git could not start one: a
    // folder it may not write, a time-out), the runs below would find an
    // enclosing repository and record all of its changes as a version there.
    if (!entryExists(folder + QLatin1String("/.git")))
        return;
    const QString ignore = folder + QLatin1String("/.gitignore");
    if (!entryExists(ignore)) {
        const QByteArray text = ".DS_Store\nnode_modules/\n.build/\n__pycache__/\n.venv/\n";
        FileIO::SaveOptions options;
        options.makeParents = false;
        if (const Result<void> saved = FileIO::saveAtomically(ignore, text, options); !saved)
            qCWarning(lcWorkspace) << ".gitignore not written:" << saved.error();
    }
    (void)run({QStringLiteral("add"), QStringLiteral("-A")}, folder);
    (void)run({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
               tr_("Inicio de la sesión")},
              folder);
}

bool Git::snapshot(const QString& folder, const QString& message)
{
    if (!executable() || !isRepo(folder) || !hasChanges(folder))
        return false;
    (void)run({QStringLiteral("add"), QStringLiteral("-A")}, folder);
    return run({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message}, folder).ok;
}

QList<Git::Commit> Git::log(const QString& folder, int limit, const std::optional<QString>& path)
{
    QStringList args = {QStringLiteral("log"),           QStringLiteral("-n"),
                        QString::number(limit),          QStringLiteral("--no-ext-diff"),
                        QStringLiteral("--no-textconv"), QStringLiteral("--pretty=format:%H%x1f%h%x1f%ct%x1f%s")};
    if (path)
        args << QStringLiteral("--") << *path;
    const RunResult r = read(args, folder);
    QList<Commit> commits;
    if (!r.ok)
        return commits;
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QChar(0x1f), Qt::KeepEmptyParts);
        if (parts.size() != 4)
            continue;
        bool ok = false;
        const double seconds = parts.at(2).toDouble(&ok);
        if (!ok || !std::isfinite(seconds))
            continue;
        commits.append(Commit{parts.at(0), parts.at(1),
                              QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC),
                              parts.at(3)});
    }
    return commits;
}

namespace {

// git names days and months in English whatever the locale: the version's
// date comes as seconds (third line, after the subject and a blank line) and
// is written here in the interface's language.
QString withLocalDate(QString shown)
{
    const qsizetype first = shown.indexOf(u'\n');
    const qsizetype second = first < 0 ? -1 : shown.indexOf(u'\n', first + 1);
    if (second < 0)
        return shown;
    qsizetype end = shown.indexOf(u'\n', second + 1);
    if (end < 0)
        end = shown.size();
    bool ok = false;
    const qint64 seconds = shown.mid(second + 1, end - second - 1).toLongLong(&ok);
    if (!ok)
        return shown;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QLocale locale;
    const QString date = locale.toString(when.date(), QLocale::LongFormat) + QLatin1Char(' ')
                         + locale.toString(when.time(), QStringLiteral("HH:mm:ss"));
    return shown.replace(second + 1, end - second - 1, date);
}

} // namespace

QString Git::diff(const QString& folder, const std::optional<QString>& commit, const std::optional<QString>& path)
{
    // A nested repository's change as its two commit lines. The other forms
    // a configuration can ask for (`diff.submodule`) make git run a diff
    // inside the nested repository, under its own unchecked configuration.
    const QString submoduleFormat = QStringLiteral("--submodule=short");
    if (commit) {
        // A revision that git would read as an option is no version.
        if (commit->isEmpty() || commit->startsWith(u'-'))
            return {};
        QStringList args = {QStringLiteral("show"),
                            QStringLiteral("--stat"),
                            QStringLiteral("--patch"),
                            QStringLiteral("--format=%s%n%n%at"),
                            QStringLiteral("--date=local"),
                            QStringLiteral("--no-ext-diff"),
                            QStringLiteral("--no-textconv"),
                            submoduleFormat,
                            *commit};
        if (path)
            args << QStringLiteral("--") << *path;
        return withLocalDate(run(args, folder).out);
    }

    // The unsaved changes, through an index of our own that starts as the
    // last version's tree: the repository's index stays untouched.
    const QString index = QDir::tempPath() + QLatin1String("/quorvantel-index-")
                          + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    struct RemoveIndex
    {
        QString path;
        ~RemoveIndex()
        {
            QFile::remove(path);
            // Left behind when a run was stopped by its time-out.
            QFile::remove(path + QLatin1String(".lock"));
        }
    } removeIndex{index};
    const Env env = {{QStringLiteral("GIT_INDEX_FILE"), index}};

    (void)run({QStringLiteral("read-tree"), QStringLiteral("HEAD")}, folder, env);
    QStringList add = {QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("-N")};
    if (path)
        add << QStringLiteral("--") << *path;
    (void)run(add, folder, env);
    QStringList args = {QStringLiteral("diff"),
                        QStringLiteral("--stat"),
                        QStringLiteral("--patch"),
                        QStringLiteral("--no-ext-diff"),
                        QStringLiteral("--no-textconv"),
                        QStringLiteral("--ignore-submodules=dirty"),
                        submoduleFormat,
                        QStringLiteral("HEAD")};
    if (path)
        args << QStringLiteral("--") << *path;
    return run(args, folder, env).out;
}

int Git::iterationCount(const QString& folder)
{
    const RunResult r = read({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}, folder);
    bool ok = false;
    const int n = r.out.trimmed().toInt(&ok);
    return r.ok && ok ? n : 0;
}
