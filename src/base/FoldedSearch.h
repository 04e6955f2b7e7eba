// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>

#include <QString>
#include <QStringView>

// Looks for a lower-cased word in a text as if the text had been through
// QString::toLower, without making the lower-cased text: each code unit is
// lower-cased as it is read. Sixteen positions are tested at a time for
// the word's first and last characters (in every form that lower-cases to
// them), and the rest is compared only where both match, so a text is gone
// through at close to memory speed.
//
// Lower-casing one code unit at a time gives QString::toLower's text except
// where a character's lower-case form has another length (the dotted
// capital I) or is a pair of a cased alphabet outside the first plane
// (Deseret, Osage, Adlam...): a text holding one of these is lower-cased
// whole and searched as such, which is slower and gives no position.
namespace FoldedSearch {

// A word made ready for searching: the code units that lower-case to its
// first and last characters.
class Word
{
public:
    // `lowered`: as QString::toLower gives it.
    explicit Word(const QString& lowered);

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }

    // At most this many units lower-case to one character here; a
    // character with more is tested as "it, or anything not ASCII".
    static constexpr int maxForms = 4;
    struct Forms
    {
        char16_t unit[maxForms] = {};
        int count = 0;
        bool anyNonAscii = false;
    };
    const Forms& first() const { return m_first; }
    const Forms& last() const { return m_last; }

private:
    QString m_text;
    Forms m_first, m_last;
};

// Where `word` first occurs in `text` lower-cased, in `text`'s own code
// units, no earlier than `from`; -1 where it does not occur. `from` is 0 or
// a position this returned for the same text and a word that the new word
// begins with (it cannot occur earlier). In a text lower-cased whole (see
// above) the position is not known: 0 stands for "somewhere".
qsizetype indexIn(QStringView text, const Word& word, qsizetype from = 0);

inline bool contains(QStringView text, const Word& word)
{
    return indexIn(text, word) >= 0;
}

// Asks for the start of `text` (its first few kilobytes) to be brought
// into the cache, so that searching it next, after another text, does not
// wait for memory.
inline void prefetch(QStringView text)
{
    const char* p = reinterpret_cast<const char*>(text.utf16());
    const qsizetype bytes = std::min<qsizetype>(text.size() * 2, 4096);
    for (qsizetype at = 0; at < bytes; at += 64)
        __builtin_prefetch(p + at);
}

// Whether lower-casing `text` one code unit at a time gives what
// QString::toLower gives (it is not lower-cased whole when searched).
bool lowersUnitByUnit(QStringView text);

// What QString::toLower makes of each of the 65,536 code units, for a text
// that lowersUnitByUnit: a surrogate and the dotted capital I stay as they
// are.
const char16_t* lowerTable();

// Starts making that table (and what the searches make with it) on the
// pool of work made ahead (Pools::ahead), once per process, so that the
// first search finds it made; a search that comes while it is being made
// waits for it.
void prepare();

} // namespace FoldedSearch
