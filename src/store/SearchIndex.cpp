// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchIndex.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QSet>
#include <QThread>

#include "base/Parallel.h"

namespace {

inline quint32 trigramHash(const char* p)
{
    const quint32 key = (quint32(quint8(p[0])) * 0x9E3779B1u) ^ (quint32(quint8(p[1])) * 0x85EBCA77u)
                        ^ (quint32(quint8(p[2])) * 0xC2B2AE3Du);
    return key * 0x27D4EB2Fu;
}

// Whether `needle` occurs in `hay`. Tests sixteen positions at a time for
// the needle's first two bytes, which rules out almost every position of a
// text at once, and compares the rest only where both match.
bool containsBytes(const char* hay, size_t n, const char* needle, size_t m)
{
    if (m == 0)
        return true;
    if (m > n)
        return false;
    if (m == 1)
        return std::memchr(hay, needle[0], n) != nullptr;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i second = _mm_set1_epi8(needle[1]);
    const size_t last = n - m; // the last position a match can start at
    size_t i = 0;
    for (; i + 16 <= last + 1 && i + 17 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        while (mask) {
            const size_t at = i + size_t(__builtin_ctz(mask));
            if (at <= last && std::memcmp(hay + at + 2, needle + 2, m - 2) == 0)
                return true;
            mask &= mask - 1;
        }
    }
    for (; i <= last; ++i) {
        if (hay[i] == needle[0] && std::memcmp(hay + i + 1, needle + 1, m - 1) == 0)
            return true;
    }
    return false;
#else
    return ::memmem(hay, n, needle, m) != nullptr;
#endif
}

// Same text, and for lists first the cheap test that both share one copy.
bool sameList(const QStringList& a, const QStringList& b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

// Appends `part` lower-cased as UTF-8: plain ASCII directly, anything else
// through QString::toLower, so the result equals toLower().toUtf8().
void appendLower(QByteArray& out, const QString& part)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(part.utf16());
    const qsizetype n = part.size();
    qsizetype i = 0;
    while (i < n && s[i] < 0x80)
        ++i;
    if (i < n) {
        out += part.toLower().toUtf8();
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + n);
    char* d = out.data() + at;
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = s[k];
        d[k] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
}

// The search text, lower-cased, as UTF-8: the custom name (else
// displayTitle), aiTitle, cwd, notes, nextStep, the tags, the prompts,
// joined with line feeds.
void appendSearchText(QByteArray& text, const SessionInfo& info, const Org& org)
{
    qsizetype length = 64 + info.aiTitle.size() + info.cwd.size() + org.notes.size() + org.nextStep.size();
    for (const QString& t : org.tags)
        length += t.size() + 1;
    for (const QString& p : info.prompts)
        length += p.size() + 1;
    text.reserve(text.size() + length + length / 8);
    appendLower(text, org.name.isEmpty() ? info.displayTitle() : org.name);
    const auto add = [&text](const QString& part) {
        text += '\n';
        appendLower(text, part);
    };
    add(info.aiTitle);
    add(info.cwd);
    add(org.notes);
    add(org.nextStep);
    for (const QString& t : org.tags)
        add(t);
    for (const QString& p : info.prompts)
        add(p);
}

// Runs body(i) for every i < n, on several threads when n is large (at most
// `threads`, 0: every core).
template <typename F>
void forEachIndex(qsizetype n, qsizetype serialBelow, F&& body, int threads = 0)
{
    if (n < serialBelow) {
        for (qsizetype i = 0; i < n; ++i)
            body(i);
        return;
    }
    QList<qsizetype> chunks;
    const qsizetype step = std::max<qsizetype>(16, n / 64);
    for (qsizetype c = 0; c < n; c += step)
        chunks << c;
    Parallel::forEach(
        chunks.size(),
        [&](qsizetype k) {
            const qsizetype c = chunks.at(k);
            for (qsizetype i = c; i < std::min(n, c + step); ++i)
                body(i);
        },
        threads);
}

} // namespace

QString SearchIndex::searchText(const SessionInfo& info, const Org& org)
{
    QByteArray text;
    appendSearchText(text, info, org);
    return QString::fromUtf8(text);
}

bool SearchIndex::Entry::builtFrom(const SessionInfo& info, const Org& org) const
{
    return built && customTitle == info.customTitle && aiTitle == info.aiTitle && firstPrompt == info.firstPrompt
           && cwd == info.cwd && sameList(prompts, info.prompts) && name == org.name && notes == org.notes
           && nextStep == org.nextStep && sameList(tags, org.tags);
}

void SearchIndex::Entry::build(const SessionInfo& info, const Org& org)
{
    customTitle = info.customTitle;
    aiTitle = info.aiTitle;
    firstPrompt = info.firstPrompt;
    cwd = info.cwd;
    prompts = info.prompts;
    name = org.name;
    notes = org.notes;
    nextStep = org.nextStep;
    tags = org.tags;
    built = true;

    text.clear();
    appendSearchText(text, info, org);
    text.squeeze();

    // About eight bits per byte keeps false positives rare; between 256 bits
    // and 64 Ki bits.
    quint32 logBits = 8;
    while (logBits < 16 && (qsizetype(1) << logBits) < text.size() * 8)
        ++logBits;
    shift = 32 - logBits;
    bits.assign((size_t(1) << logBits) / 64, 0);
    const char* s = text.constData();
    for (qsizetype i = 0; i + 2 < text.size(); ++i) {
        const quint32 h = trigramHash(s + i) >> shift;
        bits[h >> 6] |= quint64(1) << (h & 63);
    }
}

bool SearchIndex::Entry::holds(const std::vector<QByteArray>& pieces,
                               const std::vector<std::vector<quint32>>& grams) const
{
    for (const std::vector<quint32>& g : grams) {
        for (const quint32 hash : g) {
            const quint32 h = hash >> shift;
            if (!(bits[h >> 6] & (quint64(1) << (h & 63))))
                return false;
        }
    }
    for (const QByteArray& p : pieces) {
        if (!containsBytes(text.constData(), size_t(text.size()), p.constData(), size_t(p.size())))
            return false;
    }
    return true;
}

std::vector<char> SearchIndex::match(const std::vector<Item>& items, const QStringList& pieces)
{
    const qsizetype n = qsizetype(items.size());
    std::vector<char> result(items.size(), 0);
    std::vector<QByteArray> needles;
    std::vector<std::vector<quint32>> grams;
    for (const QString& piece : pieces) {
        needles.push_back(piece.toUtf8());
        const QByteArray& p = needles.back();
        std::vector<quint32> g;
        for (qsizetype i = 0; i + 2 < p.size(); ++i)
            g.push_back(trigramHash(p.constData() + i));
        grams.push_back(std::move(g));
    }

    // One pass over every item: look up its entry (reads only, so several
    // threads may), and test it when the entry is current.
    std::vector<Entry*> entries(items.size(), nullptr);
    std::vector<char> fresh(items.size(), 0);
    const auto lookUpAndTest = [&](qsizetype i) {
        const Item& item = items[size_t(i)];
        const auto it = std::as_const(m_entries).find(item.info->id);
        if (it == m_entries.cend())
            return;
        Entry* e = const_cast<Entry*>(&it.value());
        entries[size_t(i)] = e;
        if (e->builtFrom(*item.info, *item.org)) {
            fresh[size_t(i)] = 1;
            result[size_t(i)] = e->holds(needles, grams);
        }
    };
    forEachIndex(n, 512, lookUpAndTest);

    // New sessions get entries here, on this thread alone; then every stale
    // entry is built (on several threads) and tested.
    bool inserted = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (!entries[size_t(i)] && !m_entries.contains(items[size_t(i)].info->id)) {
            m_entries.insert(items[size_t(i)].info->id, Entry());
            inserted = true;
        }
    }
    std::vector<size_t> stale;
    QSet<const Entry*> seen;
    std::vector<size_t> duplicates; // a second session with an id already being built
    for (qsizetype i = 0; i < n; ++i) {
        if (fresh[size_t(i)])
            continue;
        if (inserted || !entries[size_t(i)])
            entries[size_t(i)] = &m_entries.find(items[size_t(i)].info->id).value();
        if (seen.contains(entries[size_t(i)])) {
            duplicates.push_back(size_t(i));
            continue;
        }
        seen.insert(entries[size_t(i)]);
        stale.push_back(size_t(i));
    }
    forEachIndex(qsizetype(stale.size()), 8, [&](qsizetype k) {
        const size_t i = stale[size_t(k)];
        entries[i]->build(*items[i].info, *items[i].org);
        result[i] = entries[i]->holds(needles, grams);
    });
    // Two listed sessions with one id share an entry; the one whose fields
    // it does not hold is tested against its own text.
    for (const size_t i : duplicates) {
        const Item& item = items[i];
        if (entries[i]->builtFrom(*item.info, *item.org)) {
            result[i] = entries[i]->holds(needles, grams);
            continue;
        }
        Entry own;
        own.build(*item.info, *item.org);
        result[i] = own.holds(needles, grams);
    }
    return result;
}

void SearchIndex::retain(const QList<SessionInfo>& sessions)
{
    QSet<QString> ids;
    ids.reserve(sessions.size());
    for (const SessionInfo& s : sessions)
        ids.insert(s.id);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (ids.contains(it.key()))
            ++it;
        else
            it = m_entries.erase(it);
    }
}

void SearchIndex::forget(const QStringList& ids)
{
    for (const QString& id : ids)
        m_entries.remove(id);
}

QList<SessionInfo> SearchIndex::missing(const QList<SessionInfo>& sessions) const
{
    QList<SessionInfo> out;
    for (const SessionInfo& s : sessions) {
        if (!m_entries.contains(s.id))
            out << s;
    }
    return out;
}

SearchIndex::Built SearchIndex::build(const QList<SessionInfo>& sessions, const OrgMap& org)
{
    static const Org empty;
    Built built;
    built.reserve(sessions.size());
    for (const SessionInfo& s : sessions)
        built[s.id];
    std::vector<std::pair<const SessionInfo*, Entry*>> work;
    QSet<QString> seen;
    for (const SessionInfo& s : sessions) {
        if (seen.contains(s.id))
            continue;
        seen.insert(s.id);
        work.push_back({&s, &built.find(s.id).value()});
    }
    // Built in the background while the window is used: half the cores, so
    // the GUI thread is never left waiting for one.
    forEachIndex(
        qsizetype(work.size()), 8,
        [&](qsizetype i) {
            const SessionInfo& s = *work[size_t(i)].first;
            const auto o = org.constFind(s.id);
            work[size_t(i)].second->build(s, o == org.cend() ? empty : o.value());
        },
        std::max(1, QThread::idealThreadCount() / 2));
    return built;
}

void SearchIndex::adopt(Built&& built)
{
    for (auto it = built.begin(); it != built.end(); ++it) {
        if (!m_entries.contains(it.key()))
            m_entries.insert(it.key(), std::move(it.value()));
    }
}
