// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/UsageToolbar.h"

#include "launch/Models.h"
#include "terminalarea/UsageRefreshLoop.h"
#include "usage/widgets/UsageDashboard.h"
#include "usage/widgets/UsageToolbarButton.h"

UsageToolbarButton* UsageToolbar::button(Store& store, UsageStore& usage, QWidget* parent)
{
    auto* button = new UsageToolbarButton(usage, parent);
    auto* loop = new UsageRefreshLoop(store, usage, UsageRefreshLoop::kIntervalMs, button);
    QObject::connect(button, &UsageToolbarButton::shownChanged, loop, [loop](bool shown) {
        if (shown)
            loop->start();
        else
            loop->stop();
    });
    QObject::connect(button, &UsageToolbarButton::clicked, button, [button, &usage] {
        auto* sheet = new UsageDashboard(usage, &Models::displayName, button->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    return button;
}
