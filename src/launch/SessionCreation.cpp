// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/SessionCreation.h"

#include <QFileInfo>
#include <QUuid>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "launch/NewSessionPaths.h"
#include "terminals/TerminalSession.h"
#include "workspace/Git.h"
#include "usage/ClaudeLimits.h"

namespace {

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

SessionCreation::Plan SessionCreation::plan(const QString& name, const std::optional<QString>& folder, Source source,
                                            const QString& model)
{
    Plan p;
    p.folder = folder ? withoutTrailingSlash(*folder)
                      : withoutTrailingSlash(NewSessionPaths::base()) + u'/' + NewSessionPaths::folderName(name);
    p.record.name = name;
    p.record.cwd = p.folder;
    p.record.source = source;
    p.record.started = QDateTime::currentDateTimeUtc();
    p.command = NewSessionPaths::command(source, model);
    if (source == Source::claude) {
        // A second UUID, not the one of the record's id: Claude writes its
        // conversation under this one, so the launch is matched exactly.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        p.record.claudeSessionId = id;
        p.command += QLatin1String(" --session-id ") + id;
    }
    return p;
}

Result<void> SessionCreation::prepareFolder(const QString& folder, bool versioning)
{
    if (!FileIO::makeFolder(folder) || !QFileInfo(folder).isDir())
        return Error{tr_("No se pudo crear la carpeta %1.").arg(folder)};
    if (versioning)
        Git::initIfNeeded(folder);
    return {};
}

void SessionCreation::remember(const QString& folder)
{
    NewSessionPaths::rememberAutoVersion(folder);
}

TerminalSession* SessionCreation::startTerminal(const Plan& plan, const QString& name, QObject* parent)
{
    auto* terminal = new TerminalSession(name, parent);
    terminal->setName(name);
    terminal->start(plan.folder, plan.command, ClaudeLimits::commandFor(plan.folder, plan.command));
    return terminal;
}

Result<SessionCreation::Started> SessionCreation::start(const QString& name, const std::optional<QString>& folder,
                                                        Source source, const QString& model, bool versioning,
                                                        QObject* parent)
{
    const Plan p = plan(name, folder, source, model);
    if (const Result<void> prepared = prepareFolder(p.folder, versioning); !prepared)
        return Error{prepared.error()};
    if (versioning)
        remember(p.folder);
    return Started{p.record, startTerminal(p, name, parent)};
}
