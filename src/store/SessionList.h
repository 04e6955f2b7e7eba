// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "store/Filter.h"
#include "store/Org.h"
#include "store/SearchIndex.h"
#include "catalogue/SessionInfo.h"

// The rules that produce every session list of the application: what each
// filter keeps, the effective status, the search and the order. Holds the
// search index between calls; everything else is recomputed each time.
class SessionList
{
public:
    // The chosen status; else enCurso while the session ended less than a
    // day before `now` (an end in the future counts); else pendiente.
    static Status effectiveStatus(const SessionInfo& info, const Org& org, const QDateTime& now);

    static bool keeps(const Filter& filter, const SessionInfo& info, const Org& org, const QDateTime& now);

    // The sessions of `sessions` that are not smart-owned, that the filter
    // keeps and whose search text holds every word of `search` (lower-cased,
    // trimmed of spaces and tabs, split at spaces); pinned first, then
    // newest first by end (else modification time).
    QList<SessionInfo> filtered(const QList<SessionInfo>& sessions, const OrgMap& org, const QSet<QString>& smartOwned,
                                const Filter& filter, const QString& search,
                                const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The same list as positions in `sessions`, each with the key it is
    // ordered by, so a caller that keeps the list copies no record.
    struct Listed
    {
        qsizetype index = 0; // in `sessions`
        bool pinned = false;
        qint64 date = 0; // the end (else the modification time), ms since the epoch
    };
    std::vector<Listed> listed(const QList<SessionInfo>& sessions, const OrgMap& org, const QSet<QString>& smartOwned,
                               const Filter& filter, const QString& search,
                               const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Only the first `first` of that list (all of it when `first` is
    // negative), of the sessions `alsoKeeps` keeps besides (every one
    // without it; it is called on several threads at once): what a caller
    // that shows a few rows asks for, so the rest is never put in order.
    using Keeps = std::function<bool(const SessionInfo&)>;
    std::vector<Listed> listed(const QList<SessionInfo>& sessions, const OrgMap& org, const QSet<QString>& smartOwned,
                               const Filter& filter, const QString& search, qsizetype first, const Keeps& alsoKeeps,
                               const QDateTime& now = QDateTime::currentDateTimeUtc());

    // Puts `list` (in the order of `sessions`) in the order of every list:
    // pinned first, then newest first by `date`, equal keys in the order
    // they came in. With `first` not negative only that many are kept, the
    // same as the first of the whole list in order.
    static void order(std::vector<Listed>& list, qsizetype first = -1);

    // For each session, whether its search text holds every piece (already
    // lower-cased); the organisation data is looked up on several threads.
    std::vector<char> matching(const std::vector<const SessionInfo*>& sessions, const OrgMap& org,
                               const QStringList& pieces);

    // The typed name with every run of white space made one space and the
    // ends trimmed; empty when that equals the original title.
    static QString customName(const QString& typed, const QString& original);

    static QStringList allTags(const OrgMap& org);
    static QStringList allProjects(const QList<SessionInfo>& sessions);

    // The words a search text is made of.
    static QStringList queryPieces(const QString& search);

    SearchIndex& index() { return m_index; }

private:
    SearchIndex m_index;
};
