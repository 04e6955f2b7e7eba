// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "app/Org.h"
#include "catalogue/SessionInfo.h"

// The lower-cased search text of each session, kept between calls of the
// session list so a search over thousands of long prompt lists does not
// lower-case megabytes on every keystroke. An entry is checked against the
// fields it was built from on every use and rebuilt when any of them
// changed, so it never needs to be told about changes.
//
// Beside each text it keeps a small bit set of the text's character
// trigrams: a word with a trigram the set lacks cannot occur in the text,
// which settles most non-matching sessions without reading their text.
class SearchIndex
{
public:
    // Whether every piece occurs in the session's search text.
    bool matches(const SessionInfo& info, const Org& org, const QStringList& pieces);

    // The search text: the custom name (else displayTitle), aiTitle, cwd,
    // notes, nextStep, the tags, the prompts; joined with line feeds and
    // lower-cased.
    static QString searchText(const SessionInfo& info, const Org& org);

    // Drops the entries of sessions that are no longer listed.
    void retain(const QList<SessionInfo>& sessions);
    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry
    {
        // What the text was built from.
        QString customTitle, aiTitle, firstPrompt, cwd;
        QStringList prompts;
        QString name, notes, nextStep;
        QStringList tags;
        // The text and its trigram bits.
        QString text;
        std::vector<quint64> bits;
        quint32 shift = 0;

        bool builtFrom(const SessionInfo& info, const Org& org) const;
    };

    Entry& entryFor(const SessionInfo& info, const Org& org);

    QHash<QString, Entry> m_entries; // session id -> entry
};
