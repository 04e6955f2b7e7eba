// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "store/Org.h"
#include "catalogue/SessionInfo.h"

// The lower-cased search text of each session, kept between calls of the
// session list so a search over thousands of long prompt lists does not
// lower-case megabytes on every keystroke. An entry is checked against the
// fields it was built from on every use and rebuilt when any of them
// changed, so it never needs to be told about changes.
//
// The text is not kept beside the session's own strings: an entry holds
// those strings (shared, not copied) and a word is looked for in each of
// them, its characters lower-cased one by one as it is read, which gives
// the same answer as a search in the lower-cased text. Only a text with a
// character that lower-cases to more than one character (or a surrogate
// pair) keeps its lower-cased form, as UTF-8. Beside it a small bit set of
// the lower-cased text's byte trigrams settles most non-matching sessions
// without reading their text: a word with a trigram the set lacks cannot
// occur. Building stale entries and testing long lists run on several
// threads.
class SearchIndex
{
public:
    struct Item
    {
        const SessionInfo* info;
        const Org* org;
    };

    // For each item, whether every piece (already lower-cased) occurs in its
    // search text.
    std::vector<char> match(const std::vector<Item>& items, const QStringList& pieces);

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
        std::vector<QByteArray> utf8;
        std::vector<std::vector<quint32>> grams; // the trigram hashes of each piece
        // No piece holds a line feed (which joins the parts of the text)
        // or a surrogate: each occurs within one part or not at all.
        bool withinParts = true;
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
        // The lower-cased UTF-8 text, only where lower-casing character by
        // character would not give it; and the text's trigram bits.
        QByteArray text;
        std::vector<quint64> bits;
        quint32 shift = 0;

        bool builtFrom(const SessionInfo& info, const Org& org) const;
        void build(const SessionInfo& info, const Org& org);
        bool holds(const Needles& needles) const;
        // The lower-cased UTF-8 text: the parts joined with line feeds.
        void appendText(QByteArray& out) const;
    };

private:
    QHash<QString, Entry> m_entries; // session id -> entry
};
