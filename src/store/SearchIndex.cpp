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

// What QString::toLower makes of each UTF-16 code unit: one code unit
// (`lower`), or, for a surrogate and for the few characters that lower-case
// to more than one, nothing that can be used on its own (`special`).
struct FoldTable
{
    char16_t lower[0x10000];
    quint64 special[0x10000 / 64];

    bool isSpecial(char16_t c) const { return special[c >> 6] & (quint64(1) << (c & 63)); }
};

const FoldTable& foldTable()
{
    static const FoldTable* const table = [] {
        auto* t = new FoldTable{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char16_t u = char16_t(c);
            if (c < 0x80) {
                t->lower[c] = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
                continue;
            }
            const QString lower = QString(QChar(u)).toLower();
            if (QChar::isSurrogate(c) || lower.size() != 1) {
                t->lower[c] = u;
                t->special[c >> 6] |= quint64(1) << (c & 63);
            } else {
                t->lower[c] = lower.at(0).unicode();
            }
        }
        return t;
    }();
    return *table;
}

// Whether lower-casing `part` character by character gives what
// QString::toLower gives.
bool foldsByUnit(QStringView part, const FoldTable& t)
{
    for (const QChar c : part) {
        if (c.unicode() >= 0x80 && t.isSpecial(c.unicode()))
            return false;
    }
    return true;
}

inline char16_t fold(char16_t c, const FoldTable& t)
{
    return t.lower[c];
}

// Whether the lower-cased `needle` (no surrogates) occurs in `hay`
// lower-cased, for a `hay` that foldsByUnit. Tests eight positions at a
// time for the needle's first character (either case, and every non-ASCII
// character, which may lower-case to it) and compares the rest only there.
bool containsFolded(QStringView hay, QStringView needle, const FoldTable& t)
{
    const qsizetype n = hay.size(), m = needle.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char16_t* s = reinterpret_cast<const char16_t*>(hay.utf16());
    const char16_t* w = reinterpret_cast<const char16_t*>(needle.utf16());
    const char16_t first = w[0];
    const qsizetype last = n - m; // the last position a match can start at
    const auto matchesAt = [&](qsizetype at) {
        if (fold(s[at], t) != first)
            return false;
        for (qsizetype k = 1; k < m; ++k) {
            if (fold(s[at + k], t) != w[k])
                return false;
        }
        return true;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    const char16_t upper = first >= u'a' && first <= u'z' ? char16_t(first - 32) : first;
    const __m128i lowerFirst = _mm_set1_epi16(short(first));
    const __m128i upperFirst = _mm_set1_epi16(short(upper));
    const __m128i highBits = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, highBits), zero);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lowerFirst), _mm_cmpeq_epi16(v, upperFirst)),
                                         _mm_andnot_si128(ascii, _mm_set1_epi16(-1)));
        unsigned mask = unsigned(_mm_movemask_epi8(hit));
        while (mask) {
            const qsizetype at = i + qsizetype(__builtin_ctz(mask)) / 2;
            if (matchesAt(at))
                return true;
            mask &= ~(3u << ((at - i) * 2));
        }
    }
#endif
    for (; i <= last; ++i) {
        if (matchesAt(i))
            return true;
    }
    return false;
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

// The parts of the search text in order: the custom name (else
// displayTitle), aiTitle, cwd, notes, nextStep, the tags, the prompts.
template <typename F>
bool anyPart(const QString& title, const QString& aiTitle, const QString& cwd, const QString& notes,
             const QString& nextStep, const QStringList& tags, const QStringList& prompts, F&& f)
{
    if (f(title) || f(aiTitle) || f(cwd) || f(notes) || f(nextStep))
        return true;
    for (const QString& t : tags)
        if (f(t))
            return true;
    for (const QString& p : prompts)
        if (f(p))
            return true;
    return false;
}

// The search text, lower-cased, as UTF-8: the parts joined with line feeds.
void appendSearchText(QByteArray& text, const QString& title, const QString& aiTitle, const QString& cwd,
                      const QString& notes, const QString& nextStep, const QStringList& tags,
                      const QStringList& prompts)
{
    qsizetype length = 64 + title.size() + aiTitle.size() + cwd.size() + notes.size() + nextStep.size();
    for (const QString& t : tags)
        length += t.size() + 1;
    for (const QString& p : prompts)
        length += p.size() + 1;
    text.reserve(text.size() + length + length / 8);
    bool firstPart = true;
    anyPart(title, aiTitle, cwd, notes, nextStep, tags, prompts, [&](const QString& part) {
        if (!std::exchange(firstPart, false))
            text += '\n';
        appendLower(text, part);
        return false;
    });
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
    appendSearchText(text, org.name.isEmpty() ? info.displayTitle() : org.name, info.aiTitle, info.cwd, org.notes,
                     org.nextStep, org.tags, info.prompts);
    return QString::fromUtf8(text);
}

SearchIndex::Needles::Needles(const QStringList& lowered) : pieces(lowered)
{
    for (const QString& piece : lowered) {
        utf8.push_back(piece.toUtf8());
        const QByteArray& p = utf8.back();
        std::vector<quint32> g;
        for (qsizetype i = 0; i + 2 < p.size(); ++i)
            g.push_back(trigramHash(p.constData() + i));
        grams.push_back(std::move(g));
        for (const QChar c : piece) {
            if (c == u'\n' || c.isSurrogate())
                withinParts = false;
        }
    }
}

void SearchIndex::Entry::appendText(QByteArray& out) const
{
    appendSearchText(out, title, aiTitle, cwd, notes, nextStep, tags, prompts);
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
    title = org.name.isEmpty() ? info.displayTitle() : org.name;
    built = true;

    // The lower-cased text is made for its trigrams and kept only where the
    // parts cannot be searched as they are.
    thread_local QByteArray scratch;
    scratch.truncate(0);
    appendText(scratch);
    const FoldTable& t = foldTable();
    const bool byUnit = !anyPart(title, aiTitle, cwd, notes, nextStep, tags, prompts,
                                 [&t](const QString& part) { return !foldsByUnit(part, t); });
    text = byUnit ? QByteArray() : QByteArray(scratch.constData(), scratch.size());

    // Two to four bits per byte of text (a text has far fewer distinct
    // trigrams than bytes) leave most bits clear, so a word of two trigrams
    // passes falsely a few times in a hundred; between 256 bits and 64 Ki
    // bits.
    quint32 logBits = 8;
    while (logBits < 16 && (qsizetype(1) << logBits) < scratch.size() * 2)
        ++logBits;
    shift = 32 - logBits;
    bits.assign((size_t(1) << logBits) / 64, 0);
    const char* s = scratch.constData();
    for (qsizetype i = 0; i + 2 < scratch.size(); ++i) {
        const quint32 h = trigramHash(s + i) >> shift;
        bits[h >> 6] |= quint64(1) << (h & 63);
    }
    // A huge text leaves no huge buffer behind on the thread.
    if (scratch.capacity() > (qsizetype(1) << 20))
        scratch = QByteArray();
}

bool SearchIndex::Entry::holds(const Needles& needles) const
{
    for (const std::vector<quint32>& g : needles.grams) {
        for (const quint32 hash : g) {
            const quint32 h = hash >> shift;
            if (!(bits[h >> 6] & (quint64(1) << (h & 63))))
                return false;
        }
    }
    QByteArray joined; // made only for a piece that may span parts
    for (size_t k = 0; k < needles.utf8.size(); ++k) {
        if (text.isEmpty() && needles.withinParts) {
            const FoldTable& t = foldTable();
            const QString& piece = needles.pieces.at(qsizetype(k));
            if (!anyPart(title, aiTitle, cwd, notes, nextStep, tags, prompts,
                         [&](const QString& part) { return containsFolded(part, piece, t); }))
                return false;
            continue;
        }
        if (text.isEmpty() && joined.isEmpty())
            appendText(joined);
        const QByteArray& hay = text.isEmpty() ? joined : text;
        const QByteArray& p = needles.utf8[k];
        if (!containsBytes(hay.constData(), size_t(hay.size()), p.constData(), size_t(p.size())))
            return false;
    }
    return true;
}

std::vector<char> SearchIndex::match(const std::vector<Item>& items, const QStringList& pieces)
{
    const qsizetype n = qsizetype(items.size());
    std::vector<char> result(items.size(), 0);
    const Needles needles(pieces);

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
            result[size_t(i)] = e->holds(needles);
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
        result[i] = entries[i]->holds(needles);
    });
    // Two listed sessions with one id share an entry; the one whose fields
    // it does not hold is tested against its own text.
    for (const size_t i : duplicates) {
        const Item& item = items[i];
        if (entries[i]->builtFrom(*item.info, *item.org)) {
            result[i] = entries[i]->holds(needles);
            continue;
        }
        Entry own;
        own.build(*item.info, *item.org);
        result[i] = own.holds(needles);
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
    // At start none has an entry: the list itself is handed back, shared,
    // instead of a copy of every record.
    if (m_entries.isEmpty())
        return sessions;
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
    // At start the index is still empty: the built entries become the
    // index as they are, without 10,000 insertions on the GUI thread.
    if (m_entries.isEmpty()) {
        std::swap(m_entries, built);
        return;
    }
    for (auto it = built.begin(); it != built.end(); ++it) {
        if (!m_entries.contains(it.key()))
            m_entries.emplace(it.key(), std::move(it.value()));
    }
}
