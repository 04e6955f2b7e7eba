// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SessionList.h"

#include <algorithm>
#include <array>
#include <utility>
#include "base/Parallel.h"

namespace {

// Turns the full list of sessions into the ordered rows a view shows. A session passes the
// smart-owned test, the filter and the optional extra test, then the search if there are words to
// look for; what is left is carried as small position-and-key entries, which are ordered at the
// end. The filter runs inside the search pass when there are words, and in chunks of its own
// otherwise. Both ways collect the entries in list order, which the ordering step relies on for
// ties. The remaining helpers tidy typed names and gather the distinct tags and projects.
const Org& orgOf(const OrgMap& org, const QString& id)
{
    // Static, because the function returns a reference and a session without organisation data
    // still needs an object that outlives the call.
    static const Org empty;
    const auto it = org.constFind(id);
    return it == org.cend() ? empty : it.value();
}

// The whole order of a long list without a comparison: a stable sort by the
// date, newest first, a byte of it at a time from the lowest (a byte that
// every date shares is passed over), then the pinned moved to the front,
// each part keeping its order. Equal keys stay in the order they came in.
void sortWhole(std::vector<SessionList::Listed>& list)
{
    using Listed = SessionList::Listed;
    // The list must not be empty, since its front is read below; the one caller sends at least
    // 1024 entries.
    const size_t n = list.size();
    // Newest first is the smallest first of this key.
    const auto keyOf = [](const Listed& l) { return ~(quint64(l.date) ^ (quint64(1) << 63)); };
    // The key flips the sign bit so that negative dates sort below positive ones as unsigned
    // numbers, then inverts all bits: date 1 gives a smaller key than date 0 and so comes first.
    // One pass can count all eight bytes, as the counts do not depend on the order.
    std::array<std::array<quint32, 256>, 8> counts{};
    for (const Listed& l : list) {
        const quint64 key = keyOf(l);
        for (size_t d = 0; d < 8; ++d)
            ++counts[d][(key >> (8 * d)) & 0xFF];
    }
    std::vector<Listed> other(n);
    std::vector<Listed>* from = &list;
    std::vector<Listed>* to = &other;
    const quint64 firstKey = keyOf(list.front());
    for (size_t d = 0; d < 8; ++d) {
        const unsigned shift = unsigned(8 * d);
        // If the first key's byte value was counted n times, all keys share it and the pass would
        // move nothing.
        if (counts[d][(firstKey >> shift) & 0xFF] == n)
            continue;
        std::array<quint32, 256> at;
        quint32 sum = 0;
        // Running sums give the first slot of each byte value: counts of 3, 0 and 2 give starts 0,
        // 3 and 3.
        for (size_t b = 0; b < 256; ++b)
            at[b] = std::exchange(sum, sum + counts[d][b]);
        // Walking forwards keeps entries with the same byte in their present order; without that,
        // the work of the lower bytes would be lost.
        for (const Listed& l : *from)
            (*to)[at[(keyOf(l) >> shift) & 0xFF]++] = l;
        std::swap(from, to);
    }
    size_t pinned = 0;
    for (const Listed& l : *from)
        pinned += l.pinned;
    // With none or all of them pinned the date order is already final.
    if (pinned > 0 && pinned < n) {
        size_t front = 0, back = pinned;
        for (const Listed& l : *from)
            (*to)[l.pinned ? front++ : back++] = l;
        std::swap(from, to);
    }
    // After an odd number of passes the result lies in the second buffer and has to be swapped
    // into the caller's list.
    if (from != &list)
        list.swap(other);
}

} // namespace

Status SessionList::effectiveStatus(const SessionInfo& info, const Org& org, const QDateTime& now)
{
    // A chosen status wins over the dates, and it is the only way to get any status besides
    // enCurso and pendiente.
    if (org.statusSet)
        return org.status;
    // The limit is strict: 23 hours after the end is 82,800,000 ms and still counts, exactly 24
    // hours does not. A session without an end falls through.
    if (info.end && info.end->msecsTo(now) < 86400LL * 1000)
        return Status::enCurso;
    return Status::pendiente;
}

bool SessionList::keeps(const Filter& filter, const SessionInfo& info, const Org& org, const QDateTime& now)
{
    switch (filter.kind) {
    // Archived sessions are left out here, so they show up only under filters that do not go
    // through this case, such as their own status.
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
    // The family that is not claude takes in all other sources, not one in particular.
    case Filter::Kind::family:
        return filter.family == Family::claude ? info.source == Source::claude : info.source != Source::claude;
    }
    return false;
}

QStringList SessionList::queryPieces(const QString& search)
{
    QStringView q(search);
    // The views below point into this string, so it must live as long as they do; the pieces are
    // copied out.
    const QString lower = q.toString().toLower();
    QStringView v(lower);
    while (!v.isEmpty() && (v.front() == u' ' || v.front() == u'\t'))
        v = v.mid(1);
    while (!v.isEmpty() && (v.back() == u' ' || v.back() == u'\t'))
        v.chop(1);
    QStringList pieces;
    // Only spaces split, so a tab inside the text stays in its piece: " Foo\tBar baz " gives
    // "foo\tbar" and "baz".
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
    // A negative count asks for the whole list, and the empty function adds no test.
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
    // From 1024 entries on the byte-wise sort takes over. It keeps ties as they came instead of
    // comparing positions, so both ways agree only if the list arrives with rising `index`.
    if (first < 0 || first >= qsizetype(list.size())) {
        if (list.size() < 1024)
            std::sort(list.begin(), list.end(), before);
        else
            sortWhole(list);
        return;
    }
    // This brings the wanted entries to the front in no particular order; the rest is cut off
    // before the final sort, which then handles `first` entries only.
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
    const qsizetype n = sessions.size();
    // What the filter keeps, with its key; the rules read the maps only, so
    // several threads may ask at once.
    const auto listedAs = [&](qsizetype i, Listed& listed, const Org*& o) {
        const SessionInfo& s = sessions[i];
        if (smartOwned.contains(s.id))
            return false;
        // Set before the filter is asked, because the search needs the same organisation data for
        // a session that passes.
        o = &orgOf(org, s.id);
        if (!keeps(filter, s, *o, now) || (alsoKeeps && !alsoKeeps(s)))
            return false;
        listed = {i, o->pinned, (s.end ? *s.end : s.mtime).toMSecsSinceEpoch()};
        return true;
    };
    std::vector<Listed> kept;
    if (!pieces.isEmpty()) {
        // The filter runs in the search's own pass: each session is read
        // once, by the thread that searches it.
        std::vector<Listed> asListed(static_cast<size_t>(n));
        const std::vector<char> found = m_index.match(
            n,
            [&](qsizetype i, SearchIndex::Item& item) {
                const Org* o = nullptr;
                if (!listedAs(i, asListed[size_t(i)], o))
                    return false;
                item = {&sessions[i], o};
                return true;
            },
            pieces);
        for (qsizetype i = 0; i < n; ++i) {
            if (found[size_t(i)])
                kept.push_back(asListed[size_t(i)]);
        }
        order(kept, first);
        return kept;
    }
    // A long list is split into chunks tested on several threads and
    // joined in list order.
    const qsizetype step = n < 2048 ? std::max<qsizetype>(n, 1) : std::max<qsizetype>(256, n / 64);
    // A list of 10,000 gets steps of 256, as 10,000 / 64 is only 156, and so 40 chunks. One of
    // 2,000 is a single chunk, and an empty one has none.
    QList<qsizetype> starts;
    for (qsizetype c = 0; c < n; c += step)
        starts << c;
    // Each chunk fills its own vector, so no lock is needed.
    std::vector<std::vector<Listed>> keptChunks(size_t(starts.size()));
    const auto run = [&](qsizetype chunk) {
        std::vector<Listed>& k = keptChunks[size_t(chunk)];
        for (qsizetype i = starts[chunk]; i < std::min(n, starts[chunk] + step); ++i) {
            Listed listed;
            const Org* o = nullptr;
            if (listedAs(i, listed, o))
                k.push_back(listed);
        }
    };
    if (starts.size() <= 1) {
        for (qsizetype c = 0; c < starts.size(); ++c)
            run(c);
    } else {
        Parallel::forEach(starts.size(), run);
    }
    // Joining by chunk number, not by which thread finished first, restores the list order that
    // order() expects.
    for (const std::vector<Listed>& chunk : keptChunks)
        kept.insert(kept.end(), chunk.begin(), chunk.end());
    order(kept, first);
    return kept;
}

std::vector<char> SessionList::matching(const std::vector<const SessionInfo*>& sessions, const OrgMap& org,
                                        const QStringList& pieces)
{
    // No words means no restriction, so all sessions match.
    if (pieces.isEmpty())
        return std::vector<char>(sessions.size(), 1);
    std::vector<SearchIndex::Item> items(sessions.size(), SearchIndex::Item{nullptr, nullptr});
    const qsizetype n = qsizetype(sessions.size());
    const qsizetype step = std::max<qsizetype>(1024, n / 32);
    const auto run = [&](qsizetype chunk) {
        for (qsizetype i = chunk * step; i < std::min(n, (chunk + 1) * step); ++i)
            items[size_t(i)] = {sessions[size_t(i)], &orgOf(org, sessions[size_t(i)]->id)};
    };
    // Rounded up, so a short last chunk is not lost: 1,025 sessions with steps of 1,024 make 2
    // chunks.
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
            // A word is closed at the first space after it; further spaces find it empty and add
            // nothing.
            if (!word.isEmpty())
                words << std::exchange(word, QString());
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    const QString result = words.join(QLatin1Char(' '));
    // With the original "My session", typing " My  session " gives an empty name, and so does
    // typing only spaces.
    return result == original ? QString() : result;
}

QStringList SessionList::allTags(const OrgMap& org)
{
    QSet<QString> tags;
    for (const Org& o : org)
        for (const QString& t : o.tags)
            tags.insert(t);
    QStringList out(tags.begin(), tags.end());
    // Sorted by code unit, so capitals come before small letters.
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
