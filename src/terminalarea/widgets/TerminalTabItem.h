// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "terminalarea/PaneHeaders.h"
#include "terminals/TerminalSession.h"

class Store;

// The close button of a tab: "xmark" in a 16 × 16 circle, filled while the
// tab is hovered; fully transparent (still in its place) unless the tab is
// hovered or selected.
class TabCloseButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TabCloseButton(QWidget* parent = nullptr);
    void setLook(double opacity, double fillOpacity);
    double opacity() const { return m_opacity; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_opacity = 0;
    double m_fill = 0;
};

// One tab of the tab bar: its terminal's label (with a grey dot once the
// process has ended), a fill by its state (selected, visible, hovered) and
// a close button. A click runs `action`; closing asks first while an AI
// tool works in the terminal, and the answer acts only on a terminal that
// is still open.
class TerminalTabItem final : public QWidget
{
    Q_OBJECT
public:
    TerminalTabItem(Store& store, TerminalSession* term, std::function<void()> action, QWidget* parent = nullptr);
    TerminalSession* terminal() const { return m_term; }
    // Repaints only when something changed.
    void setState(bool selected, bool visible);
    bool isSelected() const { return m_selected; }
    bool isVisibleTab() const { return m_visible; }
    bool isHovered() const { return m_hover; }
    // What the tab shows now.
    PaneHeaders::Tab look() const;
    TabCloseButton* closeButton() const { return m_close; }
    // The close button's click.
    void requestClose();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    Store& m_store;
    QPointer<TerminalSession> m_term;
    std::function<void()> m_action;
    TabCloseButton* m_close = nullptr;
    bool m_selected = false;
    bool m_visible = false;
    bool m_hover = false;
    bool m_running = false;
    QString m_label;
};
