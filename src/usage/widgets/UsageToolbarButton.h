// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

#include "catalogue/SessionInfo.h"

class UsagePill;
class UsageStore;

// The usage indicator of a window's toolbar: a flat button holding the
// Claude and the ChatGPT pill side by side, fixed at its ideal size. Every
// new snapshot of the store repaints both. The window that hosts it starts
// its refresh loop on shownChanged(true), stops it on shownChanged(false),
// and opens the usage dashboard on clicked().
class UsageToolbarButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsageToolbarButton)

public:
    explicit UsageToolbarButton(UsageStore& usage, QWidget* parent = nullptr);

    UsageStore& usage() const { return m_usage; }
    UsagePill* pill(Family family) const;

    QSize sizeHint() const override;

signals:
    void shownChanged(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    UsageStore& m_usage;
    UsagePill* m_claude = nullptr;
    UsagePill* m_openai = nullptr;
};
