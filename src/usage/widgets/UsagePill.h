// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QDateTime>
#include <QVariantAnimation>
#include <QWidget>

#include "usage/UsagePills.h"

class UsageStore;

// One pill of the toolbar's usage button: the record UsagePills::pill of
// its family, recomputed from the store's snapshot at every repaint. While
// the pill is hot it fades between full and 0.55 opacity (0.7 s each way,
// eased, forever); while it is not, no animation runs at all, so a window
// without a hot pill is never woken for it.
class UsagePill final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsagePill)

public:
    UsagePill(Family family, const UsageStore& usage, QWidget* parent = nullptr);

    // The clock of "today"; the system clock by default.
    void setClock(std::function<QDateTime()> clock);

    // The record the pill shows now.
    UsagePills::Pill pill() const;
    // The opacity the pill is painted with at this moment.
    double opacity() const;
    bool pulsing() const;

    // Recomputes the record (tooltip, size, pulse) after a new snapshot.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updatePulse();

    Family m_family;
    const UsageStore& m_usage;
    std::function<QDateTime()> m_clock;
    UsagePills::Pill m_pill;
    QVariantAnimation m_pulse;
};
