// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "detail/widgets/DetailWindowParts.h"

class PendingSession;
class QLabel;
class QAbstractButton;
class QPushButton;
class QVBoxLayout;
class StyledButton;
class Store;
class TerminalSession;
class WindowModel;

// The detail pane of a pending launch: its name, tool and folder, and its
// terminal in the window's terminal area. Without a terminal it says so and
// offers to open the tool again ("Abrir <tool> aquí" on a bar above the
// terminal area while the window still holds terminals or panes; else a
// centred empty view with "Abrir <tool> en esta carpeta" and "Quitar de la
// lista"). Nothing here asks first. Rebuilt whenever the launch's terminal
// changes; the window's terminal area and header buttons come from
// setWindowParts.
class PendingDetail final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PendingDetail)

public:
    enum class Content { running, bar, empty };

    PendingDetail(Store& store, WindowModel* window, PendingSession* pending, QWidget* parent = nullptr);
    ~PendingDetail() override;

    Content content() const { return m_content; }
    // The header's "Recuperar contexto" (present only with a terminal), the
    // reopening button of the bar or the empty view, and "Quitar de la
    // lista" (empty view only).
    StyledButton* recoverButton() const { return m_recover; }
    QAbstractButton* reopenButton() const { return m_reopen; }
    QPushButton* forgetButton() const { return m_forget; }
    // Where the window's terminal area goes (null in the empty view).
    QWidget* terminalAreaSlot() const { return m_areaSlot; }

    // What the window puts into the detail, as for a session's detail: its
    // terminal area (aimed at the launch's terminal, the launch's folder for
    // new terminals, and a resume action while the launch has none), the
    // split-view button and the editor button of the header. Each maker
    // builds its view as a child of `parent`; an unset one leaves its
    // place empty.
    using WindowParts = DetailWindowParts;
    void setWindowParts(const WindowParts& parts);
    QWidget* terminalArea() const { return m_area; }
    QWidget* splitViewButton() const { return m_splitButton; }
    QWidget* editorButton() const { return m_editorButton; }

    // "Claude Code", "Codex" or "ChatGPT".
    static QString toolName(const PendingSession* pending);

private:
    void rebuild();
    QWidget* header();
    QWidget* bar();
    QWidget* emptyView();
    QWidget* terminalAreaSlot(bool withResume);

    Store& m_store;
    QPointer<WindowModel> m_window;
    QPointer<PendingSession> m_pending;
    QVBoxLayout* m_layout;
    Content m_content = Content::empty;
    StyledButton* m_recover = nullptr;
    QAbstractButton* m_reopen = nullptr;
    QPushButton* m_forget = nullptr;
    QWidget* m_areaSlot = nullptr;
    WindowParts m_parts;
    // Kept across rebuilds: the area's panes hold the terminal's view.
    QWidget* m_area = nullptr;
    QWidget* m_splitButton = nullptr;
    QWidget* m_editorButton = nullptr;
};
