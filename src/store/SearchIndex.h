// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "base/FoldedSearch.h"
#include "store/Org.h"
#include "catalogue/SessionInfo.h"

// Finds the sessions whose search text holds every word of a search. The
// search text is the session's own strings (the name, titles, folder,
// notes, tags and prompts) joined with line feeds and lower-cased; it is
// never made: a word is looked for in each string, lower-cased as it is
// read (FoldedSearch), so no prompt is held twice.
//
// Beside that, an entry per session keeps a small bit set of the text's
// trigrams, which settles most sessions that lack a rare word without
// reading their text; a long session's entry also knows, for each slot of
// its trigrams, the first part holding one, so that a word is looked for
// only from the part where the last of its trigrams first stands. An entry
// is checked against the fields it was built from on every use; a session
// without a current entry is searched in its own strings, so a search never
// waits for entries to be built (they are built ahead off the GUI thread,
// and only a few at a time during a search).
class SearchIndex
{
public:
    struct Item
    {
        const SessionInfo* info;
        const Org* org;
    };

    // Starts making the lower-case table the search reads (FoldedSearch),
    // so that the first search after start does not make it.
    SearchIndex();

    // For each item, whether every piece (already lower-cased) occurs in its
    // search text.
    std::vector<char> match(const std::vector<Item>& items, const QStringList& pieces);
    // The same for the items `itemOf(i, item)` gives for i < n: it sets
    // `item` and returns true where i is listed (0 in the answer where it
    // is not). It is called on several threads at once, each i once, just
    // before the item is tested, so a caller's own rule for what is listed
    // runs in the same pass as the search.
    using ItemOf = std::function<bool(qsizetype i, Item& item)>;
    std::vector<char> match(qsizetype n, const ItemOf& itemOf, const QStringList& pieces);

    // The search text: the custom name (else displayTitle), aiTitle, cwd,
    // notes, nextStep, the tags, the prompts; joined with line feeds and
    // lower-cased.
    static QString searchText(const SessionInfo& info, const Org& org);

    // Drops the entries of sessions that are no longer listed.
    void retain(const QList<SessionInfo>& sessions);
    // Drops the entries of these session ids.
    void forget(const QStringList& ids);
    qsizetype size() const { return m_entries.size(); }

    // Building ahead, off the GUI thread: the sessions that have no entry
    // yet (GUI thread), their entries built from copies (any thread), and
    // those entries taken in where the index still has none (GUI thread).
    // An entry taken in checks itself on use like any other.
    struct Entry;
    using Built = QHash<QString, Entry>;
    QList<SessionInfo> missing(const QList<SessionInfo>& sessions) const;
    static Built build(const QList<SessionInfo>& sessions, const OrgMap& org);
    void adopt(Built&& built);

    // The pieces of one search, lower-cased, as every entry tests them.
    struct Needles
    {
        explicit Needles(const QStringList& pieces);
        QStringList pieces;
        std::vector<FoldedSearch::Word> words;
        std::vector<std::vector<quint64>> grams; // the trigram keys of each piece
        // Each piece's number among the index's recent words, and the
        // numbers of the recent words it begins with, longest first.
        std::vector<quint32> numbers;
        std::vector<std::vector<quint32>> startsWith;
        // No piece holds a line feed (which joins the parts of the text):
        // each occurs within one part or not at all.
        bool withinParts = true;
    };

    // The first place of a word in a text: the part (in the search
    // text's order) and the position in it; part -1: nowhere.
    struct Place
    {
        qint32 part = -1;
        qint32 at = 0;
    };
    struct Remembered
    {
        quint32 word = 0; // a recent word's number; 0: none
        Place place;
    };

    struct Entry
    {
        // What the text was built from; its parts are these strings.
        QString customTitle, aiTitle, firstPrompt, cwd;
        QStringList prompts;
        QString name, notes, nextStep;
        QStringList tags;
        QString title; // the custom name, else displayTitle
        bool built = false;
        // The bits of the lower-cased text's trigrams (UTF-16 units).
        std::vector<quint64> bits;
        quint32 shift = 0;
        // A long text also keeps, per slot of its trigrams (fewer slots than
        // bits), the first part holding a trigram of that slot (254: that
        // part or a later one; 255: none). A word lies within one part, so
        // it cannot occur before the latest first part of its trigrams: its
        // search starts there.
        std::vector<quint8> firsts;
        quint32 firstsShift = 0;

        // Where each of the last words looked for was first found.
        std::array<Remembered, 8> places{};
        // The last search that tested this entry (see match).
        quint32 pass = 0;

        bool builtFrom(const SessionInfo& info, const Org& org) const;
        void build(const SessionInfo& info, const Org& org);
        // found[k]: where piece k was first found, when it was looked for
        // and not remembered (part -2 otherwise).
        bool holds(const Needles& needles, Place* found) const;
        // The first part a word of these trigrams can be in (255: none).
        qint32 startOf(const std::vector<quint64>& grams) const;
        const Remembered* recall(quint32 word) const;
        void remember(quint32 word, Place place, const std::vector<quint32>& live);
    };

private:
    QHash<QString, Entry> m_entries; // session id -> entry
    // The words of the last searches, most recent first, with their
    // numbers (as many as an entry remembers places of).
    std::vector<std::pair<QString, quint32>> m_words;
    quint32 m_nextWord = 1;
    quint32 m_pass = 0; // counts the searches, never 0
};
