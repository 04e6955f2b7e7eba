// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include "catalogue/SessionInfo.h"
#include "launch/LaunchRecord.h"

// How a pending launch recognises its conversation among the listed
// sessions, and which project folders of the base folder have been left
// without any session. Pure rules over values; the store applies them.
namespace PendingMatch {

// The index in `sessions` of the conversation of the launch, if listed:
// by its Claude conversation id first; a Claude duplicate (forkOf and a
// conversation id) is known by that id alone; else the first session of
// the same tool in the same folder (exact text), not excluded, whose date
// is no earlier than 10 seconds before the launch. The date is the log's
// modification time for duplicates and for sessions without a start, the
// start otherwise.
// Sessions whose id is in `taken` (matched earlier in the same pass) are
// never given to another launch: that launch stays pending.
std::optional<qsizetype> find(const LaunchRecord& record, const QList<SessionInfo>& sessions,
                              const QSet<QString>& taken = {});

struct Orphan
{
    QString name;
    QString path;
    QDateTime created; // the folder's creation time, else now

    friend bool operator==(const Orphan&, const Orphan&) = default;
};

// The folders directly in `base` (hidden names skipped; links to folders
// count) whose path is neither in `used` nor in `smartFolders`, in the
// order the file system lists them. A folder that cannot be listed gives
// none.
QList<Orphan> orphans(const QString& base, const QSet<QString>& used, const QSet<QString>& smartFolders);

} // namespace PendingMatch
