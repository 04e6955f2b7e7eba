// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SearchIndex.h"

#include <QSet>

namespace {

inline quint32 trigramHash(char16_t a, char16_t b, char16_t c)
{
    const quint32 key = (quint32(a) * 0x9E3779B1u) ^ (quint32(b) * 0x85EBCA77u) ^ (quint32(c) * 0xC2B2AE3Du);
    return key * 0x27D4EB2Fu;
}

// Same text, and for lists first the cheap test that both share one copy.
bool sameList(const QStringList& a, const QStringList& b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

} // namespace

QString SearchIndex::searchText(const SessionInfo& info, const Org& org)
{
    QString text;
    qsizetype length = 64 + info.aiTitle.size() + info.cwd.size() + org.notes.size() + org.nextStep.size();
    for (const QString& p : info.prompts)
        length += p.size() + 1;
    text.reserve(length);
    text += org.name.isEmpty() ? info.displayTitle() : org.name;
    const auto add = [&text](const QString& part) {
        text += QLatin1Char('\n');
        text += part;
    };
    add(info.aiTitle);
    add(info.cwd);
    add(org.notes);
    add(org.nextStep);
    for (const QString& t : org.tags)
        add(t);
    for (const QString& p : info.prompts)
        add(p);
    return text.toLower();
}

bool SearchIndex::Entry::builtFrom(const SessionInfo& info, const Org& org) const
{
    return customTitle == info.customTitle && aiTitle == info.aiTitle && firstPrompt == info.firstPrompt
           && cwd == info.cwd && sameList(prompts, info.prompts) && name == org.name && notes == org.notes
           && nextStep == org.nextStep && sameList(tags, org.tags);
}

SearchIndex::Entry& SearchIndex::entryFor(const SessionInfo& info, const Org& org)
{
    Entry& e = m_entries[info.id];
    if (!e.text.isNull() && e.builtFrom(info, org))
        return e;
    e.customTitle = info.customTitle;
    e.aiTitle = info.aiTitle;
    e.firstPrompt = info.firstPrompt;
    e.cwd = info.cwd;
    e.prompts = info.prompts;
    e.name = org.name;
    e.notes = org.notes;
    e.nextStep = org.nextStep;
    e.tags = org.tags;
    e.text = searchText(info, org);
    if (e.text.isNull())
        e.text = QLatin1String("");
    // About eight bits per character keeps false positives rare; between
    // 256 bits and 64 Ki bits.
    quint32 logBits = 8;
    while (logBits < 16 && (qsizetype(1) << logBits) < e.text.size() * 8)
        ++logBits;
    e.shift = 32 - logBits;
    e.bits.assign((size_t(1) << logBits) / 64, 0);
    const char16_t* s = reinterpret_cast<const char16_t*>(e.text.utf16());
    for (qsizetype i = 0; i + 2 < e.text.size(); ++i) {
        const quint32 h = trigramHash(s[i], s[i + 1], s[i + 2]) >> e.shift;
        e.bits[h >> 6] |= quint64(1) << (h & 63);
    }
    return e;
}

bool SearchIndex::matches(const SessionInfo& info, const Org& org, const QStringList& pieces)
{
    const Entry& e = entryFor(info, org);
    for (const QString& piece : pieces) {
        const char16_t* p = reinterpret_cast<const char16_t*>(piece.utf16());
        for (qsizetype i = 0; i + 2 < piece.size(); ++i) {
            const quint32 h = trigramHash(p[i], p[i + 1], p[i + 2]) >> e.shift;
            if (!(e.bits[h >> 6] & (quint64(1) << (h & 63))))
                return false;
        }
    }
    for (const QString& piece : pieces) {
        if (!e.text.contains(piece))
            return false;
    }
    return true;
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
