// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/OpenWith.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include "base/Pools.h"
#include "terminals/ExternalTerminal.h"

namespace {

// Finds the programs that can open a file and starts one of them. The file's MIME type and its
// parent types select desktop entries: the mimeapps.list files give the preferred ids, a scan of
// the application folders gives the rest, and both are read by the same group parser. The chosen
// entry's Exec is split into words, gets its field codes filled in, and goes as program and
// arguments to a pool worker. Nothing is cached, so each lookup scans the folders again. An
// environment variable that is set but empty counts as unset.
QString envOr(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Empty parts are skipped, since an empty folder name would later turn into "/applications" at the
// root: "/a::/b" gives /a and /b.
QStringList splitDirs(const QString& value)
{
    QStringList out;
    for (const QString& part : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out.append(part);
    return out;
}

// One group of a desktop entry or of mimeapps.list: key -> raw value.
using Group = QHash<QString, QString>;

// A file that cannot be opened gives no groups, so a missing mimeapps.list just adds nothing.
// Values stay raw here; the callers resolve escapes and lists, as they know which kind of value a
// key holds.
QHash<QString, Group> readGroups(const QString& file)
{
    QHash<QString, Group> groups;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return groups;
    // Desktop files are small; a huge one is no desktop file.
    const QByteArray bytes = f.read(1 << 20);
    QString group;
    for (const QString& raw : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        // Split at the first "=", so the value may hold more of them: "Exec=env A=1 prog" keeps
        // "env A=1 prog". Lines with no key, or ahead of the first group header, are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || group.isEmpty())
            continue;
        const QString key = line.left(eq).trimmed();
        // The first value of a repeated key wins, also when the same group header occurs twice,
        // because both parts fill one hash.
        if (!groups[group].contains(key))
            groups[group].insert(key, line.mid(eq + 1).trimmed());
    }
    return groups;
}

// A string value with the entry's escapes (\s \n \t \r \\) resolved.
QString unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        // The index moves past the escaped character too, so a doubled backslash yields one and
        // its second half does not start a new escape. An unknown escape loses only its backslash.
        const QChar n = value.at(++i);
        if (n == QLatin1Char('s'))
            out.append(QLatin1Char(' '));
        else if (n == QLatin1Char('n'))
            out.append(QLatin1Char('\n'));
        else if (n == QLatin1Char('t'))
            out.append(QLatin1Char('\t'));
        else if (n == QLatin1Char('r'))
            out.append(QLatin1Char('\r'));
        else
            out.append(n);
    }
    return out;
}

// The usual closing ";" adds no empty item: "text/plain;text/html;" gives two.
QStringList listValue(const QString& value)
{
    QStringList out;
    for (const QString& part : unescaped(value).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out.append(part.trimmed());
    return out;
}

// Only the exact lower-case "true" counts; a missing key or "True" is false.
bool isTrue(const Group& g, const QString& key)
{
    return g.value(key) == QLatin1String("true");
}

// Goes from the most exact name to the plain one: for es_ES it tries Name[es_ES], Name[es], then
// Name. The result is empty when the entry has none of them, which readEntry makes up for.
QString localisedName(const Group& g)
{
    const QString locale = QLocale().name(); // "es_ES"
    for (const QString& key : {QStringLiteral("Name[%1]").arg(locale),
                               QStringLiteral("Name[%1]").arg(locale.section(QLatin1Char('_'), 0, 0))}) {
        if (g.contains(key))
            return unescaped(g.value(key));
    }
    return unescaped(g.value(QStringLiteral("Name")));
}

// With a slash the program must be an absolute path to an executable file, so "bin/tool" is
// refused rather than looked up from the current folder. A bare name is searched on PATH. An empty
// result means not found.
QString programPath(const QString& program)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// Every desktop entry of the application folders by id, the first folder
// winning; hidden ones are kept as none so that they hide later ones too.
struct Entries
{
    QStringList order;
    QHash<QString, std::optional<OpenWith::App>> byId;
    // The MIME types of each id, kept here because App does not carry them.
    QHash<QString, QStringList> types;
};

Entries allEntries()
{
    Entries out;
    for (const QString& folder : OpenWith::applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Sub-folders become part of the id: "tools/edit.desktop" has the id
            // "tools-edit.desktop", the form in which mimeapps.list names it.
            QString id = QDir(folder).relativeFilePath(file);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (out.byId.contains(id))
                continue;
            out.order.append(id);
            out.byId.insert(id, OpenWith::readEntry(file, id));
            // Read a second time, since readEntry returns no MIME types.
            const QHash<QString, Group> groups = readGroups(file);
            out.types.insert(
                id, listValue(groups.value(QStringLiteral("Desktop Entry")).value(QStringLiteral("MimeType"))));
        }
    }
    return out;
}

} // namespace

QStringList OpenWith::applicationFolders()
{
    QStringList out;
    out.append(envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))
               + QStringLiteral("/applications"));
    for (const QString& dir : splitDirs(envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))))
        out.append(dir + QStringLiteral("/applications"));
    return out;
}

QStringList OpenWith::mimeappsFiles()
{
    QStringList out;
    out.append(envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))
               + QStringLiteral("/mimeapps.list"));
    for (const QString& dir : splitDirs(envOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"))))
        out.append(dir + QStringLiteral("/mimeapps.list"));
    for (const QString& dir : applicationFolders())
        out.append(dir + QStringLiteral("/mimeapps.list"));
    return out;
}

// The checks run before any field is filled, and none is a result callers keep: allEntries stores
// it under the id, so forTypes skips that entry even when mimeapps.list names it.
std::optional<OpenWith::App> OpenWith::readEntry(const QString& file, const QString& id)
{
    const Group g = readGroups(file).value(QStringLiteral("Desktop Entry"));
    if (g.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;
    if (isTrue(g, QStringLiteral("Hidden")) || isTrue(g, QStringLiteral("NoDisplay")))
        return std::nullopt;
    const QString tryExec = unescaped(g.value(QStringLiteral("TryExec")));
    if (!tryExec.isEmpty() && programPath(tryExec).isEmpty())
        return std::nullopt;
    const QString exec = unescaped(g.value(QStringLiteral("Exec")));
    if (exec.isEmpty())
        return std::nullopt;
    App app;
    app.id = id;
    app.name = localisedName(g);
    // Without a name the id minus its last suffix is shown: "org.x.Edit.desktop" gives
    // "org.x.Edit".
    if (app.name.isEmpty())
        app.name = QFileInfo(id).completeBaseName();
    app.exec = exec;
    app.file = file;
    return app;
}

QList<OpenWith::App> OpenWith::forTypes(const QStringList& types)
{
    const Entries entries = allEntries();
    QList<App> out;
    QSet<QString> seen;
    // Keeps the first place of an id that turns up several times. value() gives none both for an
    // id no folder has and for a hidden entry, so either is dropped here.
    auto add = [&](const QString& id) {
        if (seen.contains(id))
            return;
        const std::optional<App> app = entries.byId.value(id);
        if (!app)
            return;
        seen.insert(id);
        out.append(*app);
    };

    // The user's and the system's choices first, then the added ones;
    // removed associations are never offered.
    QSet<QString> removed;
    QStringList chosen;
    // All the files are read before the first application is added, so a removal found in a later
    // file still drops a choice made in an earlier one.
    for (const QString& file : mimeappsFiles()) {
        const QHash<QString, Group> groups = readGroups(file);
        for (const QString& type : types) {
            for (const QString& id : listValue(groups.value(QStringLiteral("Removed Associations")).value(type)))
                removed.insert(id);
            for (const QString& id : listValue(groups.value(QStringLiteral("Default Applications")).value(type)))
                chosen.append(id);
            for (const QString& id : listValue(groups.value(QStringLiteral("Added Associations")).value(type)))
                chosen.append(id);
        }
    }
    for (const QString& id : chosen)
        if (!removed.contains(id))
            add(id);
    // Types are the outer loop, so programs for the file's own type come before those that only
    // name a parent type; within one type the folder order holds.
    for (const QString& type : types)
        for (const QString& id : entries.order)
            if (!removed.contains(id) && entries.types.value(id).contains(type))
                add(id);
    return out;
}

QList<OpenWith::App> OpenWith::forFile(const QString& path)
{
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    QStringList types{type.name()};
    // The parent types let a C++ source also find the programs that only name text/plain. The
    // order matters, as forTypes ranks by it.
    types.append(type.allAncestors());
    // Every file is application/octet-stream too, and a file of no known
    // type is only that: the programs for any bytes at all are no choice
    // for this file.
    types.removeAll(QStringLiteral("application/octet-stream"));
    return forTypes(types);
}

// Scans once with two flags: blanks end a word outside quotes only, and quotes are removed. For
// example, `ed --title "a b" %f` gives ed, --title, a b and %f. Field codes are left for
// commandLine.
std::optional<QStringList> OpenWith::splitExec(const QString& exec)
{
    QStringList words;
    QString word;
    // Kept apart from `word` being empty, so that a quoted empty string still counts as an
    // argument.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                // Inside quotes a backslash makes the next character literal, so an escaped quote
                // does not end the quoted part. Outside quotes it is an ordinary character.
                word.append(exec.at(++i));
            } else {
                word.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.append(word);
    return words;
}

// Codes are filled in after the split, so a path with spaces stays one argument.
std::optional<QStringList> OpenWith::commandLine(const App& app, const QString& path)
{
    const std::optional<QStringList> words = splitExec(app.exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    const QString fileUrl = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QStringList out;
    bool gaveFile = false;
    for (qsizetype w = 0; w < words->size(); ++w) {
        const QString& word = words->at(w);
        // A code standing alone is replaced by its one argument.
        if (word == QLatin1String("%f") || word == QLatin1String("%F")) {
            out.append(path);
            gaveFile = true;
            continue;
        }
        if (word == QLatin1String("%u") || word == QLatin1String("%U")) {
            out.append(fileUrl);
            gaveFile = true;
            continue;
        }
        QString expanded;
        bool dropped = false;
        // Handles codes inside a longer word: "--file=%f" with /tmp/a becomes "--file=/tmp/a".
        // Only `word` is scanned, so a "%" in the path itself is not taken for a code.
        for (qsizetype i = 0; i < word.size(); ++i) {
            const QChar c = word.at(i);
            if (c != QLatin1Char('%') || i + 1 == word.size()) {
                expanded.append(c);
                continue;
            }
            const QChar code = word.at(++i);
            if (code == QLatin1Char('%')) {
                expanded.append(QLatin1Char('%'));
            } else if (code == QLatin1Char('f') || code == QLatin1Char('F')) {
                expanded.append(path);
                gaveFile = true;
            } else if (code == QLatin1Char('u') || code == QLatin1Char('U')) {
                expanded.append(fileUrl);
                gaveFile = true;
            } else {
                dropped = true; // %i %c %k and the deprecated codes
            }
        }
        // A word made of dropped codes alone, such as "%i", vanishes, while "--name=%c" stays as
        // "--name=" and a quoted empty argument is kept. The first word is always kept, because
        // the program is taken from out.first() below.
        if (w == 0 || !expanded.isEmpty() || !dropped)
            out.append(expanded);
    }
    const QString program = programPath(out.first());
    if (program.isEmpty())
        return std::nullopt;
    out[0] = program;
    // An entry that names no file code still gets the file: it was chosen
    // to open it.
    if (!gaveFile)
        out.append(path);
    return out;
}

// True means that a command line was found and its start handed to the pool, not that the program
// came up.
bool OpenWith::open(const App& app, const QString& path)
{
    const std::optional<QStringList> line = commandLine(app, path);
    if (!line)
        return false;
    // Captured by value below, as the worker may run after this function has returned. The program
    // starts in the folder of the file.
    ExternalTerminal::Command command;
    command.program = line->first();
    command.arguments = line->mid(1);
    command.workingDirectory = QFileInfo(path).absolutePath();
    // The start is watched for a moment; that wait belongs on a worker.
    Pools::start(Pools::children(), [command] { ExternalTerminal::startDetached(command); });
    return true;
}
