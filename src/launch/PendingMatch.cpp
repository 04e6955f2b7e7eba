// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/PendingMatch.h"

#include <QFile>
#include <QFileInfo>

#include "catalogue/DirWalk.h"

std::optional<qsizetype> PendingMatch::find(const LaunchRecord& record, const QList<SessionInfo>& sessions,
                                            const QSet<QString>& taken)
{
    if (record.claudeSessionId) {
        for (qsizetype i = 0; i < sessions.size(); ++i) {
            if (sessions[i].id == *record.claudeSessionId) {
                if (taken.contains(sessions[i].id))
                    return std::nullopt;
                return i;
            }
        }
        if (record.forkOf)
            return std::nullopt;
    }
    const QDateTime earliest = record.started.addMSecs(-10000);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const SessionInfo& s = sessions[i];
        if (s.cwd != record.cwd || s.source != record.source || taken.contains(s.id))
            continue;
        if (record.excluded && record.excluded->contains(s.id))
            continue;
        const QDateTime date = (record.forkOf || !s.start) ? s.mtime : *s.start;
        if (date < earliest)
            continue;
        return i;
    }
    return std::nullopt;
}

QList<PendingMatch::Orphan> PendingMatch::orphans(const QString& base, const QSet<QString>& used,
                                                  const QSet<QString>& smartFolders)
{
    QList<Orphan> out;
    // The file system's own order decides the order of the new launches.
    const auto entries = DirWalk::list(QFile::encodeName(base));
    if (!entries)
        return out;
    for (const DirWalk::Entry& entry : *entries) {
        const QString name = QFile::decodeName(entry.name);
        if (name.startsWith(QLatin1Char('.')) || entry.kind != DirWalk::Kind::folder) // links count as their target
            continue;
        const QString path = base + QLatin1Char('/') + name;
        if (used.contains(path) || smartFolders.contains(path))
            continue;
        QDateTime created = QFileInfo(path).birthTime();
        if (!created.isValid())
            created = QDateTime::currentDateTimeUtc();
        out << Orphan{name, path, created};
    }
    return out;
}
