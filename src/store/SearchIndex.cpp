// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SearchIndex.h"

#include <atomic>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QSet>
#include <QThread>

#include "base/Parallel.h"

namespace {

// A trigram of lower-cased UTF-16 units as a well-mixed 64-bit key; its top
// bits pick the bit of an entry's set.
inline quint64 gramKey(char16_t a, char16_t b, char16_t c)
{
    return ((quint64(a) << 32) | (quint64(b) << 16) | quint64(c)) * 0x9E3779B97F4A7C15ull;
}

// Same text, first the cheap test that both share one copy.
bool sameString(const QString& a, const QString& b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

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

// The parts of a search text in order: the custom name (else
// displayTitle), aiTitle, cwd, notes, nextStep, the tags, the prompts.
struct Parts
{
    const QString& title;
    const QString& aiTitle;
    const QString& cwd;
    const QString& notes;
    const QString& nextStep;
    const QStringList& tags;
    const QStringList& prompts;

    // Whether f(part) holds for some part, in order.
    template <typename F>
    bool any(F&& f) const
    {
        if (f(title) || f(aiTitle) || f(cwd) || f(notes) || f(nextStep))
            return true;
        for (const QString& t : tags)
            if (f(t))
                return true;
        // A session's prompts are read one after another: the next one is
        // on its way from memory while one is searched.
        for (qsizetype k = 0; k < prompts.size(); ++k) {
            if (k + 1 < prompts.size())
                FoldedSearch::prefetch(prompts.at(k + 1));
            if (f(prompts.at(k)))
                return true;
        }
        return false;
    }

    // The search text itself: the parts joined with line feeds,
    // lower-cased (through UTF-8: plain ASCII is lower-cased directly,
    // anything else through QString::toLower).
    QString lowered() const
    {
        qsizetype length = 64;
        any([&](const QString& part) {
            length += part.size() + 1;
            return false;
        });
        QByteArray text;
        text.reserve(length + length / 8);
        bool first = true;
        any([&](const QString& part) {
            if (!std::exchange(first, false))
                text += '\n';
            appendLower(text, part);
            return false;
        });
        return QString::fromUtf8(text);
    }

    qsizetype count() const { return 5 + tags.size() + prompts.size(); }
    const QString& part(qsizetype k) const
    {
        switch (k) {
        case 0:
            return title;
        case 1:
            return aiTitle;
        case 2:
            return cwd;
        case 3:
            return notes;
        case 4:
            return nextStep;
        default:
            return k - 5 < tags.size() ? tags.at(k - 5) : prompts.at(k - 5 - tags.size());
        }
    }

    // The first place of `word` no earlier than `from` (see
    // FoldedSearch::indexIn for what "no earlier" allows).
    SearchIndex::Place find(const FoldedSearch::Word& word, SearchIndex::Place from) const
    {
        const qsizetype n = count();
        for (qsizetype k = std::max<qsizetype>(0, from.part); k < n; ++k) {
            if (k + 1 < n)
                FoldedSearch::prefetch(part(k + 1));
            const qsizetype at = FoldedSearch::indexIn(part(k), word, k == from.part ? from.at : 0);
            if (at >= 0)
                return {qint32(k), qint32(at)};
        }
        return {};
    }

    bool holds(const SearchIndex::Needles& needles) const
    {
        // A piece with a line feed may span two parts: looked for in the
        // joined text, made for this search.
        if (!needles.withinParts) {
            const QString text = lowered();
            return std::all_of(needles.pieces.begin(), needles.pieces.end(),
                               [&](const QString& piece) { return text.contains(piece); });
        }
        for (const FoldedSearch::Word& word : needles.words) {
            if (!any([&](const QString& part) { return FoldedSearch::contains(part, word); }))
                return false;
        }
        return true;
    }
};

// Sets the bits of a text's trigrams and, where the first parts are
// kept, marks each trigram's slot with the part it is in unless an earlier
// part did (the parts come in order). A trigram with a line feed is kept
// too, which can only make a slot's first part earlier.
struct GramFeed
{
    // The first parts have 4 Ki slots: a fixed shift keeps the loop's
    // shifts immediate (a variable one must go through one register).
    static constexpr quint32 kFirstsShift = 64 - 12;

    quint64* bits;
    quint32 bitShift;
    quint8* first; // null: no first parts kept
    char16_t a = 0, b = 0;
    qsizetype seen = 0;

    // `n` units of part `part`, lower-cased through `lower` (null: as they are).
    void feed(const char16_t* units, qsizetype n, const char16_t* lower, quint8 part)
    {
        if (first)
            run<true>(units, n, lower, part);
        else
            run<false>(units, n, lower, part);
    }

    template <bool withFirsts>
    void run(const char16_t* units, qsizetype n, const char16_t* lower, quint8 part)
    {
        // The state in locals: the bytes written could be any memory, so
        // members would be read again for every unit.
        quint64* const bitWords = bits;
        quint8* const firstOf = first;
        const quint32 toBit = bitShift;
        char16_t x = a, y = b;
        qsizetype i = 0;
        // The first two units of the text make no trigram.
        for (; i < n && seen < 2; ++i, ++seen) {
            x = y;
            y = lower ? lower[units[i]] : units[i];
        }
        for (; i < n; ++i) {
            const char16_t c = lower ? lower[units[i]] : units[i];
            const quint64 key = gramKey(x, y, c);
            const quint64 h = key >> toBit;
            bitWords[h >> 6] |= quint64(1) << (h & 63);
            if constexpr (withFirsts) {
                quint8& f = firstOf[key >> kFirstsShift];
                if (f > part)
                    f = part;
            }
            x = y;
            y = c;
        }
        a = x;
        b = y;
    }
};

Parts partsOf(const SearchIndex::Entry& e)
{
    return {e.title, e.aiTitle, e.cwd, e.notes, e.nextStep, e.tags, e.prompts};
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
    // Small chunks: on a busy machine a helper may be held up in the
    // middle of one, and the call waits for the last chunk.
    constexpr qsizetype step = 16;
    Parallel::forEach((n + step - 1) / step,
                      [&](qsizetype k) {
                          for (qsizetype i = k * step; i < std::min(n, (k + 1) * step); ++i)
                              body(i);
                      },
                      threads);
}

} // namespace

SearchIndex::SearchIndex()
{
    FoldedSearch::prepare();
}

QString SearchIndex::searchText(const SessionInfo& info, const Org& org)
{
    const QString title = org.name.isEmpty() ? info.displayTitle() : org.name;
    return Parts{title, info.aiTitle, info.cwd, org.notes, org.nextStep, org.tags, info.prompts}.lowered();
}

SearchIndex::Needles::Needles(const QStringList& lowered) : pieces(lowered)
{
    for (const QString& piece : lowered) {
        words.emplace_back(piece);
        const char16_t* p = reinterpret_cast<const char16_t*>(piece.utf16());
        std::vector<quint64> g;
        for (qsizetype i = 0; i + 2 < piece.size(); ++i)
            g.push_back(gramKey(p[i], p[i + 1], p[i + 2]));
        grams.push_back(std::move(g));
        if (piece.contains(u'\n'))
            withinParts = false;
    }
}

bool SearchIndex::Entry::builtFrom(const SessionInfo& info, const Org& org) const
{
    return built && sameString(customTitle, info.customTitle) && sameString(aiTitle, info.aiTitle)
           && sameString(firstPrompt, info.firstPrompt) && sameString(cwd, info.cwd) && sameList(prompts, info.prompts)
           && sameString(name, org.name) && sameString(notes, org.notes) && sameString(nextStep, org.nextStep)
           && sameList(tags, org.tags);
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
    places = {};

    // Two to four bits per unit of text (a text has far fewer distinct
    // trigrams than units) leave most bits clear, so a word of two trigrams
    // passes falsely a few times in a hundred; between 256 bits and 64 Ki
    // bits.
    const Parts parts = partsOf(*this);
    qsizetype units = 0;
    parts.any([&](const QString& part) {
        units += part.size() + 1;
        return false;
    });
    quint32 logBits = 8;
    while (logBits < 16 && (qsizetype(1) << logBits) < units * 2)
        ++logBits;
    shift = 64 - logBits;
    bits.assign((size_t(1) << logBits) / 64, 0);
    // The first parts: 4 Ki slots (4 KB), for a text long enough that
    // reading up to a word's first part costs more than asking these (the
    // text takes 16 KB and more).
    firsts.clear();
    firstsShift = 0;
    if (units >= 8192) {
        firstsShift = GramFeed::kFirstsShift;
        firsts.assign(size_t(1) << (64 - firstsShift), quint8(255));
    }
    // The trigrams of the lower-cased text, line feeds between the parts
    // included, read as the parts are lower-cased unit by unit. A text
    // without first parts writes them into a spare pair of bytes.
    GramFeed grams{bits.data(), shift, firsts.empty() ? nullptr : firsts.data()};
    const char16_t* lower = FoldedSearch::lowerTable();
    quint8 partNo = 0;
    bool firstPart = true;
    parts.any([&](const QString& part) {
        if (!std::exchange(firstPart, false)) {
            const char16_t lineFeed = u'\n';
            grams.feed(&lineFeed, 1, nullptr, partNo);
            partNo = std::min<quint8>(partNo + 1, 254);
        }
        if (FoldedSearch::lowersUnitByUnit(part)) {
            grams.feed(reinterpret_cast<const char16_t*>(part.utf16()), part.size(), lower, partNo);
        } else {
            const QString lowered = part.toLower();
            grams.feed(reinterpret_cast<const char16_t*>(lowered.utf16()), lowered.size(), nullptr, partNo);
        }
        return false;
    });
}

qint32 SearchIndex::Entry::startOf(const std::vector<quint64>& grams) const
{
    if (firsts.empty())
        return 0;
    quint8 start = 0;
    for (const quint64 key : grams)
        start = std::max(start, firsts[size_t(key >> firstsShift)]);
    return start;
}

const SearchIndex::Remembered* SearchIndex::Entry::recall(quint32 word) const
{
    for (const Remembered& r : places) {
        if (r.word == word)
            return &r;
    }
    return nullptr;
}

void SearchIndex::Entry::remember(quint32 word, Place place, const std::vector<quint32>& live)
{
    Remembered* free = nullptr;
    for (Remembered& r : places) {
        if (r.word == word) {
            r.place = place;
            return;
        }
        if (!free && std::find(live.begin(), live.end(), r.word) == live.end())
            free = &r;
    }
    if (free)
        *free = {word, place};
}

bool SearchIndex::Entry::holds(const Needles& needles, Place* found) const
{
    const size_t count = needles.words.size();
    for (size_t k = 0; k < count; ++k)
        found[k].part = -2;
    if (!needles.withinParts) {
        for (const std::vector<quint64>& g : needles.grams) {
            for (const quint64 key : g) {
                const quint64 h = key >> shift;
                if (!(bits[h >> 6] & (quint64(1) << (h & 63))))
                    return false;
            }
        }
        return partsOf(*this).holds(needles);
    }
    // What is remembered settles a word at once; a word that is not there
    // leaves the rest unread.
    std::array<bool, 16> known{};
    for (size_t k = 0; k < count && k < known.size(); ++k) {
        if (const Remembered* r = recall(needles.numbers[k])) {
            if (r->place.part < 0)
                return false;
            known[k] = true;
        }
    }
    // The bit set answers for every word before any text is read; its
    // words are read without a branch between them, so that the memory
    // they are in is asked for at once.
    bool allInBits = true;
    for (size_t k = 0; k < count; ++k) {
        if (k < known.size() && known[k])
            continue;
        quint64 missing = 0;
        for (const quint64 key : needles.grams[k]) {
            const quint64 h = key >> shift;
            missing |= ~bits[h >> 6] & (quint64(1) << (h & 63));
        }
        if (missing) {
            found[k] = {};
            allInBits = false;
        }
    }
    if (!allInBits)
        return false;
    const Parts parts = partsOf(*this);
    for (size_t k = 0; k < count; ++k) {
        if (k < known.size() && known[k])
            continue;
        // Not before the part where the last of its trigrams is first seen.
        Place from{startOf(needles.grams[k]), 0};
        if (from.part == 255) {
            found[k] = {};
            return false;
        }
        // A longer form of a word found before is found no earlier.
        for (const quint32 shorter : needles.startsWith[k]) {
            if (const Remembered* r = recall(shorter)) {
                if (r->place.part < 0) {
                    found[k] = {};
                    return false;
                }
                if (r->place.part >= from.part)
                    from = r->place;
                break;
            }
        }
        found[k] = parts.find(needles.words[k], from);
        if (found[k].part < 0)
            return false;
    }
    return true;
}

std::vector<char> SearchIndex::match(const std::vector<Item>& items, const QStringList& pieces)
{
    return match(
        qsizetype(items.size()),
        [&items](qsizetype i, Item& item) {
            item = items[size_t(i)];
            return true;
        },
        pieces);
}

std::vector<char> SearchIndex::match(qsizetype n, const ItemOf& itemOf, const QStringList& pieces)
{
    std::vector<char> result(size_t(n), 0);
    Needles needles(pieces);

    // The pieces become the most recent words (an entry remembers where
    // the last few were found).
    constexpr size_t recentWords = std::tuple_size_v<decltype(Entry::places)>;
    for (const QString& piece : pieces) {
        auto it = std::find_if(m_words.begin(), m_words.end(), [&](const auto& w) { return w.first == piece; });
        std::pair<QString, quint32> word = it != m_words.end() ? *it : std::pair{piece, m_nextWord++};
        if (it != m_words.end())
            m_words.erase(it);
        m_words.insert(m_words.begin(), std::move(word));
        if (m_nextWord == 0)
            m_nextWord = 1;
    }
    if (m_words.size() > recentWords)
        m_words.resize(recentWords);
    std::vector<quint32> live;
    for (const auto& w : m_words)
        live.push_back(w.second);
    for (const QString& piece : pieces) {
        needles.numbers.push_back(
            std::find_if(m_words.begin(), m_words.end(), [&](const auto& w) { return w.first == piece; })->second);
        std::vector<std::pair<qsizetype, quint32>> shorter;
        for (const auto& w : m_words) {
            if (w.first.size() < piece.size() && piece.startsWith(w.first))
                shorter.push_back({w.first.size(), w.second});
        }
        std::sort(shorter.begin(), shorter.end(), std::greater<>());
        std::vector<quint32> numbers;
        for (const auto& s : shorter)
            numbers.push_back(s.second);
        needles.startsWith.push_back(std::move(numbers));
    }

    // One pass over every item: look up its entry (reads only, so several
    // threads may) and test it when it is current; else search the
    // session's own strings. What a test found is remembered in the entry
    // by the thread that tested it: two listed sessions with one id share an
    // entry, and only the first to reach it in this pass uses it (the other
    // reads its own strings, which hold the same text).
    const size_t k = size_t(pieces.size());
    if (++m_pass == 0)
        m_pass = 1;
    const quint32 pass = m_pass;
    std::vector<Item> items(size_t(n), Item{nullptr, nullptr});
    std::vector<char> stale(size_t(n), 0);
    std::vector<Place> found(size_t(n) * k);
    const auto test = [&](qsizetype i) {
        Item& item = items[size_t(i)];
        if (!itemOf(i, item))
            return;
        const auto it = std::as_const(m_entries).find(item.info->id);
        if (it != m_entries.cend() && it->builtFrom(*item.info, *item.org)) {
            Entry& entry = const_cast<Entry&>(it.value());
            if (std::atomic_ref<quint32>(entry.pass).exchange(pass, std::memory_order_relaxed) != pass) {
                Place* at = found.data() + size_t(i) * k;
                result[size_t(i)] = entry.holds(needles, at);
                for (size_t p = 0; p < k; ++p) {
                    if (at[p].part != -2)
                        entry.remember(needles.numbers[p], at[p], live);
                }
                return;
            }
        } else {
            stale[size_t(i)] = 1;
        }
        const QString title = item.org->name.isEmpty() ? item.info->displayTitle() : item.org->name;
        result[size_t(i)] =
            Parts{title,          item.info->aiTitle, item.info->cwd, item.org->notes, item.org->nextStep,
                  item.org->tags, item.info->prompts}
                .holds(needles);
    };
    forEachIndex(n, 64, test);

    // A few missing or stale entries (a session edited, a rescan that
    // brought some) are built here, on several threads; many (a list just
    // read) are left to the build ahead, which runs off the GUI thread.
    constexpr qsizetype buildHere = 32;
    std::vector<size_t> build;
    for (size_t i = 0; i < stale.size() && qsizetype(build.size()) <= buildHere; ++i) {
        if (stale[i])
            build.push_back(i);
    }
    if (build.empty() || qsizetype(build.size()) > buildHere)
        return result;
    // Two listed sessions with one id share an entry: the first one builds it.
    std::vector<std::pair<size_t, Entry*>> work;
    QSet<QString> seen;
    for (const size_t i : build) {
        const QString& id = items[i].info->id;
        if (seen.contains(id))
            continue;
        seen.insert(id);
        work.push_back({i, &m_entries[id]});
    }
    forEachIndex(qsizetype(work.size()), 4, [&](qsizetype k) {
        const Item& item = items[work[size_t(k)].first];
        work[size_t(k)].second->build(*item.info, *item.org);
    });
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
