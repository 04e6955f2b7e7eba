// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/SessionCreation.h"

#include <QUuid>

#include "base/FileIO.h"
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

void SessionCreation::prepareFolder(const QString& folder, bool versioning)
{
    (void)FileIO::makeFolder(folder);
    if (!versioning)
        return;
    Git::initIfNeeded(folder);
    NewSessionPaths::rememberAutoVersion(folder);
}

SessionCreation::Started SessionCreation::start(const QString& name, const std::optional<QString>& folder,
                                                Source source, const QString& model, bool versioning,
                                                QObject* parent)
{
    const Plan p = plan(name, folder, source, model);
    prepareFolder(p.folder, versioning);
    auto* terminal = new TerminalSession(name, parent);
    terminal->setName(name);
    terminal->start(p.folder, p.command, ClaudeLimits::commandFor(p.folder, p.command));
    return {p.record, terminal};
}
