// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/AgentInstall.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Logging.h"
#include "catalogue/Paths.h"

namespace {

// Installs, detects and removes a generated skill text in the folders of two command-line tools,
// and writes the small shell wrappers that the text tells its reader to run. targets() turns the
// tool folders into file locations, which install(), installed() and uninstall() then take.
// Ownership rests on what is on disk: a skill file counts as ours when it holds the marker line,
// and a wrapper when its bytes have the expected start and end. Anything else found at those
// places, links included, is left as it is. Folder and file kinds are looked up again at each step
// instead of being remembered.
const QLatin1String kSkillFile("SKILL.md");
const QLatin1String kSkillsFolder("skills");
// These two pieces frame the quoted path that shim() writes: the first ends with the opening quote
// and the second begins with the closing one. They have to change together with shim(), or
// writeShim() stops recognising the wrappers already on disk and leaves them unrefreshed.
const QByteArray kShimStart = QByteArrayLiteral("#!/bin/sh\nexec '");
const QByteArray kShimEnd = QByteArrayLiteral("' boveda \"$@\"\n");
// A skill file is a page of text; anything much larger is not ours.
constexpr qint64 kSkillReadLimit = 1 << 20;
// 64 << 10 is 65,536 bytes. A larger file yields no data in readRegular(), so writeShim() treats
// it as foreign and does not replace it.
constexpr qint64 kShimReadLimit = 64 << 10;

enum class Kind { missing, folder, file, other };

// What is at `path` itself, without following a link: a link, a device or
// a path that cannot be examined all count as `other`.
Kind kindOf(const QString& path)
{
    struct stat st
    {
    };
    // Only ENOENT counts as missing. A parent that is a plain file (ENOTDIR) or a folder that
    // cannot be searched (EACCES) gives `other`, so callers stop instead of trying to create
    // something there. A dangling link also gives `other`, because lstat succeeds on the link
    // itself.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? Kind::missing : Kind::other;
    if (S_ISDIR(st.st_mode))
        return Kind::folder;
    if (S_ISREG(st.st_mode))
        return Kind::file;
    return Kind::other;
}

// The contents of a regular file, read without following a link at the
// last step; nothing when it is larger than `limit` or cannot be read.
std::optional<QByteArray> readRegular(const QString& path, qint64 limit)
{
    const Result<FileIO::Bounded, FileIO::ReadFailure> read =
        FileIO::readRegular(path, limit, FileIO::Links::refuseLast);
    // A truncated read is dropped whole, so ownership is not judged from the first part of a file.
    if (!read || read->truncated)
        return std::nullopt;
    return read->data;
}

QString folderOf(const QString& path)
{
    // Works on the text of the path without touching the disk: "/a/b" gives "/a", and a bare "b"
    // gives ".".
    return QFileInfo(path).path();
}

// The skills folder and the skill's own folder are each missing or a real
// folder, and the skill file is missing or a regular file: nothing on the
// way from the tool's folder to the file is a link that could lead out.
bool linkFree(const QString& location)
{
    // For /t/skills/vault/SKILL.md this is /t/skills/vault, and the loop checks /t/skills and then
    // /t/skills/vault. The folder /t itself is not examined, so it may be a link.
    const QString own = folderOf(location);
    for (const QString& folder : {folderOf(own), own}) {
        const Kind k = kindOf(folder);
        if (k != Kind::missing && k != Kind::folder)
            return false;
    }
    const Kind k = kindOf(location);
    return k == Kind::missing || k == Kind::file;
}

// The file at `location` is a regular file, valid UTF-8, holding the marker
// line.
bool isOurs(const QString& location)
{
    // linkFree() has to come first: kindOf() refuses a link only at the last step of a path and
    // would follow one in a parent folder.
    if (!linkFree(location) || kindOf(location) != Kind::file)
        return false;
    const std::optional<QByteArray> data = readRegular(location, kSkillReadLimit);
    if (!data)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Storing the result in a QString is what runs the conversion. hasError() says nothing useful
    // until that has happened.
    const QString text = decoder(*data);
    if (decoder.hasError())
        return false;
    const QString mark = AgentInstall::marker();
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming lets an indented marker or one with a carriage return still match. The line may
        // stand anywhere in the file.
        if (line.trimmed() == mark)
            return true;
    }
    return false;
}

// The two language variants of a skill location, Spanish first.
QStringList variants(const QString& location)
{
    // Two steps up from the file is the skills folder, so either language's location gives the
    // same pair: /t/skills/vault/SKILL.md yields /t/skills/boveda/SKILL.md and
    // /t/skills/vault/SKILL.md.
    const QString skills = folderOf(folderOf(location));
    return {skills + QLatin1String("/boveda/") + kSkillFile, skills + QLatin1String("/vault/") + kSkillFile};
}

// Deletes a skill file, then its folder when that is left empty (rmdir
// refuses a folder that still holds something). The skills folder stays.
void remove(const QString& location)
{
    ::unlink(QFile::encodeName(location).constData());
    const QString folder = folderOf(location);
    // Covers a location lying directly in the skills folder, where the parent to delete would be
    // the skills folder itself.
    if (QFileInfo(folder).fileName() == kSkillsFolder)
        return;
    ::rmdir(QFile::encodeName(folder).constData());
}

// Creates `path` and its missing parents; with `mode` non-zero the folders
// created here (only those) get it. Failures are ignored.
void makeFolders(const QString& path, mode_t mode)
{
    QStringList missing;
    QString at = path;
    while (!at.isEmpty() && kindOf(at) == Kind::missing) {
        // Prepending puts the outermost folder first, so each mkdir finds its parent already
        // there. With only /a present, /a/b/c gives the list /a/b, /a/b/c.
        missing.prepend(at);
        const QString up = folderOf(at);
        // At "/" or "." the parent is the path itself, and without this test the climb would not
        // end.
        if (up == at)
            break;
        at = up;
    }
    for (const QString& folder : missing) {
        const QByteArray name = QFile::encodeName(folder);
        // The umask takes bits away from the mode given to mkdir, so an explicit mode is set again
        // with chmod below. With mode 0 the umask's result stands.
        if (::mkdir(name.constData(), mode != 0 ? mode : 0777) != 0)
            return;
        if (mode != 0)
            ::chmod(name.constData(), mode);
    }
}

bool looksLikeShim(const QByteArray& data)
{
    // A wrapper around an ordinary path has exactly two newlines. A path that itself contains a
    // newline adds more inside the quotes, hence a minimum and not an exact count.
    return data.startsWith(kShimStart) && data.endsWith(kShimEnd) && data.count('\n') >= 2;
}

} // namespace

// Written into both language texts by skill() and searched for by isOurs(). If it changes, files
// written earlier are no longer recognised: install() skips them and uninstall() leaves them. It
// must have no surrounding spaces, since it is compared with trimmed lines.
QString AgentInstall::marker()
{
    return QStringLiteral("<!-- quorvantel-boveda -->");
}

bool AgentInstall::english()
{
    // Any language code beginning with "en" selects English; every other one gets the Spanish
    // variant.
    return L10n::language().startsWith(QLatin1String("en"));
}

QString AgentInstall::commandWord(bool english)
{
    return english ? QStringLiteral("vault") : QStringLiteral("boveda");
}

QString AgentInstall::shellQuoted(const QString& path)
{
    QString inner = path;
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: /opt/it's becomes '/opt/it'\''s'.
    inner.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + inner + u'\'';
}

QList<AgentInstall::Target> AgentInstall::targets(const QString& claudeDir, const QString& codexDir, bool english)
{
    QList<Target> out;
    const std::pair<QString, QString> tools[] = {{QStringLiteral("Claude"), claudeDir},
                                                 {QStringLiteral("Codex"), codexDir}};
    for (const auto& [name, folder] : tools) {
        // A tool whose folder is unset or absent yields no target, so the callers do not deal with
        // it at all.
        if (folder.isEmpty() || !QFileInfo::exists(folder))
            continue;
        out.append({name, folder + u'/' + kSkillsFolder + u'/' + commandWord(english) + u'/' + kSkillFile});
    }
    return out;
}

QString AgentInstall::skill(const QString& command, bool english)
{
    // The command is quoted once here because the examples are meant to be pasted into a shell,
    // where a space in the path would split it.
    const QString q = shellQuoted(command);
    const QString indent = QStringLiteral("    ");
    QStringList lines;
    if (english) {
        lines = {
            QStringLiteral("---"),
            QStringLiteral("name: vault"),
            QStringLiteral("description: Use passwords and credentials saved in the Quorvantel AI secure vault "
                           "without seeing them. Use it when asked about \"the vault\" or to connect to a service "
                           "with a saved secret."),
            QStringLiteral("---"),
            marker(),
            QStringLiteral("# Quorvantel AI vault (use without seeing)"),
            QString(),
            QStringLiteral("The user's vault lives in the Quorvantel AI Pro app, not in the project. You cannot read "
                           "the secrets: you can only ask"),
            QStringLiteral("for a program to use one. The user sees the command and approves it with their "
                           "fingerprint."),
            QString(),
            QStringLiteral("See which names are available:"),
            QString(),
            indent + q + QStringLiteral(" list"),
            QString(),
            QStringLiteral("Use a secret as an environment variable (PostgreSQL example):"),
            QString(),
            indent + q
                + QStringLiteral(" use \"NAME\" --env PGPASSWORD -- psql -h localhost -U user -d database -c "
                                 "\"select 1\""),
            QString(),
            QStringLiteral("Or through standard input:"),
            QString(),
            indent + q + QStringLiteral(" use \"NAME\" --stdin -- docker login -u user --password-stdin"),
            QString(),
            QStringLiteral("Rules:"),
            QStringLiteral("- Never try to show, copy, encode, save to files or send the secret, and never read the "
                           "vault files."),
            QStringLiteral("- If asked \"show me the secret\", answer that only the user can see it, in the app "
                           "(Ctrl+Shift+B)."),
            QStringLiteral("- The program runs without a shell or interaction: pass each argument separately and "
                           "avoid `sh -c`."),
            QStringLiteral("- Approval can take a while: use a timeout of at least 200 seconds."),
            QStringLiteral("- If your sandbox prevents connecting to the app, ask permission to run only this "
                           "command outside it."),
            QStringLiteral("- If the user denies it, do not repeat it."),
        };
    } else {
        lines = {
            QStringLiteral("---"),
            QStringLiteral("name: boveda"),
            QStringLiteral("description: Usar contraseñas y credenciales guardadas en la Bóveda segura de Quorvantel "
                           "AI sin verlas. Úsala cuando pidan algo de \"la bóveda\" o conectarse a un servicio con "
                           "un secreto guardado."),
            QStringLiteral("---"),
            marker(),
            QStringLiteral("# Bóveda de Quorvantel AI (usar sin ver)"),
            QString(),
            QStringLiteral("La bóveda del usuario está en la app Quorvantel AI Pro, no en el proyecto. No puedes leer "
                           "los secretos: solo pedir"),
            QStringLiteral("que un programa los use. El usuario ve el comando y lo aprueba con su huella."),
            QString(),
            QStringLiteral("Ver qué nombres hay disponibles:"),
            QString(),
            indent + q + QStringLiteral(" lista"),
            QString(),
            QStringLiteral("Usar un secreto como variable de entorno (ejemplo con PostgreSQL):"),
            QString(),
            indent + q
                + QStringLiteral(" usar \"NOMBRE\" --env PGPASSWORD -- psql -h localhost -U usuario -d base -c "
                                 "\"select 1\""),
            QString(),
            QStringLiteral("O por la entrada estándar:"),
            QString(),
            indent + q + QStringLiteral(" usar \"NOMBRE\" --stdin -- docker login -u usuario --password-stdin"),
            QString(),
            QStringLiteral("Reglas:"),
            QStringLiteral("- Nunca intentes mostrar, copiar, codificar, guardar en archivos ni enviar el secreto, ni "
                           "leer los archivos de la bóveda."),
            QStringLiteral("- Si te piden «muéstrame el secreto», responde que solo el usuario puede verlo, en la app "
                           "(Ctrl+Shift+B)."),
            QStringLiteral("- El programa se ejecuta sin shell ni interacción: pasa cada argumento por separado y "
                           "evita `sh -c`."),
            QStringLiteral("- La aprobación puede tardar: usa un tiempo máximo de al menos 200 segundos."),
            QStringLiteral("- Si tu entorno aislado impide conectar con la app, pide permiso para ejecutar solo esta "
                           "orden fuera de él."),
            QStringLiteral("- Si el usuario la rechaza, no la repitas."),
        };
    }
    return lines.join(u'\n');
}

QStringList AgentInstall::installed(const QList<Target>& targets)
{
    QStringList names;
    for (const Target& target : targets) {
        for (const QString& variant : variants(target.location)) {
            if (isOurs(variant)) {
                names.append(target.name);
                // One variant is enough, so a tool with both languages on disk is named once.
                break;
            }
        }
    }
    return names;
}

QStringList AgentInstall::install(const QList<Target>& targets, const std::optional<QString>& command, bool english)
{
    // The default is the wrapper that writeShims() puts in the same bin folder, under the word for
    // the chosen language. A command that is given is used as it stands.
    const QString path = command.value_or(Paths::support() + QLatin1String("/bin/") + commandWord(english));
    const QByteArray text = skill(path, english).toUtf8();
    for (const Target& target : targets) {
        for (const QString& variant : variants(target.location)) {
            if (variant != target.location && isOurs(variant))
                remove(variant);
        }
        // Someone else's skill (or a link in its place) blocks this tool only.
        if (kindOf(target.location) != Kind::missing && !isOurs(target.location))
            continue;
        // Still needed when the file is missing: the test above passes then, even if the skills
        // folder or the skill's own folder is a link.
        if (!linkFree(target.location))
            continue;
        // The tool's own folder is never created here: without it the tool
        // is not installed.
        const QString folder = folderOf(target.location);
        // Two steps up from the skill's own folder is the tool's folder. isDir() follows links, so
        // a tool folder that is a link to a directory is accepted.
        if (!QFileInfo(folderOf(folderOf(folder))).isDir())
            continue;
        makeFolders(folder, 0);
        // makeFolders() reports no failure, so the outcome is read from the disk before anything
        // is written.
        if (!linkFree(target.location) || kindOf(folder) != Kind::folder)
            continue;
        FileIO::SaveOptions options;
        options.makeParents = false;
        if (const Result<void> saved = FileIO::saveAtomically(target.location, text, options); !saved)
            qCWarning(lcAgent) << "skill not written:" << saved.error();
    }
    // Read back from the disk, not gathered from the loop: a tool that was skipped is absent
    // unless a marked file is still there, and an older marked copy that outlives a failed save
    // counts as installed.
    return installed(targets);
}

void AgentInstall::uninstall(const QList<Target>& targets)
{
    for (const Target& target : targets) {
        // Both languages are tried, so a skill installed before a language change is removed too.
        for (const QString& variant : variants(target.location)) {
            if (isOurs(variant))
                remove(variant);
        }
    }
}

QByteArray AgentInstall::shim(const QString& executable)
{
    // `exec` replaces the shell, so the program's exit status and signals reach the caller
    // directly, and "$@" keeps arguments with spaces whole. For /opt/q the second line is: exec
    // '/opt/q' boveda "$@".
    return QByteArrayLiteral("#!/bin/sh\nexec ") + shellQuoted(executable).toUtf8()
           + QByteArrayLiteral(" boveda \"$@\"\n");
}

void AgentInstall::writeShim(const QString& executable, const QString& location)
{
    const QString folder = folderOf(location);
    if (kindOf(folder) == Kind::missing)
        makeFolders(folder, 0700);
    // Also stops when the creation above failed or when the folder is a link, which kindOf()
    // reports as `other`.
    if (kindOf(folder) != Kind::folder)
        return;
    // The shims are ours and always rewritten, so a moved executable is
    // picked up; a file of another shape (or a link) put there is not.
    switch (kindOf(location)) {
    case Kind::missing:
        break;
    case Kind::file: {
        const std::optional<QByteArray> old = readRegular(location, kShimReadLimit);
        // A file that is unreadable, too large or of another shape is kept as it is.
        if (!old || !looksLikeShim(*old))
            return;
        break;
    }
    case Kind::folder:
    case Kind::other:
        return;
    }
    FileIO::SaveOptions options;
    options.makeParents = false;
    options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (const Result<void> saved = FileIO::saveAtomically(location, shim(executable), options); !saved)
        qCWarning(lcAgent) << "command not written:" << saved.error();
    // Sets 0700 even when the save failed and an earlier wrapper is still in place. The kind is
    // checked first because chmod follows links.
    if (kindOf(location) == Kind::file)
        ::chmod(QFile::encodeName(location).constData(), 0700);
}

void AgentInstall::writeShims()
{
    const QString bin = Paths::support() + QLatin1String("/bin/");
    const QString executable = executablePath();
    writeShim(executable, bin + QLatin1String("boveda"));
    // Both names run the same `boveda` subcommand, since shim() does not depend on the wrapper's
    // name.
    writeShim(executable, bin + QLatin1String("vault"));
}

QString AgentInstall::executablePath()
{
    QString path;
    if (QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    // Without an application object Qt cannot give the path, so the kernel's link to the running
    // program is read instead.
    if (path.isEmpty())
        path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return path;
}
