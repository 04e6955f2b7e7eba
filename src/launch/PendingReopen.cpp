// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/PendingReopen.h"

#include <QFileInfo>
#include <QUuid>

#include "catalogue/Paths.h"
#include "catalogue/ShellCommands.h"
#include "launch/ProjectContext.h"

namespace {

bool isAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

QString PendingReopen::claudeTranscript(const QString& cwd, const QString& conversationId)
{
    // Claude Code names the folder per UTF-16 unit: a character outside the
    // basic plane becomes two "-".
    QString folder = cwd;
    for (QChar& c : folder) {
        if (!isAsciiAlnum(c.unicode()))
            c = u'-';
    }
    return Paths::claudeDir() + QLatin1String("/projects/") + folder + QLatin1Char('/') + conversationId
           + QLatin1String(".jsonl");
}

PendingReopen::Plan PendingReopen::plan(const LaunchRecord& record, bool codexSessionListed)
{
    Plan p;
    if (record.source == Source::claude) {
        const std::optional<QString>& id = record.claudeSessionId;
        if (id && ShellCommands::isValidId(*id) && QFileInfo(claudeTranscript(record.cwd, *id)).isFile()) {
            p.command = QLatin1String("claude --resume ") + *id;
            return p;
        }
        LaunchRecord renewed = record;
        const QString newId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        renewed.claudeSessionId = newId;
        renewed.started = QDateTime::currentDateTimeUtc();
        p.command = QLatin1String("claude --session-id ") + newId + QLatin1Char(' ')
                    + ShellCommands::quote(ProjectContext::prompt(record.cwd));
        p.renewed = std::move(renewed);
        return p;
    }
    p.command = QStringLiteral("codex");
    if (!codexSessionListed)
        p.command += QLatin1Char(' ') + ShellCommands::quote(ProjectContext::prompt(record.cwd));
    return p;
}
