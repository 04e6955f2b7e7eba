// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QAbstractButton>
#include <QPointer>

#include "ui/widgets/ButtonStyles.h"

#include "terminalarea/widgets/PopoverPanel.h"
class TerminalWorkspace;

// The pane-arrangement button of the session header: the window's current
// arrangement as an icon (the two-pane icon for one pane), marked active
// when the terminal is split; a click opens the four arrangements in a
// popover, and choosing one changes the number of panes (the focused
// terminal kept) and runs `reveal`.
class SplitViewButton final : public StyledButton
{
    Q_OBJECT
public:
    SplitViewButton(TerminalWorkspace& workspace, std::function<void()> reveal, QWidget* parent = nullptr);
    // The open popover, or null.
    PopoverPanel* popover() const { return m_popover; }
    void togglePopover();

private:
    void refresh();

    TerminalWorkspace& m_workspace;
    std::function<void()> m_reveal;
    QPointer<PopoverPanel> m_popover;
    int m_glyph = 0;
};

// One choice of the popover: the arrangement's icon over its caption, in
// the accent colour on an 18 % accent fill when it is the current one.
class LayoutChoiceButton final : public QAbstractButton
{
    Q_OBJECT
public:
    LayoutChoiceButton(int count, const QString& caption, bool current, QWidget* parent = nullptr);
    int count() const { return m_count; }
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override { return {56, 62}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    bool m_current;
};
