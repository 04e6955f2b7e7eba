// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "catalogue/SessionInfo.h"
#include "detail/widgets/DetailWindowParts.h"
#include "store/Store.h"

class BadgeView;
class OrganisationForm;
class StyledButton;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TerminalSession;
class TranscriptLoad;
class TranscriptView;

// The right-hand pane of a window while a session is selected: its name,
// facts and actions, then the tabs "Terminal" (not for ChatGPT),
// "Organización" and "Conversación". Built for one session id; a rescan
// hands it the fresh record of the same id with setSession and every view
// state (loaded transcript, typed text, tool switch) stays.
class SessionDetail : public QWidget
{
    Q_OBJECT

public:
    SessionDetail(Store& store, const SessionInfo& session, QWidget* parent = nullptr);

    const SessionInfo& session() const { return m_session; }
    void setSession(const SessionInfo& session);

    // The tab shown: the one stored for the session, else the terminal when
    // the session has one, else the organisation form.
    DetailTab tab() const;
    void setTab(DetailTab tab);

    // Where the window's terminal area goes on the terminal tab; empty until
    // the terminal area is given to the detail.
    QWidget* terminalSlot() const { return m_terminalSlot; }
    // The slot of the header's model chip (an empty row until filled).
    QWidget* modelSlot() const { return m_modelSlot; }

    // What the window puts into the detail.
    using WindowParts = DetailWindowParts;
    // Places the parts; ChatGPT conversations get neither the terminal area
    // nor the buttons.
    void setWindowParts(const WindowParts& parts);
    QWidget* terminalArea() const { return m_terminalArea; }
    QWidget* splitViewButton() const { return m_splitButton; }
    QWidget* editorButton() const { return m_editorButton; }

    QTabBar* segments() const { return m_segments; }
    QPushButton* resumeButton() const { return m_resume; }
    StyledButton* pinButton() const { return m_pin; }
    BadgeView* sourceBadge() const { return m_sourceBadge; }
    QMenu* moreMenu() const { return m_more; }
    QLabel* titleLabel() const { return m_title; }
    QLineEdit* titleEditor() const { return m_titleEdit; }
    QList<QLabel*> facts() const { return m_facts; }
    OrganisationForm* organisation() const { return m_form; }
    TranscriptView* transcript() const { return m_transcript; }

    // The label of the resume button for the session as things are.
    QString resumeLabel() const;
    // Why "Reanudar en ventana de…" is disabled when no terminal
    // application is installed.
    static QString externalTerminalMissing();

Q_SIGNALS:
    // The fresh record of the same session was taken in (a rescan).
    void sessionReplaced(const SessionInfo& session);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QWidget* header);
    void refreshHeader();
    void refreshFacts();
    void rebuildMenu();
    void applyTab();
    void aimTerminalArea();
    // Tab goes through the header in the order it shows (the window's model
    // chip, split and editor buttons come into it later), then the tabs.
    void orderFocus();
    void loadTranscriptIfShown();
    void copy(const QString& text, const QString& nothing);
    void startRenaming();
    void finishRenaming(bool keep);

    Store& m_store;
    SessionInfo m_session;
    std::optional<QList<Entry>> m_entries;
    TranscriptLoad* m_load = nullptr;

    QLabel* m_title = nullptr;
    QToolButton* m_pencil = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QWidget* m_factsRow = nullptr;
    QList<QLabel*> m_facts;
    QPushButton* m_resume = nullptr;
    QMenu* m_more = nullptr;
    QWidget* m_splitSlot = nullptr;
    StyledButton* m_pin = nullptr;
    BadgeView* m_sourceBadge = nullptr;
    QTabBar* m_segments = nullptr;
    QStackedWidget* m_pages = nullptr;
    OrganisationForm* m_form = nullptr;
    TranscriptView* m_transcript = nullptr;
    QWidget* m_terminalSlot = nullptr;
    QWidget* m_modelSlot = nullptr;
    WindowParts m_parts;
    QWidget* m_terminalArea = nullptr;
    QWidget* m_splitButton = nullptr;
    QWidget* m_editorButton = nullptr;
};
