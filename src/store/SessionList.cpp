// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SessionList.h"

#include <algorithm>
#include "base/Parallel.h"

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
    case Filter::Kind::all:
        return effectiveStatus(info, org, now) != Status::archivada;
    case Filter::Kind::pinned:
        return org.pinned;
    case Filter::Kind::status:
        return effectiveStatus(info, org, now) == filter.status;
    case Filter::Kind::project:
        return info.projectName() == filter.text;
    case Filter::Kind::tag:
        return org.tags.contains(filter.text);
    case Filter::Kind::onlyArchive:
        return !info.inOrigin && info.source != Source::chatgpt;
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
                                         const QSet<QString>& smartOwned, const Filter& filter, const QString& search,
                                         const QDateTime& now)
{
    const std::vector<Listed> kept = listed(sessions, org, smartOwned, filter, search, now);
    QList<SessionInfo> out;
    out.reserve(qsizetype(kept.size()));
    for (const Listed& k : kept)
        out << sessions[k.index];
    return out;
}

std::vector<SessionList::Listed> SessionList::listed(const QList<SessionInfo>& sessions, const OrgMap& org,
                                                     const QSet<QString>& smartOwned, const Filter& filter,
                                                     const QString& search, const QDateTime& now)
{
    return listed(sessions, org, smartOwned, filter, search, -1, {}, now);
}

void SessionList::order(std::vector<Listed>& list, qsizetype first)
{
    // The position breaks ties, so every order that sorts by these keys is
    // the one a stable sort gives; only the first few are sorted when only
    // those are asked for.
    const auto before = [](const Listed& a, const Listed& b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        if (a.date != b.date)
            return a.date > b.date;
        return a.index < b.index;
    };
    if (first < 0 || first >= qsizetype(list.size())) {
        std::sort(list.begin(), list.end(), before);
        return;
    }
    std::nth_element(list.begin(), list.begin() + first, list.end(), before);
    list.resize(size_t(first));
    std::sort(list.begin(), list.end(), before);
}

std::vector<SessionList::Listed> SessionList::listed(const QList<SessionInfo>& sessions, const OrgMap& org,
                                                     const QSet<QString>& smartOwned, const Filter& filter,
                                                     const QString& search, qsizetype first, const Keeps& alsoKeeps,
                                                     const QDateTime& now)
{
    const QStringList pieces = queryPieces(search);
    // The filter rules read the maps only, so a long list is split into
    // chunks tested on several threads and joined in list order.
    const qsizetype n = sessions.size();
    const qsizetype step = n < 2048 ? std::max<qsizetype>(n, 1) : std::max<qsizetype>(256, n / 64);
    QList<qsizetype> starts;
    for (qsizetype c = 0; c < n; c += step)
        starts << c;
    std::vector<std::vector<Listed>> keptChunks(size_t(starts.size()));
    std::vector<std::vector<SearchIndex::Item>> itemChunks(size_t(starts.size()));
    const auto run = [&](qsizetype chunk) {
        std::vector<Listed>& k = keptChunks[size_t(chunk)];
        std::vector<SearchIndex::Item>& it = itemChunks[size_t(chunk)];
        for (qsizetype i = starts[chunk]; i < std::min(n, starts[chunk] + step); ++i) {
            const SessionInfo& s = sessions[i];
            if (smartOwned.contains(s.id))
                continue;
            const Org& o = orgOf(org, s.id);
            if (!keeps(filter, s, o, now) || (alsoKeeps && !alsoKeeps(s)))
                continue;
            k.push_back({i, o.pinned, (s.end ? *s.end : s.mtime).toMSecsSinceEpoch()});
            if (!pieces.isEmpty())
                it.push_back({&s, &o});
        }
    };
    if (starts.size() <= 1) {
        for (qsizetype c = 0; c < starts.size(); ++c)
            run(c);
    } else {
        Parallel::forEach(starts.size(), run);
    }
    std::vector<Listed> kept;
    std::vector<SearchIndex::Item> items;
    for (size_t c = 0; c < keptChunks.size(); ++c) {
        kept.insert(kept.end(), keptChunks[c].begin(), keptChunks[c].end());
        items.insert(items.end(), itemChunks[c].begin(), itemChunks[c].end());
    }
    if (!pieces.isEmpty()) {
        const std::vector<char> found = m_index.match(items, pieces);
        std::vector<Listed> matching;
        for (size_t i = 0; i < kept.size(); ++i) {
            if (found[i])
                matching.push_back(kept[i]);
        }
        kept.swap(matching);
    }
    order(kept, first);
    return kept;
}

std::vector<char> SessionList::matching(const std::vector<const SessionInfo*>& sessions, const OrgMap& org,
                                        const QStringList& pieces)
{
    if (pieces.isEmpty())
        return std::vector<char>(sessions.size(), 1);
    std::vector<SearchIndex::Item> items(sessions.size(), SearchIndex::Item{nullptr, nullptr});
    const qsizetype n = qsizetype(sessions.size());
    const qsizetype step = std::max<qsizetype>(1024, n / 32);
    const auto run = [&](qsizetype chunk) {
        for (qsizetype i = chunk * step; i < std::min(n, (chunk + 1) * step); ++i)
            items[size_t(i)] = {sessions[size_t(i)], &orgOf(org, sessions[size_t(i)]->id)};
    };
    const qsizetype chunks = (n + step - 1) / step;
    if (chunks <= 1) {
        for (qsizetype c = 0; c < chunks; ++c)
            run(c);
    } else {
        Parallel::forEach(chunks, run);
    }
    return m_index.match(items, pieces);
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
