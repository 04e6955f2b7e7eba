// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include "catalogue/SessionInfo.h"

// The data rules of the conversation tab of a session's detail: when its
// transcript is read, which entries its column shows and how they are
// labelled. The drawing lives with the views.
namespace TranscriptRules {

// The detail's tab that shows the transcript ("Conversación").
inline constexpr int conversationTab = 1;
// A tool entry shows at most this many lines of its text.
inline constexpr int toolLines = 2;

// "Cargando conversación…": shown while the transcript is being read.
QString loadingText();
// "Mostrar herramientas usadas": the switch above the entries.
QString toolsSwitchLabel();

// Whether showing `tab` starts a read of the transcript: only on the
// conversation tab, and only while no entries are loaded. Every read's
// result is stored when it arrives, even after the tab changed again.
bool startsRead(int tab, bool entriesLoaded);

// The entries the column passes on, in their order: every entry but those of
// kind tool while the switch is off. System entries are passed on, though
// they draw nothing (see label and draws). The number is not limited.
QList<Entry> shownEntries(const QList<Entry>& entries, bool showTools);

// Whether an entry of this kind draws anything: all but system ones.
bool draws(Entry::Kind kind);

// The label above an entry's text: "Tú" for the user, the name of the
// session's tool for an answer ("Claude", "Codex", "ChatGPT"), the empty
// text for tool and system entries.
QString label(Entry::Kind kind, Source source);

// The time beside a user entry's label: its date and time in the locale's
// short forms, in local time; the empty text without a time and for
// entries of the other kinds.
QString timeText(const Entry& entry, const QLocale& locale = QLocale());

} // namespace TranscriptRules
