// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/AgentRules.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "base/L10n.h"
#include "base/Text.h"
#include "catalogue/CleanEnv.h"

namespace {

// Variables that change how programs load, which shell or interpreter runs
// or where traffic goes; a request may never set them.
const QSet<QString>& blockedVariables()
{
    static const QSet<QString> names = {
        // process basics
        QStringLiteral("PATH"),
        QStringLiteral("HOME"),
        QStringLiteral("SHELL"),
        QStringLiteral("USER"),
        QStringLiteral("TMPDIR"),
        // shells
        QStringLiteral("IFS"),
        QStringLiteral("ENV"),
        QStringLiteral("BASH_ENV"),
        QStringLiteral("ZDOTDIR"),
        QStringLiteral("PROMPT_COMMAND"),
        QStringLiteral("PS4"),
        QStringLiteral("SHELLOPTS"),
        QStringLiteral("BASHOPTS"),
        // interpreters
        QStringLiteral("NODE_OPTIONS"),
        QStringLiteral("PYTHONPATH"),
        QStringLiteral("PYTHONHOME"),
        QStringLiteral("PYTHONSTARTUP"),
        QStringLiteral("PERL5LIB"),
        QStringLiteral("PERL5OPT"),
        QStringLiteral("RUBYOPT"),
        QStringLiteral("RUBYLIB"),
        QStringLiteral("JAVA_TOOL_OPTIONS"),
        // programs that run commands
        QStringLiteral("GIT_SSH"),
        QStringLiteral("GIT_SSH_COMMAND"),
        QStringLiteral("GIT_ASKPASS"),
        QStringLiteral("SSH_ASKPASS"),
        QStringLiteral("EDITOR"),
        QStringLiteral("PAGER"),
        // proxies
        QStringLiteral("HTTP_PROXY"),
        QStringLiteral("HTTPS_PROXY"),
        QStringLiteral("ALL_PROXY"),
    };
    return names;
}

// Programs that print, store or send what they are given, or run other
// code; compared in lower case. Python is tested as a prefix instead.
constexpr const char* kRiskyNames[] = {
    "sh",  "bash", "zsh",  "fish", "dash",      "env",   "printenv", "echo", "printf", "cat",
    "tee", "curl", "wget", "nc",   "osascript", "xargs", "awk",      "sed",  "node",   "deno",
    "bun", "ruby", "perl", "php",  "swift",     "make",  "npm",      "npx",  "pnpm",   "yarn",
};
static_assert(std::size(kRiskyNames) == 30);

constexpr qsizetype kMaxArgvUnits = 4000;
constexpr qsizetype kMinSecretCharacters = 6;

bool sameIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The platform's path standardization: a leading tilde expanded, doubled
// separators and "." removed, ".." resolved, no trailing separator.
QString standardized(QString path)
{
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(path);
}

} // namespace

std::optional<QString> AgentRules::problem(const AgentRequest& request)
{
    if (request.command == QLatin1String("list"))
        return std::nullopt;
    if (request.command != QLatin1String("run"))
        return tr_("Orden desconocida.");
    if (request.item.isEmpty() || request.argv.isEmpty())
        return tr_("Faltan el nombre del elemento o el programa.");
    if (request.envName) {
        if (request.stdin)
            return tr_("Indica --env VARIABLE o --stdin (solo una de las dos).");
        if (!validVariable(*request.envName))
            return tr_("Nombre de variable no permitido.");
    } else if (!request.stdin) {
        return tr_("Indica --env VARIABLE o --stdin (solo una de las dos).");
    }
    if (isDeceptive(request.item) || isDeceptive(request.field.value_or(QString())) || isDeceptive(request.cwd))
        return tr_("La orden tiene caracteres ocultos y se rechaza.");
    qsizetype units = 0;
    for (const QString& word : request.argv) {
        if (isDeceptive(word))
            return tr_("La orden tiene caracteres ocultos y se rechaza.");
        units += word.size();
    }
    if (units > kMaxArgvUnits)
        return tr_("La orden es demasiado larga para revisarla.");
    if (!request.cwd.startsWith(u'/'))
        return tr_("Carpeta no válida.");
    return std::nullopt;
}

bool AgentRules::isDeceptive(const QString& s)
{
    // Every hidden character lies in the basic plane, so the UTF-16 units
    // are enough (a surrogate half never matches).
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if ((c <= 0x08) || (c >= 0x0B && c <= 0x1F) || c == 0x7F || (c >= 0x80 && c <= 0x9F)
            || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
            || c == 0xFEFF)
            return true;
    }
    return false;
}

bool AgentRules::validVariable(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Z_][A-Z0-9_]{0,63}\\z"));
    if (!pattern.match(name).hasMatch())
        return false;
    if (blockedVariables().contains(name))
        return false;
    return !name.startsWith(QLatin1String("DYLD_")) && !name.startsWith(QLatin1String("LD_"));
}

std::variant<QString, AgentProblem> AgentRules::secret(const AgentRequest& request, const QList<VaultItem>& items)
{
    const VaultItem* found = nullptr;
    for (const VaultItem& item : items) {
        if (!item.availableToAgents() || !sameIgnoringCase(item.title, request.item))
            continue;
        if (found)
            return AgentProblem{tr_("Hay varios elementos con ese nombre. Cámbiales el nombre en la bóveda.")};
        found = &item;
    }
    if (!found)
        return AgentProblem{tr_(
            "No hay ningún elemento con ese nombre disponible para agentes. El usuario puede marcarlo en la bóveda.")};
    for (const VaultField& field : found->fields) {
        if (!field.secret || field.value.isEmpty())
            continue;
        if (request.field && !sameIgnoringCase(field.label, *request.field))
            continue;
        // The first kept field decides, even when it is too short.
        if (field.value.contains(QChar(u'\0')) || !Text::longerThan(field.value, kMinSecretCharacters - 1))
            return AgentProblem{tr_("El secreto es demasiado corto para usarlo así.")};
        return field.value;
    }
    return AgentProblem{tr_("Ese elemento no tiene el campo secreto pedido.")};
}

QString AgentRules::defaultSearchPath()
{
    const QMap<QString, QString> env = CleanEnv::forTools();
    const auto it = env.constFind(QStringLiteral("PATH"));
    return it != env.cend() ? it.value() : QStringLiteral("/usr/bin:/bin");
}

std::optional<QString> AgentRules::executable(const QString& name, const QString& cwd, const QString& path)
{
    QStringList candidates;
    if (name.contains(u'/')) {
        candidates.append(name.startsWith(u'/') ? name : cwd + u'/' + name);
    } else {
        const QStringList parts = path.split(u':', Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            // A relative entry would be looked up from the agent's folder.
            if (part.startsWith(u'/'))
                candidates.append(part + u'/' + name);
        }
    }
    for (const QString& candidate : std::as_const(candidates)) {
        const QString file = standardized(candidate);
        const QFileInfo info(file);
        if (info.exists() && !info.isDir() && ::access(QFile::encodeName(file).constData(), X_OK) == 0)
            return file;
    }
    return std::nullopt;
}

std::optional<QString> AgentRules::executable(const QString& name, const QString& cwd)
{
    return executable(name, cwd, defaultSearchPath());
}

bool AgentRules::isRisky(const QString& executablePath)
{
    const QString base = QFileInfo(executablePath).fileName().toLower();
    for (const char* risky : kRiskyNames) {
        if (base == QLatin1String(risky))
            return true;
    }
    if (base.startsWith(QLatin1String("python")))
        return true;
    // Non-blocking, so a named pipe in the program's place cannot hold the
    // caller (the GUI thread) waiting for a writer.
    const int fd = ::open(QFile::encodeName(executablePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    char head[2] = {0, 0};
    ssize_t got = 0;
    while (got < 2) {
        const ssize_t n = ::read(fd, head + got, size_t(2 - got));
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    return got == 2 && head[0] == '#' && head[1] == '!';
}
