// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QUuid>

class TerminalWorkspace;

// The state of one window that shows sessions: its identity and number (1
// for the main window), its own terminal workspace, and the switches of its
// content. The platform window itself is bound from the widgets side.
// Each published field announces its change with a signal of its own and
// with changed(), which the store repeats as a change of its own.
class WindowModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowModel)

public:
    WindowModel(int number, const QUuid& id, QObject* parent = nullptr);
    ~WindowModel() override;

    QUuid id() const { return m_id; }
    int number() const { return m_number; }
    // Created with the model, never shared or replaced.
    TerminalWorkspace* workspace() const { return m_workspace; }

    // "Quorvantel AI Pro" for the main window, else
    // "Quorvantel AI Pro · Ventana <n>".
    QString title() const;

    bool editorOpen() const { return m_editorOpen; }
    void setEditorOpen(bool open);
    const std::optional<QString>& editorLock() const { return m_editorLock; }
    void setEditorLock(const std::optional<QString>& folder);
    bool showNewSession() const { return m_showNewSession; }
    void setShowNewSession(bool show);
    const std::optional<QString>& newSessionFolder() const { return m_newSessionFolder; }
    void setNewSessionFolder(const std::optional<QString>& folder);

Q_SIGNALS:
    void changed();
    void editorOpenChanged();
    void editorLockChanged();
    void showNewSessionChanged();
    void newSessionFolderChanged();

private:
    const QUuid m_id;
    const int m_number;
    TerminalWorkspace* const m_workspace;
    bool m_editorOpen = false;
    std::optional<QString> m_editorLock;
    bool m_showNewSession = false;
    std::optional<QString> m_newSessionFolder;
};
