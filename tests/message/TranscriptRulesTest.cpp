// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "message/TranscriptRules.h"

namespace {

// Checks the transcript rules on entries built in memory, with no log or scanner involved. The
// helpers build an entry from an id, a kind and a text, and reduce a filtered list to its ids, so
// an expectation states at once which entries survive and in what order. The tests cover
// filtering, labels per source, the time text, and the decision to start reading a transcript. The
// rules are static calls, so no test depends on another.
Entry entry(int id, Entry::Kind kind, const QString& text = QString())
{
    // The time is left unset, which the time test relies on for its first check.
    Entry e;
    e.id = id;
    e.kind = kind;
    e.text = text;
    return e;
}

QList<int> idsOf(const QList<Entry>& entries)
{
    QList<int> ids;
    for (const Entry& e : entries)
        ids.append(e.id);
    return ids;
}

} // namespace

TEST(TranscriptRules, ToolEntriesOnlyWithTheSwitch)
{
    const QList<Entry> entries = {
        entry(0, Entry::Kind::user),   entry(1, Entry::Kind::assistant), entry(2, Entry::Kind::tool),
        entry(3, Entry::Kind::system), entry(4, Entry::Kind::tool),      entry(5, Entry::Kind::assistant),
    };
    // Ids 2 and 4 are the tools. The rest keep their ids and order, so hiding removes entries
    // without renumbering: 0, 1, 3, 5.
    EXPECT_EQ(idsOf(TranscriptRules::shownEntries(entries, false)), (QList<int>{0, 1, 3, 5}));
    EXPECT_EQ(idsOf(TranscriptRules::shownEntries(entries, true)), (QList<int>{0, 1, 2, 3, 4, 5}));
    // switching back and forth works on the loaded entries alone
    EXPECT_EQ(TranscriptRules::shownEntries(TranscriptRules::shownEntries(entries, true), false),
              TranscriptRules::shownEntries(entries, false));

    // A transcript of nothing but tools becomes empty when they are hidden and keeps both when
    // shown; an empty list stays empty.
    const QList<Entry> tools = {entry(0, Entry::Kind::tool), entry(1, Entry::Kind::tool)};
    EXPECT_TRUE(TranscriptRules::shownEntries(tools, false).isEmpty());
    EXPECT_EQ(TranscriptRules::shownEntries(tools, true).size(), 2);
    EXPECT_TRUE(TranscriptRules::shownEntries({}, true).isEmpty());
}

TEST(TranscriptRules, LabelsAndDrawing)
{
    const QList<std::pair<Source, QString>> answers = {
        {Source::claude, QStringLiteral("Claude")},
        {Source::codex, QStringLiteral("Codex")},
        {Source::chatgpt, QStringLiteral("ChatGPT")},
    };
    // The source changes only the assistant's name. The user's label is the same for the three
    // sources, and tool and system entries have an empty one.
    for (const auto& [source, name] : answers) {
        EXPECT_EQ(TranscriptRules::label(Entry::Kind::user, source), QStringLiteral("Tú"));
        EXPECT_EQ(TranscriptRules::label(Entry::Kind::assistant, source), name);
        EXPECT_TRUE(TranscriptRules::label(Entry::Kind::tool, source).isEmpty());
        EXPECT_TRUE(TranscriptRules::label(Entry::Kind::system, source).isEmpty());
    }
    EXPECT_FALSE(TranscriptRules::draws(Entry::Kind::system));
    for (const Entry::Kind kind : {Entry::Kind::user, Entry::Kind::assistant, Entry::Kind::tool})
        EXPECT_TRUE(TranscriptRules::draws(kind));
    EXPECT_EQ(TranscriptRules::loadingText(), QStringLiteral("Cargando conversación…"));
    EXPECT_EQ(TranscriptRules::toolsSwitchLabel(), QStringLiteral("Mostrar herramientas usadas"));
    EXPECT_EQ(TranscriptRules::toolLines, 2);
}

TEST(TranscriptRules, TimeBesideTheUserLabel)
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    Entry user = entry(0, Entry::Kind::user, QStringLiteral("hola"));
    // An entry without a time gives empty text, not a formatted invalid date.
    EXPECT_TRUE(TranscriptRules::timeText(user, spanish).isEmpty());
    // Local time on purpose: the expected 23:05 then holds in whichever zone the test runs.
    user.time = QDateTime(QDate(2026, 12, 18), QTime(23, 5), Qt::LocalTime);
    EXPECT_EQ(TranscriptRules::timeText(user, spanish), QStringLiteral("18/12/26 23:05"));
    // answers show no time, whatever they carry
    Entry answer = user;
    // The copy keeps the valid time, so the empty result can only come from the kind.
    answer.kind = Entry::Kind::assistant;
    EXPECT_TRUE(TranscriptRules::timeText(answer, spanish).isEmpty());
}

TEST(TranscriptRules, ReadOnlyOnTheConversationTabWhileNothingIsLoaded)
{
    const struct
    {
        int tab;
        bool loaded;
        // Reading starts in one case out of these five: tab 1 with nothing loaded. Tab 1 already
        // loaded does not read again, and tabs 0 and 2 do not read even when nothing is loaded.
        bool reads;
    } cases[] = {{0, false, false}, {1, false, true}, {1, true, false}, {2, false, false}, {2, true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptRules::startsRead(c.tab, c.loaded), c.reads) << c.tab << c.loaded;
}
