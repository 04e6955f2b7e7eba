// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/ClaudeLimits.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"

namespace {

// Gets rate-limit readings out of the `claude` tool by way of its status line. commandFor checks
// the settings files and, if none sets a status line, has capture add an override whose command,
// built by statusCommand, runs program() with the mode word and the capture file. store writes the
// limits to that file and read turns them into UsageLimit values, so the file is the only link
// between the two. A path given to setProgram has to be in place before the command is built, as
// it is written into it.
QString& programOverride()
{
    static QString path;
    return path;
}

// One shell word: single quotes around, each inner quote as '\''.
QString shellQuoted(const QString& text)
{
    // The text it's becomes 'it'\''s': close the quotes, add an escaped quote, open them again.
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// A missing, unreadable or malformed file and a non-object document all give nullopt, so callers
// treat them alike.
std::optional<QJsonObject> readObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

void ClaudeLimits::setProgram(const QString& path)
{
    programOverride() = path;
}

QString ClaudeLimits::program()
{
    if (!programOverride().isEmpty())
        return programOverride();
    // applicationFilePath() needs an application object; without one the path comes from resolving
    // the kernel's link to the running executable.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ClaudeLimits::captureFile()
{
    return Paths::support() + QLatin1String("/claude-limites.json");
}

// Both paths are quoted because a shell runs the line, and the redirections keep the status line
// blank.
QString ClaudeLimits::statusCommand(const QString& captureFile)
{
    return shellQuoted(program()) + QLatin1Char(' ') + QLatin1String(kModeWord) + QLatin1Char(' ')
           + shellQuoted(captureFile) + QLatin1String(" >/dev/null 2>&1");
}

QString ClaudeLimits::capture(const QString& command, const QString& captureFile)
{
    // The space matters: "claude -c" is taken, while "claude-x" or a full path to the tool comes
    // back as it was.
    if (command != QLatin1String("claude") && !command.startsWith(QLatin1String("claude ")))
        return command;
    QJsonObject statusLine;
    statusLine.insert(QStringLiteral("command"), statusCommand(captureFile));
    statusLine.insert(QStringLiteral("type"), QStringLiteral("command"));
    QJsonObject override;
    override.insert(QStringLiteral("statusLine"), statusLine);
    // Qt writes members sorted by key and leaves forward slashes alone.
    const QByteArray json = QJsonDocument(override).toJson(QJsonDocument::Compact);
    if (json.isEmpty())
        return command;
    // The JSON is quoted as a whole, which escapes the quotes statusCommand already put inside it.
    // mid(6) drops just the word, so "claude -c" ends in " -c" and a bare "claude" adds nothing.
    return QLatin1String("claude --settings ") + shellQuoted(QString::fromUtf8(json)) + command.mid(6);
}

bool ClaudeLimits::hasStatusLine(const QString& claudeDir, const QString& folder)
{
    const QString candidates[] = {
        claudeDir + QLatin1String("/settings.json"),
        folder + QLatin1String("/.claude/settings.json"),
        folder + QLatin1String("/.claude/settings.local.json"),
    };
    for (const QString& path : candidates) {
        const auto object = readObject(path);
        // Presence is enough: even a null value counts as the user's own.
        if (object && object->contains(QLatin1String("statusLine")))
            return true;
    }
    return false;
}

QList<UsageLimit> ClaudeLimits::read(const QString& captureFile, const QDateTime& now)
{
    const auto object = readObject(captureFile);
    if (!object)
        return {};
    const QDateTime modified = QFileInfo(captureFile).lastModified();
    // A reading is as old as the file that holds it; `now` stands in when the file has no valid
    // time.
    const QDateTime date = modified.isValid() ? modified : now;
    struct Window
    {
        const char* key;
        int minutes;
    };
    // Lengths in minutes: 5 * 60 = 300 and 7 * 24 * 60 = 10080. The order here is the order of the
    // result.
    constexpr Window windows[] = {{"five_hour", 300}, {"seven_day", 10080}};
    QList<UsageLimit> out;
    for (const Window& w : windows) {
        const QJsonValue value = object->value(QLatin1String(w.key));
        if (!value.isObject())
            continue;
        const QJsonObject window = value.toObject();
        const QJsonValue used = window.value(QLatin1String("used_percentage"));
        // A window without a numeric percentage is skipped; the other can still be returned.
        if (!used.isDouble())
            continue;
        UsageLimit limit;
        limit.usedPercent = used.toDouble();
        limit.windowMinutes = w.minutes;
        limit.date = date;
        const QJsonValue resets = window.value(QLatin1String("resets_at"));
        // Seconds since the epoch, scaled to milliseconds. Without a numeric value the reading is
        // kept with no reset time; a reset exactly at `now` already counts as past.
        if (resets.isDouble()) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(resets.toDouble() * 1000.0), Qt::UTC);
            if (at <= now)
                continue; // that window has started again
            limit.resetsAt = at;
        }
        out.append(limit);
    }
    return out;
}

Result<void> ClaudeLimits::store(const QByteArray& statusJson, const QString& captureFile)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(statusJson, &error);
    // Both error returns come before the save, so an earlier capture file keeps its last readings.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Error{tr_("La línea de estado no es un objeto JSON.")};
    const QJsonValue limits = doc.object().value(QLatin1String("rate_limits"));
    QByteArray out;
    if (limits.isObject())
        out = QJsonDocument(limits.toObject()).toJson(QJsonDocument::Compact);
    else if (limits.isArray())
        out = QJsonDocument(limits.toArray()).toJson(QJsonDocument::Compact);
    else
        return Error{tr_("La línea de estado no trae límites de uso.")};
    return FileIO::saveAtomically(captureFile, out);
}

std::optional<QString> ClaudeLimits::commandFor(const QString& folder, const std::optional<QString>& command)
{
    // An absent command stays absent. The settings are read again on each call, so a status line
    // added later is respected from the next command on.
    if (!command || hasStatusLine(Paths::claudeDir(), folder))
        return command;
    return capture(*command, captureFile());
}
