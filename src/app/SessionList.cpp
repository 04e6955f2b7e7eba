// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionList.h"

#include <algorithm>

namespace {

const Org& orgOf(const OrgMap& org, const QString& id)
{
    static const Org empty;
    const auto it = org.constFind(id);
    return it == org.cend() ? empty : it.value();
}

} // namespace

Status SessionList::effectiveStatus(const SessionInfo& info, const Org& org, const QDateTime& now)
{
    if (org.statusSet)
        return org.status;
    if (info.end && info.end->msecsTo(now) < 86400LL * 1000)
        return Status::enCurso;
    return Status::pendiente;
}

bool SessionList::keeps(const Filter& filter, const SessionInfo& info, const Org& org, const QDateTime& now)
{
    switch (filter.kind) {
    case Filter::Kind::all: return effectiveStatus(info, org, now) != Status::archivada;
    case Filter::Kind::pinned: return org.pinned;
    case Filter::Kind::status: return effectiveStatus(info, org, now) == filter.status;
    case Filter::Kind::project: return info.projectName() == filter.text;
    case Filter::Kind::tag: return org.tags.contains(filter.text);
    case Filter::Kind::onlyArchive: return !info.inOrigin && info.source != Source::chatgpt;
    case Filter::Kind::family:
        return filter.family == Family::claude ? info.source == Source::claude : info.source != Source::claude;
    }
    return false;
}

QStringList SessionList::queryPieces(const QString& search)
{
    QStringView q(search);
    const QString lower = q.toString().toLower();
    QStringView v(lower);
    while (!v.isEmpty() && (v.front() == u' ' || v.front() == u'\t'))
        v = v.mid(1);
    while (!v.isEmpty() && (v.back() == u' ' || v.back() == u'\t'))
        v.chop(1);
    QStringList pieces;
    for (const QStringView piece : v.split(u' ', Qt::SkipEmptyParts))
        pieces << piece.toString();
    return pieces;
}

QList<SessionInfo> SessionList::filtered(const QList<SessionInfo>& sessions, const OrgMap& org,
                                         const QSet<QString>& smartOwned, const Filter& filter,
                                         const QString& search, const QDateTime& now)
{
    const QStringList pieces = queryPieces(search);
    struct Kept
    {
        const SessionInfo* info;
        bool pinned;
        qint64 date; // ms since the epoch

    };
    std::vector<Kept> kept;
    std::vector<SearchIndex::Item> items;
    for (const SessionInfo& s : sessions) {
        if (smartOwned.contains(s.id))
            continue;
        const Org& o = orgOf(org, s.id);
        if (!keeps(filter, s, o, now))
            continue;
        kept.push_back({&s, o.pinned, (s.end ? *s.end : s.mtime).toMSecsSinceEpoch()});
        items.push_back({&s, &o});
    }
    if (!pieces.isEmpty()) {
        const std::vector<char> found = m_index.match(items, pieces);
        std::vector<Kept> matching;
        for (size_t i = 0; i < kept.size(); ++i) {
            if (found[i])
                matching.push_back(kept[i]);
        }
        kept.swap(matching);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        return a.date > b.date;
    });
    QList<SessionInfo> out;
    out.reserve(qsizetype(kept.size()));
    for (const Kept& k : kept)
        out << *k.info;
    return out;
}

QString SessionList::customName(const QString& typed, const QString& original)
{
    QStringList words;
    QString word;
    for (const QChar c : typed) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words << std::exchange(word, QString());
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    const QString result = words.join(QLatin1Char(' '));
    return result == original ? QString() : result;
}

QStringList SessionList::allTags(const OrgMap& org)
{
    QSet<QString> tags;
    for (const Org& o : org)
        for (const QString& t : o.tags)
            tags.insert(t);
    QStringList out(tags.begin(), tags.end());
    std::sort(out.begin(), out.end());
    return out;
}

QStringList SessionList::allProjects(const QList<SessionInfo>& sessions)
{
    QSet<QString> names;
    for (const SessionInfo& s : sessions)
        names.insert(s.projectName());
    QStringList out(names.begin(), names.end());
    std::sort(out.begin(), out.end());
    return out;
}
