// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "Palettes.h"
#include "Sandbox.h"
#include "UsageFixtures.h"
#include "base/L10n.h"
#include "launch/Models.h"
#include "usage/widgets/UsageDashboard.h"
#include "usage/FormatTokens.h"
#include "usage/UsageStore.h"

// The usage dashboard over a real usage store reading a Claude transcript
// and a Codex rollout of the sandbox home.

using namespace Qt::StringLiterals;
using namespace UsageFixtures;

namespace {

// The fixtures and a model seen only twenty days ago, read into `usage`.
void withAModelOfTwentyDaysAgo(UsageStore& usage)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    write(Paths::claudeDir() + u"/projects/-tmp-u/old.jsonl"_s,
          claudeLine("f", QDateTime::currentDateTime().addDays(-20), "claude-sonnet-4-1", 3000, 0, 100));
    read(usage);
}

QString text(QWidget* root, const QString& card, const QString& name)
{
    auto* c = root->findChild<QWidget*>(card);
    if (!c)
        return {};
    auto* label = c->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

QStringList marks(QChart* chart)
{
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        if (auto* x = qobject_cast<QCategoryAxis*>(axis))
            return x->categoriesLabels();
    return {};
}

int bars(QChart* chart)
{
    auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
    return series ? int(series->barSets().value(0)->count()) : 0;
}

// The rows of a family's model list shown now.
QList<QModelIndex> modelRows(const UsageDashboard& sheet, Family family)
{
    QAbstractItemView* list = sheet.modelList(family);
    QList<QModelIndex> rows;
    if (!list->isVisibleTo(const_cast<UsageDashboard*>(&sheet)))
        return rows;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        rows << list->model()->index(i, 0);
    return rows;
}

// Whether the sheet's window comes to show what a sheet shows that is opened
// over a store of its own, in the same palette and period: nothing that one
// paints comes from an earlier paint. Where it does not, both are saved for
// a look.
bool windowIsPaintedAfresh(UsageDashboard& sheet)
{
    UsageStore other;
    read(other);
    UsageDashboard first(other, &Models::displayName);
    first.setPalette(sheet.palette());
    first.setDays(sheet.days());
    first.show();
    QImage shown;
    QImage fresh;
    const bool same = waitFor(
        [&] {
            shown = sheet.screen()->grabWindow(sheet.winId()).toImage();
            fresh = first.grab().toImage().convertToFormat(shown.format());
            return shown == fresh;
        },
        20000);
    if (!same) {
        shown.save(QStringLiteral(QV_BINARY_DIR "/usage-dashboard-shown.png"));
        fresh.save(QStringLiteral(QV_BINARY_DIR "/usage-dashboard-fresh.png"));
    }
    return same;
}

// After each of six switches, light and dark, the window shows what the
// sheet painted afresh shows.
void expectEveryWindowPaintedAfresh(UsageStore& usage)
{
    for (const QPalette& palette : {Palettes::light(), Palettes::dark()}) {
        UsageDashboard sheet(usage, &Models::displayName);
        sheet.setPalette(palette);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        for (int days : {1, 30, 7, 30, 1, 7}) {
            sheet.setDays(days);
            EXPECT_TRUE(windowIsPaintedAfresh(sheet)) << "after " << days << " days";
        }
    }
}

} // namespace

TEST(UsageDashboard, ChartTextsAndTheChosenPeriodFollowAPaletteSetLater)
{
    fixtures();
    UsageStore usage;
    read(usage);
    UsageDashboard sheet(usage, &Models::displayName);
    sheet.setPalette(Palettes::light());
    sheet.show();
    for (const QPalette& palette : {Palettes::dark(), Palettes::light()}) {
        sheet.setPalette(palette);
        const QColor text = palette.color(QPalette::WindowText);
        ASSERT_FALSE(sheet.chart()->axes().isEmpty());
        for (const QAbstractAxis* axis : sheet.chart()->axes())
            EXPECT_EQ(axis->labelsColor(), text);
        EXPECT_EQ(sheet.chart()->legend()->labelColor(), text);
        // The chosen period is filled with the highlight colour.
        EXPECT_EQ(sheet.periodButton(7)->palette().color(QPalette::Button), palette.color(QPalette::Highlight));
        EXPECT_EQ(sheet.periodButton(1)->palette().color(QPalette::Button), palette.color(QPalette::Button));
    }
    sheet.setDays(30);
    EXPECT_EQ(sheet.periodButton(30)->palette().color(QPalette::Button), Palettes::light().color(QPalette::Highlight));
    EXPECT_NE(sheet.periodButton(7)->palette().color(QPalette::Button), Palettes::light().color(QPalette::Highlight));
    // The week's chart, put aside for "30 días", is not the one shown after
    // a palette change: back on the week the texts take the new colours.
    sheet.setPalette(Palettes::dark());
    sheet.setDays(7);
    for (const QAbstractAxis* axis : sheet.chart()->axes())
        EXPECT_EQ(axis->labelsColor(), Palettes::dark().color(QPalette::WindowText));
    EXPECT_EQ(sheet.chart()->legend()->labelColor(), Palettes::dark().color(QPalette::WindowText));
}

TEST(UsageDashboard, PeriodsCardsChartAndModels)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    UsageStore usage;
    read(usage);
    UsageDashboard sheet(usage, &Models::displayName);
    sheet.show();
    QCoreApplication::processEvents();

    // "7 días" at the opening: both Claude days of the week, not the one
    // twelve days back.
    EXPECT_EQ(sheet.days(), 7);
    EXPECT_TRUE(sheet.periodButton(7)->isChecked());
    EXPECT_EQ(text(&sheet, u"card-claude"_s, u"tokens"_s), formatTokens(10000 + 500 + 12 + 40000));
    EXPECT_EQ(text(&sheet, u"card-claude"_s, u"replies"_s), u"tokens nuevos en 4 respuestas"_s);
    EXPECT_EQ(bars(sheet.chart()), 7);
    EXPECT_EQ(marks(sheet.chart()).size(), 7);

    // Largest model: a full bar; tiny and cache-only: 4 pixels.
    const QList<QModelIndex> claude = modelRows(sheet, Family::claude);
    ASSERT_EQ(claude.size(), 3);
    EXPECT_EQ(claude[0].data().toString(), Models::displayName(u"claude-opus-4-5"_s, Source::claude));
    EXPECT_EQ(claude[0].data(UsageDashboard::CountRole).toString(), formatTokens(10000 + 500 + 40000));
    EXPECT_EQ(claude[0].data(Qt::AccessibleTextRole).toString(),
              claude[0].data().toString() + u": "_s + formatTokens(10000 + 500 + 40000));
    // The bar's area: the row less the name's 130 pixels, the count's 80
    // and the two gaps of 10.
    const int area = sheet.modelList(Family::claude)->viewport()->width() - 130 - 80 - 20;
    EXPECT_GT(area, 100);
    EXPECT_DOUBLE_EQ(claude[0].data(UsageDashboard::FillWidthRole).toDouble(), area);
    for (int i : {1, 2})
        EXPECT_DOUBLE_EQ(claude[i].data(UsageDashboard::FillWidthRole).toDouble(), 4);

    // Codex limits in stored order: 120 % a full red bar reading 120 %,
    // 84.6 % orange reading 85 %.
    auto* codex = sheet.findChild<QWidget*>(u"card-openai"_s);
    auto* fiveHours = codex->findChild<QProgressBar*>(u"limit-300"_s);
    ASSERT_TRUE(fiveHours);
    EXPECT_EQ(fiveHours->value(), 100);
    EXPECT_EQ(fiveHours->property("tint").toString(), u"red"_s);
    EXPECT_EQ(text(&sheet, u"card-openai"_s, u"percent-300"_s), u"120 %"_s);
    auto* week = codex->findChild<QProgressBar*>(u"limit-10080"_s);
    ASSERT_TRUE(week);
    EXPECT_EQ(week->property("tint").toString(), u"orange"_s);
    EXPECT_EQ(text(&sheet, u"card-openai"_s, u"percent-10080"_s), u"85 %"_s);

    // "Hoy": today's cards and models, the chart still a week, a mark a day.
    QTest::mouseClick(sheet.periodButton(1), Qt::LeftButton);
    EXPECT_EQ(sheet.days(), 1);
    EXPECT_EQ(text(&sheet, u"card-claude"_s, u"tokens"_s), formatTokens(10000 + 500 + 12));
    EXPECT_EQ(text(&sheet, u"card-claude"_s, u"replies"_s), u"tokens nuevos en 3 respuestas"_s);
    EXPECT_EQ(bars(sheet.chart()), 7);
    EXPECT_EQ(marks(sheet.chart()).size(), 7);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(marks(sheet.chart()).last(),
              u"%1 %2"_s.arg(today.day()).arg(QLocale().monthName(today.month(), QLocale::ShortFormat)));

    // "30 días": thirty days of bars, a mark every five.
    QTest::mouseClick(sheet.periodButton(30), Qt::LeftButton);
    EXPECT_EQ(text(&sheet, u"card-claude"_s, u"tokens"_s), formatTokens(1000000 + 10000 + 500 + 12 + 40000));
    EXPECT_EQ(bars(sheet.chart()), 30);
    EXPECT_EQ(marks(sheet.chart()).size(), 6);

    EXPECT_TRUE(sheet.findChild<QLabel*>(u"updated"_s)->text().startsWith(u"Actualizado: "_s));
}

TEST(UsageDashboard, WithoutUsageSinUsoLines)
{
    L10n::setLanguage(u"es"_s);
    QDir(Paths::codexDir()).removeRecursively();
    QDir(Paths::claudeDir()).removeRecursively();
    UsageStore usage;
    UsageDashboard before(usage, &Models::displayName);
    // Before the first reading: no time in the footer.
    EXPECT_TRUE(before.findChild<QLabel*>(u"updated"_s)->text().isEmpty());
    read(usage);
    UsageDashboard sheet(usage, &Models::displayName);
    EXPECT_EQ(sheet.findChild<QLabel*>(u"none-claude"_s)->text(), u"Claude: sin uso en este periodo"_s);
    EXPECT_EQ(sheet.findChild<QLabel*>(u"none-openai"_s)->text(), u"ChatGPT: sin uso en este periodo"_s);
    EXPECT_EQ(text(&sheet, u"card-claude"_s, u"replies"_s), u"tokens nuevos en 0 respuestas"_s);
    EXPECT_FALSE(sheet.findChild<QProgressBar*>());
}

// A period reached through others looks exactly as when picked first: the
// cards, rows and chart set in place keep nothing of the periods before.
TEST(UsageDashboard, APeriodReachedThroughOthersLooksAsPickedFirst)
{
    // A model seen only twenty days ago: a row "30 días" adds and the
    // shorter periods hide again.
    UsageStore usage;
    withAModelOfTwentyDaysAgo(usage);
    const auto content = [](UsageDashboard& sheet) {
        return sheet.findChild<QScrollArea*>()->widget()->grab().toImage();
    };
    const QList<QList<int>> paths = {
        {30, 7}, {1, 7}, {30, 1, 7}, {7, 30}, {1, 30}, {30, 7, 1, 30}, {1}, {30, 1}, {1, 30, 7, 1},
    };
    for (const QPalette& palette : {Palettes::light(), Palettes::dark()}) {
        for (const QList<int>& path : paths) {
            UsageDashboard first(usage, &Models::displayName);
            first.setPalette(palette);
            first.setDays(path.last());
            first.show();
            UsageDashboard through(usage, &Models::displayName);
            through.setPalette(palette);
            through.show();
            for (int days : path) {
                QCoreApplication::processEvents();
                through.setDays(days);
            }
            // The layouts settle over a few turns of the event loop.
            const auto* shown = through.findChild<QScrollArea*>()->widget();
            const auto* expected = first.findChild<QScrollArea*>()->widget();
            ASSERT_TRUE(waitFor([&] { return shown->size() == expected->size(); }, 20000))
                << shown->height() << " against " << expected->height();
            ASSERT_EQ(through.days(), path.last());
            EXPECT_EQ(modelRows(through, Family::claude).size(), modelRows(first, Family::claude).size());
            QStringList steps;
            for (int days : path)
                steps << QString::number(days);
            EXPECT_TRUE(content(through) == content(first)) << "through " << steps.join(u", "_s).toStdString();
        }
    }
}

// A period switch paints only what changed: after every switch the window
// shows what the sheet painted afresh shows.
TEST(UsageDashboard, TheWindowAfterASwitchIsTheSheetPaintedAfresh)
{
    // A model only "30 días" lists: a row comes and goes.
    UsageStore usage;
    withAModelOfTwentyDaysAgo(usage);
    expectEveryWindowPaintedAfresh(usage);
}

// Where every period lists the same rows nothing moves: only the cards'
// values and the chart repaint themselves.
TEST(UsageDashboard, TheWindowAfterASwitchOfTheSameRowsIsTheSheetPaintedAfresh)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    UsageStore usage;
    read(usage);
    expectEveryWindowPaintedAfresh(usage);
}

// A sheet opened after another over the same store looks as one opened
// first: after a sheet that showed the same period, after one left on
// "30 días", and with a palette of its own set before it is shown.
TEST(UsageDashboard, ASheetOpenedAgainLooksAsOneOpenedFirst)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    UsageStore usage;
    read(usage);
    const auto content = [](UsageDashboard& sheet) {
        return sheet.findChild<QScrollArea*>()->widget()->grab().toImage();
    };
    const QPalette was = QApplication::palette();
    for (const QPalette& palette : {Palettes::light(), Palettes::dark()}) {
        QApplication::setPalette(palette);
        for (int left : {7, 30}) {
            for (const bool ownPalette : {false, true}) {
                {
                    UsageDashboard before(usage, &Models::displayName);
                    before.show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
                    before.setDays(left);
                    QCoreApplication::processEvents();
                }
                // A store no sheet was opened over yet.
                UsageStore other;
                read(other);
                UsageDashboard again(usage, &Models::displayName);
                UsageDashboard first(other, &Models::displayName);
                for (UsageDashboard* sheet : {&again, &first}) {
                    if (ownPalette)
                        sheet->setPalette(palette);
                    sheet->show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
                }
                const bool same = waitFor([&] { return content(again) == content(first); }, 20000);
                EXPECT_TRUE(same) << "after " << left << " days" << (ownPalette ? ", its palette set" : "");
            }
        }
    }
    QApplication::setPalette(was);
}

// A sheet opened after new usage came in, while no sheet was open, shows it
// in its window, chart included, as do its switches: the part the sheet
// before left, whose charts it painted in both spans, is painted anew.
TEST(UsageDashboard, TheWindowOpenedAfterNewUsageShowsIt)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    UsageStore usage;
    read(usage);
    {
        UsageDashboard before(usage, &Models::displayName);
        before.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
        for (int days : {30, 7}) {
            before.setDays(days);
            ASSERT_TRUE(windowIsPaintedAfresh(before)) << "before, after " << days << " days";
        }
    }
    // Today's bar grows tenfold, and the scale with it.
    write(Paths::claudeDir() + u"/projects/-tmp-u/more.jsonl"_s,
          claudeLine("m", QDateTime::currentDateTime().addSecs(-60), "claude-sonnet-4-1", 9000000, 0, 100));
    read(usage);
    UsageDashboard again(usage, &Models::displayName);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(windowIsPaintedAfresh(again)) << "at its opening";
    for (int days : {30, 7, 30}) {
        again.setDays(days);
        EXPECT_TRUE(windowIsPaintedAfresh(again)) << "after " << days << " days";
    }
}

// A sheet prepared out of sight shows no window, and the first sheet
// opened afterwards shows its chart view, looking as a sheet over a store
// that had none prepared.
TEST(UsageDashboard, APreparedSheetIsTheFirstOpenedOne)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    UsageStore usage;
    read(usage);
    QWidget window;
    window.resize(900, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto chartViews = [] {
        QList<QChartView*> views;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* view = qobject_cast<QChartView*>(w))
                views.append(view);
        return views;
    };
    const qsizetype before = chartViews().size();
    UsageDashboard::prepare(usage, &Models::displayName, &window);
    QCoreApplication::processEvents();
    const QList<QChartView*> views = chartViews();
    ASSERT_EQ(views.size(), before + 1);
    QChartView* prepared = views.constLast();
    EXPECT_FALSE(prepared->isVisible());
    // Kept with the sheet's scrolling part, out of any sheet.
    EXPECT_FALSE(prepared->window()->isVisible());
    EXPECT_EQ(qobject_cast<QDialog*>(prepared->window()), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << "a sheet is on screen";
    // Preparing again while one is kept does nothing.
    UsageDashboard::prepare(usage, &Models::displayName, &window);
    EXPECT_EQ(chartViews().size(), before + 1);

    UsageStore other;
    read(other);
    UsageDashboard opened(usage, &Models::displayName, &window);
    UsageDashboard first(other, &Models::displayName, &window);
    EXPECT_EQ(opened.findChild<QChartView*>(), prepared);
    for (UsageDashboard* sheet : {&opened, &first}) {
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    }
    const auto content = [](UsageDashboard& sheet) {
        return sheet.findChild<QScrollArea*>()->widget()->grab().toImage();
    };
    EXPECT_TRUE(waitFor([&] { return content(opened) == content(first); }, 20000));
}

// Every label of the sheet asks the layouts for the sizes a plain label of
// the same text and settings asks for, also once its text, font or
// wrapping changed, and in a second sheet.
TEST(UsageDashboard, LabelsGiveThePlainLabelsSizes)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    UsageStore usage;
    read(usage);
    const auto expectPlainSizes = [](const QLabel* label, const char* when) {
        QLabel plain(label->text());
        plain.setFont(label->font());
        plain.setTextFormat(label->textFormat());
        plain.setWordWrap(label->wordWrap());
        plain.setAlignment(label->alignment());
        plain.setContentsMargins(label->contentsMargins());
        plain.setMaximumSize(label->maximumSize());
        EXPECT_EQ(label->sizeHint(), plain.sizeHint()) << when << ": " << label->text().toStdString();
        EXPECT_EQ(label->minimumSizeHint(), plain.minimumSizeHint()) << when << ": " << label->text().toStdString();
        for (int width : {120, 300, 640})
            EXPECT_EQ(label->heightForWidth(width), plain.heightForWidth(width))
                << when << ", " << width << ": " << label->text().toStdString();
    };
    for (int round = 0; round < 2; ++round) {
        UsageDashboard sheet(usage, &Models::displayName);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        const QList<QLabel*> labels = sheet.findChildren<QLabel*>();
        ASSERT_GT(labels.size(), 10);
        for (QLabel* label : labels) {
            expectPlainSizes(label, "as made");
            label->setText(label->text() + u" y un poco más de texto"_s);
            expectPlainSizes(label, "longer");
            QFont font = label->font();
            font.setPointSizeF(font.pointSizeF() + 3);
            label->setFont(font);
            expectPlainSizes(label, "larger");
            label->setWordWrap(!label->wordWrap());
            expectPlainSizes(label, "wrapping changed");
        }
    }
}

// The sheet's scroll bar, painted in the window band by band, looks as a
// scroll bar of the same state painted at once, light and dark, wherever
// its handle stands.
TEST(UsageDashboard, TheScrollBarInTheWindowIsTheOnePaintedAtOnce)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    UsageStore usage;
    read(usage);
    for (const QPalette& palette : {Palettes::light(), Palettes::dark()}) {
        UsageDashboard sheet(usage, &Models::displayName);
        sheet.setPalette(palette);
        sheet.resize(sheet.sizeHint().width(), 420);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        QScrollBar* bar = sheet.findChild<QScrollArea*>()->verticalScrollBar();
        ASSERT_GT(bar->height(), 200);
        ASSERT_GT(bar->maximum(), 0);
        // A plain one in the same window, never shown, painted whole.
        QScrollBar plain(Qt::Vertical, &sheet);
        plain.hide();
        for (int value : {bar->minimum(), bar->maximum() / 2, bar->maximum()}) {
            bar->setValue(value);
            plain.setRange(bar->minimum(), bar->maximum());
            plain.setPageStep(bar->pageStep());
            plain.setValue(value);
            plain.resize(bar->size());
            QImage expected(bar->size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(palette.color(QPalette::Window));
            plain.render(&expected, QPoint(), QRegion(), {});
            QImage shown;
            const bool same = waitFor(
                [&] {
                    const QPoint at = bar->mapTo(&sheet, QPoint(0, 0));
                    shown = sheet.screen()
                                ->grabWindow(sheet.winId(), at.x(), at.y(), bar->width(), bar->height())
                                .toImage()
                                .convertToFormat(expected.format());
                    return shown == expected;
                },
                20000);
            EXPECT_TRUE(same) << "at " << value << " of " << bar->maximum();
            // Painted again in the same state (its last pixels copied back),
            // and after another look in between: the same pixels still.
            for (const bool hovered : {false, true}) {
                if (hovered) {
                    QTest::mouseMove(bar, bar->rect().center());
                    QTest::mouseMove(&sheet, QPoint(5, 5));
                }
                bar->repaint();
                const QPoint at = bar->mapTo(&sheet, QPoint(0, 0));
                shown = sheet.screen()
                            ->grabWindow(sheet.winId(), at.x(), at.y(), bar->width(), bar->height())
                            .toImage()
                            .convertToFormat(expected.format());
                EXPECT_TRUE(shown == expected) << "painted again at " << value << (hovered ? ", after a hover" : "");
            }
        }
    }
}

// The dashboard in each period, light and dark, for a look.
TEST(UsageDashboard, Renders)
{
    L10n::setLanguage(u"es"_s);
    fixtures();
    UsageStore usage;
    read(usage);
    for (const auto& [suffix, palette] : {std::pair{"light", Palettes::light()}, {"dark", Palettes::dark()}}) {
        for (int days : {1, 7, 30}) {
            UsageDashboard sheet(usage, &Models::displayName);
            sheet.setPalette(palette);
            sheet.setDays(days);
            sheet.show();
            QCoreApplication::processEvents();
            const QImage image = sheet.grab().toImage();
            EXPECT_FALSE(image.isNull());
            image.save(QStringLiteral(QV_BINARY_DIR "/usage-dashboard-") + QString::number(days) + u'-'
                       + QString::fromLatin1(suffix) + u".png"_s);
            // The whole scrolling content, model rows included.
            const QImage content = sheet.findChild<QScrollArea*>()->widget()->grab().toImage();
            content.save(QStringLiteral(QV_BINARY_DIR "/usage-dashboard-content-") + QString::number(days) + u'-'
                         + QString::fromLatin1(suffix) + u".png"_s);
        }
    }
}
