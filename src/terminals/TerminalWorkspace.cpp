// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/TerminalWorkspace.h"

#include "terminals/TerminalSession.h"

TerminalWorkspace::TerminalWorkspace(QObject* parent) : QObject(parent) {}

TerminalWorkspace::~TerminalWorkspace() = default;

QList<QUuid> TerminalWorkspace::uids() const
{
    QList<QUuid> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out.append(e.uid);
    return out;
}

TerminalSession* TerminalWorkspace::focused() const
{
    return tab(m_layout.focused());
}

TerminalSession* TerminalWorkspace::tab(const std::optional<QUuid>& uid) const
{
    if (!uid)
        return nullptr;
    for (const Entry& e : m_entries) {
        if (e.uid == *uid)
            return e.terminal;
    }
    return nullptr;
}

void TerminalWorkspace::add(TerminalSession* terminal)
{
    appendAndPlace(terminal, &PaneLayout::showNew);
}

void TerminalWorkspace::addInSplit(TerminalSession* terminal)
{
    appendAndPlace(terminal, &PaneLayout::showInSplit);
}

void TerminalWorkspace::appendAndPlace(TerminalSession* terminal, void (PaneLayout::*place)(const QUuid&))
{
    if (!terminal)
        return;
    const auto tabsBefore = m_tabs;
    const auto layoutBefore = m_layout;
    append(terminal);
    (m_layout.*place)(terminal->uid());
    announce(tabsBefore, layoutBefore);
}

void TerminalWorkspace::replace(TerminalSession* old, TerminalSession* now)
{
    if (!now)
        return;
    qsizetype at = -1;
    if (old) {
        const QUuid oldUid = old->uid();
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].uid == oldUid) {
                at = i;
                break;
            }
        }
    }
    if (at < 0) {
        add(now);
        return;
    }

    const auto tabsBefore = m_tabs;
    const auto layoutBefore = m_layout;
    const Entry gone = m_entries[at];
    m_entries[at] = entryFor(now);
    m_tabs[at] = now;
    release({gone});

    const QUuid nowUid = now->uid();
    if (m_layout.slotOf(gone.uid))
        m_layout.replace(gone.uid, nowUid);
    else
        m_layout.show(nowUid, true);
    announce(tabsBefore, layoutBefore);
}

void TerminalWorkspace::remove(TerminalSession* terminal)
{
    if (!terminal)
        return;
    const QUuid uid = terminal->uid();
    const auto tabsBefore = m_tabs;
    const auto layoutBefore = m_layout;
    QList<Entry> gone;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries[i].uid == uid) {
            gone.append(m_entries.takeAt(i));
            m_tabs.removeAt(i);
        }
    }
    release(gone);
    m_layout.remove(uid, uids());
    announce(tabsBefore, layoutBefore);
}

void TerminalWorkspace::show(TerminalSession* terminal)
{
    if (!terminal)
        return;
    if (!tab(terminal->uid())) {
        add(terminal);
        return;
    }
    const auto layoutBefore = m_layout;
    m_layout.show(terminal->uid(), false);
    announce(m_tabs, layoutBefore);
}

void TerminalWorkspace::changeLayout(const std::function<void(PaneLayout&)>& change)
{
    const auto layoutBefore = m_layout;
    change(m_layout);
    announce(m_tabs, layoutBefore);
}

TerminalWorkspace::Entry TerminalWorkspace::entryFor(TerminalSession* terminal)
{
    connect(terminal, &QObject::destroyed, this, &TerminalWorkspace::forget, Qt::UniqueConnection);
    return Entry{terminal, terminal, terminal->uid()};
}

void TerminalWorkspace::append(TerminalSession* terminal)
{
    m_entries.append(entryFor(terminal));
    m_tabs.append(terminal);
}

void TerminalWorkspace::release(const QList<Entry>& gone)
{
    for (const Entry& e : gone) {
        bool stillTab = false;
        for (const Entry& kept : m_entries)
            stillTab = stillTab || kept.object == e.object;
        if (!stillTab)
            disconnect(e.object, &QObject::destroyed, this, &TerminalWorkspace::forget);
    }
}

void TerminalWorkspace::forget(QObject* object)
{
    // Only the QObject part is left: work from the uids kept on entry.
    const auto tabsBefore = m_tabs;
    const auto layoutBefore = m_layout;
    QList<QUuid> goneUids;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries[i].object == object) {
            goneUids.append(m_entries[i].uid);
            m_entries.removeAt(i);
            m_tabs.removeAt(i);
        }
    }
    for (const QUuid& uid : goneUids) {
        // Another object with the same uid may still be a tab; its pane stays.
        bool stillTab = false;
        for (const Entry& e : m_entries)
            stillTab = stillTab || e.uid == uid;
        if (!stillTab)
            m_layout.remove(uid, uids());
    }
    announce(tabsBefore, layoutBefore);
}

void TerminalWorkspace::announce(const QList<TerminalSession*>& tabsBefore, const PaneLayout& layoutBefore)
{
    if (m_tabs != tabsBefore)
        emit tabsChanged();
    if (m_layout != layoutBefore)
        emit layoutChanged();
}
