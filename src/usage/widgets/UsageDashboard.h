// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QDialog>
#include <QPointer>

#include "catalogue/SessionInfo.h"

class QAbstractButton;
class QAbstractItemView;
class QButtonGroup;
class QChart;
class QChartView;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class UsageStore;

// The usage statistics sheet of a window's usage button: for the period
// picked ("Hoy", "7 días", "30 días"; "7 días" at every opening) a card per
// family with its new tokens, their split and its rate-limit readings, a
// daily chart of new tokens over at least 7 days, and the new tokens per
// model. The cards and the chart are built again from the store's snapshot
// whenever it publishes a new one; a change of period sets the new values in
// the same widgets. The sheet writes nothing. A closed sheet leaves its
// scrolling part (cards, chart, model rows), laid out, to the next sheet
// over the same store.
// Opened window-modal with open(); "Cerrar" and Escape close it. The model
// rows show each model id from the logs under the name `modelName` gives it
// (the model catalogues come later than this sheet).
class UsageDashboard final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsageDashboard)

public:
    using ModelName = std::function<QString(const QString& id, Source tool)>;

    UsageDashboard(UsageStore& usage, ModelName modelName, QWidget* parent = nullptr);
    ~UsageDashboard() override;

    // Makes a sheet over `usage` and lays it out out of sight, without a
    // window on screen, so that the first sheet opened over `window` finds
    // its chart view made and laid out (nothing is done when one is kept).
    static void prepare(UsageStore& usage, ModelName modelName, QWidget* window);

    int days() const { return m_days; }
    void setDays(int days);
    // The period's segment of the picker, and the forced-refresh button.
    QAbstractButton* periodButton(int days) const;
    QAbstractButton* refreshButton() const { return m_refresh; }
    QChart* chart() const { return m_chart; }
    // The period's models of a family, most new tokens first: one row each,
    // its name as the display text, "name: count" as the accessible one.
    QAbstractItemView* modelList(Family family) const;
    enum ModelRole {
        CountRole = Qt::UserRole + 1, // the new tokens as shown
        FillWidthRole,                // the width of the row's bar, in pixels
    };

    // The days the chart shows, and its step between marks: at least a
    // week, a mark a day up to a week, every five days beyond.
    static int chartDays(int days) { return days >= 8 ? days : 7; }
    static int axisStep(int days) { return days < 8 ? 1 : 5; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The values one card shows for the period: set again in place when
    // only the period changes.
    struct CardValues
    {
        QLabel* total = nullptr;
        QLabel* replies = nullptr;
        QLabel* input = nullptr;
        QLabel* cached = nullptr;
        QLabel* output = nullptr;
    };
    // The scrolling part of the sheet (cards, chart, model rows): what a
    // closed sheet leaves to the next one over the same store.
    struct Content
    {
        QScrollArea* scroll = nullptr;
        QWidget* widget = nullptr;
        QVBoxLayout* layout = nullptr;
        QWidget* cards = nullptr;
        // What the cards show that only making them again changes: their
        // rate-limit rows' texts and tints.
        QString cardsKey;
        QChartView* chartView = nullptr;
        QWidget* modelRows = nullptr;
        CardValues cardValues[2];
        QAbstractItemView* models[2] = {nullptr, nullptr};
        QLabel* none[2] = {nullptr, nullptr};
    };
    friend class UsageContentStash;
    // Everything, from the snapshot (new snapshot, new palette); the chart
    // too unless `chart` is false (it was just made).
    void rebuild(bool chart = true);
    // The period's values in the same widgets; the chart's data too when
    // `chart` (a period whose chart spans another number of days).
    void showPeriod(bool chart);
    // The scrolling part, made anew.
    void makeContent();
    QWidget* summary(Family family);
    void fillCard(Family family);
    void models(Family family);
    // A new chart for the period, filled; the one shown before becomes the
    // spare when `keepShown`, else it is deleted (and the spare with it).
    void buildChart(bool keepShown = false);
    void fillChart();
    void paintPeriods();

    UsageStore& m_usage;
    const ModelName m_modelName;
    int m_days = 7;
    QButtonGroup* m_periods = nullptr;
    QAbstractButton* m_refresh = nullptr;
    Content m_parts;
    QChart* m_chart = nullptr;
    // The chart of the other span (the week's, or the month's) last shown,
    // laid out at the view's size: a switch between the two spans swaps
    // them rather than filling the shown one again, which lays it out anew.
    QChart* m_spare = nullptr;
    QLabel* m_updated = nullptr;
};
