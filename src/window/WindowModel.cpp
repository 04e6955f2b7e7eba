// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/WindowModel.h"

#include "base/L10n.h"
#include "terminals/TerminalWorkspace.h"

WindowModel::WindowModel(int number, const QUuid& id, QObject* parent)
    : QObject(parent), m_id(id), m_number(number), m_workspace(new TerminalWorkspace(this))
{
}

WindowModel::~WindowModel() = default;

QString WindowModel::title() const
{
    const QString product = QStringLiteral("Quorvantel AI Pro");
    if (m_number == 1)
        return product;
    return product + QStringLiteral(" · ") + tr_("Ventana %1").arg(m_number);
}

void WindowModel::setEditorOpen(bool open)
{
    if (m_editorOpen == open)
        return;
    m_editorOpen = open;
    Q_EMIT editorOpenChanged();
    Q_EMIT changed();
}

void WindowModel::setEditorLock(const std::optional<QString>& folder)
{
    if (m_editorLock == folder)
        return;
    m_editorLock = folder;
    Q_EMIT editorLockChanged();
    Q_EMIT changed();
}

void WindowModel::setShowNewSession(bool show)
{
    if (m_showNewSession == show)
        return;
    m_showNewSession = show;
    Q_EMIT showNewSessionChanged();
    Q_EMIT changed();
}

void WindowModel::setNewSessionFolder(const std::optional<QString>& folder)
{
    if (m_newSessionFolder == folder)
        return;
    m_newSessionFolder = folder;
    Q_EMIT newSessionFolderChanged();
    Q_EMIT changed();
}
