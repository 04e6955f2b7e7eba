// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QDateTime>
#include <QFont>
#include <QVariantAnimation>
#include <QWidget>

#include "usage/UsagePills.h"

class UsageStore;

// One pill of the toolbar's usage button: the record UsagePills::pill of
// its family, worked out from the store's snapshot afresh for every new
// snapshot and every new local day. While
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
    // What a paint draws: the record worked out for the snapshot at one
    // moment, kept for the rest of that local day until a new snapshot
    // comes, with the name's width in the font it was measured in.
    struct Painted
    {
        bool current = false;
        UsagePills::Pill pill;
        qint64 from = 0;  // the day it holds for, ms since the epoch
        qint64 until = 0; // (up to, not including)
        bool measured = false;
        QFont nameFont;
        double nameWidth = 0;
    };
    void updatePulse();
    void keepForPainting(const UsagePills::Pill& pill, const QDateTime& now);
    const Painted& painted();

    Family m_family;
    const UsageStore& m_usage;
    std::function<QDateTime()> m_clock;
    // The system clock: a paint asks for the UTC time only.
    bool m_systemClock = true;
    UsagePills::Pill m_pill;
    Painted m_painted;
    QVariantAnimation m_pulse;
};
