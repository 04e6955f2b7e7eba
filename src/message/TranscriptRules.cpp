// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/TranscriptRules.h"

#include "base/L10n.h"

// Answers the conversation tab's questions from its arguments alone: when to read, what to show,
// and which labels and times go with an entry. Nothing is stored between calls, so the views hold
// the state.
QString TranscriptRules::loadingText()
{
    return tr_("Cargando conversación…");
}

QString TranscriptRules::toolsSwitchLabel()
{
    return tr_("Mostrar herramientas usadas");
}

bool TranscriptRules::startsRead(int tab, bool entriesLoaded)
{
    return tab == conversationTab && !entriesLoaded;
}

QList<Entry> TranscriptRules::shownEntries(const QList<Entry>& entries, bool showTools)
{
    if (showTools)
        return entries;
    QList<Entry> out;
    out.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (entry.kind != Entry::Kind::tool)
            out.append(entry);
    }
    // Can be empty although `entries` was not, when every entry was a tool's.
    return out;
}

bool TranscriptRules::draws(Entry::Kind kind)
{
    return kind != Entry::Kind::system;
}

QString TranscriptRules::label(Entry::Kind kind, Source source)
{
    switch (kind) {
    case Entry::Kind::user:
        return tr_("Tú");
    case Entry::Kind::assistant:
        switch (source) {
        case Source::claude:
            // The names are the same in every language, so they skip the translation that the
            // user's label goes through.
            return QStringLiteral("Claude");
        case Source::codex:
            return QStringLiteral("Codex");
        case Source::chatgpt:
            return QStringLiteral("ChatGPT");
        }
        // A source outside the listed ones ends up with the empty text as well.
        break;
    case Entry::Kind::tool:
    case Entry::Kind::system:
        break;
    }
    return QString();
}

QString TranscriptRules::timeText(const Entry& entry, const QLocale& locale)
{
    if (entry.kind != Entry::Kind::user || !entry.time || !entry.time->isValid())
        return QString();
    // Converted before it is split, since the date can change too: 23:30 UTC is 01:30 of the next
    // day two hours further east.
    const QDateTime local = entry.time->toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + u' '
           + locale.toString(local.time(), QLocale::ShortFormat);
}
