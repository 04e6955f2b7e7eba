// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/HeaderModel.h"

#include <QHBoxLayout>
#include <QLabel>

#include "store/Store.h"
#include "terminalarea/widgets/ModelMenu.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/widgets/Symbols.h"

// Keeps one current choice and turns it into widgets. The store's and workspace's signals and
// setSelected all end in refresh, which computes a new choice, stops if it equals the last, and
// otherwise swaps the menu or shows the label row. The label row is built once and hidden; menus
// come and go. followTerminal is asked only inside refresh, so when its answer changes without one
// of these signals, the owner has to call refresh.
HeaderModel::HeaderModel(Store& store, UsageStore& usage, TerminalWorkspace* workspace, const SessionInfo& selected,
                         std::function<bool()> followTerminal, QWidget* parent)
    : QWidget(parent), m_store(store), m_usage(usage), m_workspace(workspace), m_selected(selected),
      m_followTerminal(std::move(followTerminal))
{
    setObjectName(QStringLiteral("headerModel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_labelRow = new QWidget(this);
    auto* labelRow = new QHBoxLayout(m_labelRow);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(5);
    m_labelIcon = new QLabel(m_labelRow);
    labelRow->addWidget(m_labelIcon);
    m_label = new QLabel(m_labelRow);
    m_label->setTextFormat(Qt::PlainText);
    QFont callout = m_label->font();
    callout.setPointSizeF(12);
    callout.setWeight(QFont::DemiBold);
    m_label->setFont(callout);
    labelRow->addWidget(m_label);
    m_labelRow->hide();
    row->addWidget(m_labelRow);

    connect(&m_store, &Store::sessionsChanged, this, &HeaderModel::refresh);
    connect(&m_store, &Store::pendingChanged, this, &HeaderModel::refresh);
    connect(&m_store, &Store::terminalsChanged, this, &HeaderModel::refresh);
    connect(&m_store, &Store::tabsChanged, this, &HeaderModel::refresh);
    if (workspace) {
        connect(workspace, &TerminalWorkspace::tabsChanged, this, &HeaderModel::refresh);
        connect(workspace, &TerminalWorkspace::layoutChanged, this, &HeaderModel::refresh);
    }
    refresh();
}

void HeaderModel::setSelected(const SessionInfo& selected)
{
    m_selected = selected;
    refresh();
}

void HeaderModel::refresh()
{
    const bool follow = m_followTerminal && m_followTerminal();
    // m_workspace is a QPointer, so once the workspace is destroyed this gives no focused terminal
    // instead of a dangling one.
    const TerminalSession* focused = m_workspace ? m_workspace->focused() : nullptr;
    HeaderModelChoice::Choice next = HeaderModelChoice::choose(m_store, focused, m_selected, follow);
    // m_chosen lets the first call through even when its choice equals the default-constructed
    // m_choice.
    if (m_chosen && next == m_choice)
        return;
    m_chosen = true;
    // Taken before m_choice is overwritten below; empty when the previous choice was not a menu.
    const QString oldId =
        m_choice.kind == HeaderModelChoice::Choice::Kind::menu && m_choice.session ? m_choice.session->id : QString();
    m_choice = std::move(next);

    const bool isMenu = m_choice.kind == HeaderModelChoice::Choice::Kind::menu && m_choice.session;
    // The session's id is the menu's identity: another session, another menu.
    if (m_menu && (!isMenu || m_choice.session->id != oldId)) {
        // deleteLater leaves the old menu alive until control returns to the event loop, so it is
        // hidden now. m_menu is cleared by hand because the QPointer would stay set until then and
        // block the creation below.
        m_menu->hide();
        m_menu->deleteLater();
        m_menu = nullptr;
    }
    // With the same id the existing menu stays, along with the session copy it was built with.
    if (isMenu && !m_menu) {
        m_menu = new ModelMenu(m_store, m_usage, *m_choice.session, false, this);
        // Never narrower than its text and chevron: a crowded header row
        // squeezes its other buttons, not the chip.
        m_menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout()->addWidget(m_menu);
    }

    const bool isLabel = m_choice.kind == HeaderModelChoice::Choice::Kind::label;
    if (isLabel) {
        m_label->setText(m_choice.title);
        m_label->setAccessibleName(m_choice.title);
        m_labelIcon->setPixmap(Symbols::icon(m_choice.symbol).pixmap(QSize(13, 13), devicePixelRatioF()));
    }
    m_labelRow->setVisible(isLabel);
}
