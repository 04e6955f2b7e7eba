// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/ToolCheck.h"

#include <cerrno>
#include <chrono>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include "base/Spawn.h"
#include "catalogue/CleanEnv.h"
#include "catalogue/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto lookupLifetime = std::chrono::seconds(600);
constexpr auto loginLifetime = std::chrono::seconds(300);
constexpr int shellTimeoutMs = 4000;
constexpr double statusTimeout = 10.0;

template <typename T>
struct Entry
{
    T value;
    Clock::time_point at;
};

// The login-shell lookup runs with this lock held, so concurrent lookups
// wait for the running one instead of starting a second shell.
QMutex lookupLock;
QHash<QString, Entry<std::optional<QString>>> lookupCache;
// Not held while a status command runs.
QMutex loginLock;
QHash<QString, Entry<std::optional<bool>>> loginCache;

bool isExecutableFile(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

void appendUnique(QStringList& list, const QString& folder)
{
    if (!folder.isEmpty() && !list.contains(folder))
        list.append(folder);
}

QString expandHome(QString value, const QString& home)
{
    if (value == QLatin1String("~") || value.startsWith(QLatin1String("~/")))
        value = home + value.mid(1);
    value.replace(QLatin1String("${HOME}"), home);
    if (value.startsWith(QLatin1String("$HOME")))
        value = home + value.mid(5);
    return value;
}

// The global prefix npm installs into when the user configured one: the
// environment first (npm reads it before its config files), then ~/.npmrc.
QStringList npmPrefixBins(const QString& home)
{
    QStringList out;
    for (const char* var : {"NPM_CONFIG_PREFIX", "npm_config_prefix"}) {
        const QString prefix = expandHome(qEnvironmentVariable(var), home);
        if (QDir::isAbsolutePath(prefix))
            out.append(QDir::cleanPath(prefix) + QLatin1String("/bin"));
    }
    QFile rc(home + QLatin1String("/.npmrc"));
    if (rc.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = rc.read(1 << 20).split('\n');
        for (const QByteArray& raw : lines) {
            const QString line = QString::fromUtf8(raw).trimmed();
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0 || line.left(eq).trimmed() != QLatin1String("prefix"))
                continue;
            QString value = line.mid(eq + 1).trimmed();
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            value = expandHome(value, home);
            if (QDir::isAbsolutePath(value))
                out.append(QDir::cleanPath(value) + QLatin1String("/bin"));
        }
    }
    return out;
}

// nvm's per-version folders, in the order the folder listing returns them.
QStringList nvmVersionRoots(const QString& home)
{
    QStringList roots{home + QLatin1String("/.nvm/versions/node")};
    const QString nvmDir = qEnvironmentVariable("NVM_DIR");
    if (QDir::isAbsolutePath(nvmDir))
        appendUnique(roots, QDir::cleanPath(nvmDir) + QLatin1String("/versions/node"));
    return roots;
}

// The shell the user logs in with, from the user database; /bin/sh when it
// is missing or is one of the shells that refuse logins. The re-entrant
// lookup: checks run on worker threads while other code may read the user
// database too.
QString loginShell()
{
    passwd entry{};
    passwd* pw = nullptr;
    std::vector<char> buffer(16384);
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pw) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (pw && pw->pw_shell && *pw->pw_shell) {
        const QString shell = QString::fromLocal8Bit(pw->pw_shell);
        const QString base = QFileInfo(shell).fileName();
        if (QDir::isAbsolutePath(shell) && isExecutableFile(shell) && base != QLatin1String("nologin")
            && base != QLatin1String("false"))
            return shell;
    }
    return QStringLiteral("/bin/sh");
}

std::optional<QString> lookupInShell(const QString& name)
{
    Spawn::Options opt;
    opt.program = loginShell();
    opt.arguments = {QStringLiteral("-l"), QStringLiteral("-c"), QLatin1String("command -v ") + name};
    opt.output = Spawn::Output::StdoutOnly;
    opt.timeoutMs = shellTimeoutMs;
    opt.outputLimit = 1 << 20;
    const Spawn::Outcome out = Spawn::run(opt);
    if (!out.started)
        return std::nullopt;
    // A login shell may greet first: the answer is the last line.
    const QStringList lines = QString::fromUtf8(out.output).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    QString last = lines.back();
    qsizetype b = 0, e = last.size();
    while (b < e && (last[b] == u' ' || last[b] == u'\t'))
        ++b;
    while (e > b && (last[e - 1] == u' ' || last[e - 1] == u'\t'))
        --e;
    last = last.mid(b, e - b);
    if (last.startsWith(u'/') && isExecutableFile(last))
        return last;
    return std::nullopt;
}

std::optional<QString> shellLookup(const QString& name)
{
    if (name != QLatin1String("claude") && name != QLatin1String("codex"))
        return std::nullopt;
    QMutexLocker lock(&lookupLock);
    const auto now = Clock::now();
    if (const auto it = lookupCache.constFind(name); it != lookupCache.cend() && now - it->at < lookupLifetime)
        return it->value;
    const std::optional<QString> found = lookupInShell(name);
    lookupCache.insert(name, {found, Clock::now()});
    return found;
}

std::pair<int, QString> runTool(const QString& program, const QStringList& arguments, double timeout)
{
    Spawn::Options opt;
    opt.program = program;
    opt.arguments = arguments;
    opt.environment = CleanEnv::entries(CleanEnv::forTools());
    opt.output = Spawn::Output::Merged;
    opt.timeoutMs = int(timeout * 1000);
    opt.outputLimit = 4 << 20;
    const Spawn::Outcome out = Spawn::run(opt);
    if (!out.started)
        return {-1, QString()};
    int status = out.exitCode;
    if (out.timedOut)
        status = -1;
    else if (out.crashed)
        status = out.signal;
    return {status, QString::fromUtf8(out.output)};
}

std::optional<bool> signedIn(Source source, const QString& binary, bool force)
{
    const QString key = sourceRawValue(source);
    if (!force) {
        QMutexLocker lock(&loginLock);
        if (const auto it = loginCache.constFind(key); it != loginCache.cend() && Clock::now() - it->at < loginLifetime)
            return it->value;
    }
    const bool claude = source == Source::claude;
    const QStringList args = claude ? QStringList{QStringLiteral("auth"), QStringLiteral("status")}
                                    : QStringList{QStringLiteral("login"), QStringLiteral("status")};
    const auto [status, output] = runTool(binary, args, statusTimeout);
    const std::optional<bool> state =
        claude ? ToolCheck::parseClaudeAuth(output) : ToolCheck::parseCodexLogin(output, status);
    QMutexLocker lock(&loginLock);
    loginCache.insert(key, {state, Clock::now()});
    return state;
}

} // namespace

QStringList ToolCheck::candidateFolders()
{
    const QString h = Paths::home();
    QStringList folders;
    appendUnique(folders, h + QLatin1String("/.local/bin"));
    appendUnique(folders, h + QLatin1String("/.claude/local"));
    appendUnique(folders, QStringLiteral("/opt/homebrew/bin"));
    appendUnique(folders, QStringLiteral("/home/linuxbrew/.linuxbrew/bin"));
    appendUnique(folders, QStringLiteral("/usr/local/bin"));
    appendUnique(folders, h + QLatin1String("/.npm-global/bin"));
    for (const QString& bin : npmPrefixBins(h))
        appendUnique(folders, bin);
    appendUnique(folders, h + QLatin1String("/.bun/bin"));
    appendUnique(folders, h + QLatin1String("/.volta/bin"));
    appendUnique(folders, h + QLatin1String("/.cargo/bin"));
    appendUnique(folders, h + QLatin1String("/bin"));
    appendUnique(folders, QStringLiteral("/usr/bin"));
    return folders;
}

std::optional<QString> ToolCheck::findBinary(const QString& name)
{
    // A name with a path separator could reach outside the folders tried.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    const QStringList folders = candidateFolders();
    for (const QString& folder : folders) {
        const QString candidate = folder + u'/' + name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    const QStringList nvmRoots = nvmVersionRoots(Paths::home());
    for (const QString& root : nvmRoots) {
        const QStringList versions =
            QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QString& version : versions) {
            const QString candidate = root + u'/' + version + QLatin1String("/bin/") + name;
            if (isExecutableFile(candidate))
                return candidate;
        }
    }
    return shellLookup(name);
}

std::optional<bool> ToolCheck::parseClaudeAuth(const QString& output)
{
    const qsizetype open = output.indexOf(u'{');
    const qsizetype close = output.lastIndexOf(u'}');
    if (open < 0 || close < 0 || close <= open)
        return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(output.mid(open, close - open + 1).toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue v = doc.object().value(QLatin1String("loggedIn"));
    if (v.isBool())
        return v.toBool();
    // A number 0 or 1 reads as a Boolean too.
    if (v.isDouble()) {
        if (v.toDouble() == 0)
            return false;
        if (v.toDouble() == 1)
            return true;
    }
    return std::nullopt;
}

std::optional<bool> ToolCheck::parseCodexLogin(const QString& output, int exitCode)
{
    const QString text = output.toLower();
    if (text.contains(QLatin1String("not logged in")) || text.contains(QLatin1String("not signed in")))
        return false;
    // A stored API key is what codex runs with; it checks the key only when
    // a request goes out, as Claude Code does with its key.
    if (text.contains(QLatin1String("logged in")) || text.contains(QLatin1String("api key configured")))
        return true;
    if (exitCode == 0)
        return std::nullopt;
    return false;
}

namespace {

// The text of a TOML line without its comment: a "#" outside quotes.
QStringView withoutComment(QStringView line)
{
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == u'\\' && quote == u'"')
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'#') {
            return line.left(i);
        }
    }
    return line;
}

// A bare or quoted TOML key or string value, without its quotes.
QString tomlText(QStringView s)
{
    s = s.trimmed();
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front())
        s = s.mid(1, s.size() - 2);
    return s.toString();
}

} // namespace

QString ToolCheck::parseCodexProvider(const QString& config)
{
    QString table; // the table the lines belong to; empty at the top level
    QString topProvider;
    QString profile;
    QHash<QString, QString> profileProviders;
    for (QStringView raw : QStringView(config).split(u'\n')) {
        const QStringView line = withoutComment(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[')) {
            const bool array = line.startsWith(QLatin1String("[["));
            const qsizetype open = array ? 2 : 1;
            const qsizetype close = line.lastIndexOf(array ? QLatin1String("]]") : QLatin1String("]"));
            table = close > open ? line.mid(open, close - open).trimmed().toString() : QString();
            if (array)
                table.prepend(u'[');
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = tomlText(line.left(eq));
        const QString value = tomlText(line.mid(eq + 1));
        if (table.isEmpty()) {
            if (key == QLatin1String("model_provider"))
                topProvider = value;
            else if (key == QLatin1String("profile"))
                profile = value;
        } else if (table.startsWith(QLatin1String("profiles.")) && key == QLatin1String("model_provider")) {
            profileProviders.insert(tomlText(QStringView(table).mid(9)), value);
        }
    }
    if (!profile.isEmpty() && profileProviders.contains(profile))
        return profileProviders.value(profile);
    return topProvider.isEmpty() ? QStringLiteral("openai") : topProvider;
}

namespace {

void forgetAll()
{
    QMutexLocker login(&loginLock);
    {
        QMutexLocker lookup(&lookupLock);
        lookupCache.clear();
    }
    loginCache.clear();
}

} // namespace

void ToolCheck::resetForTesting()
{
    forgetAll();
}

ToolCheck::Status ToolCheck::check(bool force)
{
    if (force)
        forgetAll();
    Status s;
    s.claudePath = findBinary(QStringLiteral("claude"));
    s.codexPath = findBinary(QStringLiteral("codex"));
    s.claudeFolder = QFileInfo::exists(Paths::claudeDir() + QLatin1String("/projects"));
    s.codexFolder = QFileInfo::exists(Paths::codexDir() + QLatin1String("/sessions"));
    if (s.claudePath)
        s.claudeSignedIn = signedIn(Source::claude, *s.claudePath, force);
    if (s.codexPath) {
        s.codexSignedIn = signedIn(Source::codex, *s.codexPath, force);
        // Signed out of OpenAI says nothing about a provider of its own.
        if (s.codexSignedIn == false) {
            QFile config(Paths::codexDir() + QLatin1String("/config.toml"));
            if (config.open(QIODevice::ReadOnly)
                && parseCodexProvider(QString::fromUtf8(config.read(1 << 20))) != QLatin1String("openai"))
                s.codexSignedIn = std::nullopt;
        }
    }
    return s;
}

QUrl ToolCheck::claudeInstallURL()
{
    return QUrl(QStringLiteral("https://docs.anthropic.com/en/docs/claude-code/setup"));
}

QUrl ToolCheck::codexInstallURL()
{
    return QUrl(QStringLiteral("https://developers.openai.com/codex/cli"));
}
