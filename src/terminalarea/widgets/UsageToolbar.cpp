// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/UsageToolbar.h"

#include <QTimer>

#include "launch/Models.h"
#include "terminalarea/UsageRefreshLoop.h"
#include "usage/UsageStore.h"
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
    // Once the first reading is in, a turn of its own makes and lays out a
    // sheet out of sight, so that the first opening finds its chart made.
    QObject::connect(
        &usage, &UsageStore::snapshotChanged, button,
        [button, &usage] {
            QTimer::singleShot(0, button, [button, &usage] {
                UsageDashboard::prepare(usage, &Models::displayName, button->window());
            });
        },
        Qt::SingleShotConnection);
    QObject::connect(button, &UsageToolbarButton::clicked, button, [button, &usage] {
        auto* sheet = new UsageDashboard(usage, &Models::displayName, button->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    return button;
}
