// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "terminals/TerminalSession.h"

class QVBoxLayout;

// Puts a terminal session's one view into a pane. Panes are rebuilt when
// the layout changes or a terminal moves, but the view survives with its
// process, screen and scroll-back: the host never creates a view, it moves
// the session's existing one into itself, edge to edge. It gives the
// terminal the keyboard only when the user asked for that terminal
// (TerminalSession::askForKeyboard), once the view shows here; a pane that
// merely shows the terminal, or becomes the focused one, leaves the keyboard
// where it is. It reports left clicks inside itself (the click still
// reaches the terminal).
class TerminalHost final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminalHost)

public:
    TerminalHost(TerminalSession* session, std::function<void()> onClick, QWidget* parent = nullptr);
    // Leaving the interface: clicks are no longer reported; the view stays
    // here until another host takes it.
    ~TerminalHost() override;

    TerminalSession* session() const { return m_session; }
    // The host's fields changed (or the pane was redrawn): takes the view
    // back when another host holds it.
    void update(std::function<void()> onClick);
    using QWidget::update;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void attach();
    void giveKeyboardIfAsked();
    void takeKeyboardNow();

    QPointer<TerminalSession> m_session;
    QVBoxLayout* m_layout = nullptr;
    std::function<void()> m_onClick;
};
