// SPDX-License-Identifier: GPL-3.0-or-later
// An appearance switch reaches every view at once: each screen, shown in
// one appearance and switched to the other, looks as the same screen made
// fresh in that appearance, at its default size and at a small one. The
// pictures are kept in the build folder (appearance-*.png).
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "Sandbox.h"
#include "ui/widgets/AppearanceMode.h"
#include "preferences/widgets/SettingsView.h"
#include "catalogue/SessionInfo.h"
#include "detail/widgets/SessionDetail.h"
#include "devtools/widgets/DevToolsView.h"
#include "settings/AppUpdater.h"
#include "store/Store.h"
#include "ui/widgets/Prompter.h"

using namespace Qt::StringLiterals;

namespace {

// Renders each screen of a small table twice per case and compares the pictures: one widget lives
// through the appearance switch, the other is built after it. The fixture holds one loaded store
// for both; make() turns a table name into a widget, shot() lays it out and grabs it, differing()
// reduces two pictures to a fraction and clipped() lists cut labels. The order matters: the
// opposite appearance has to be applied before the first widget is built, and the wanted one while
// it is still alive.
struct Screen
{
    const char* name;
    QSize size;
    QSize smallest;
};

const Screen screens[] = {
    {"ajustes", {560, 700}, {460, 520}},
    {"detalle", {900, 600}, {620, 420}},
    {"herramientas", {820, 520}, {700, 440}},
};

// Pixels that differ clearly between two pictures of one size.
double differing(const QImage& a, const QImage& b)
{
    // Unequal sizes count as wholly different, which also lets the loops below index both pictures
    // with the bounds of one.
    if (a.size() != b.size())
        return 1.0;
    // RGB32 stores one QRgb per pixel, which the casts of the scan lines below depend on.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 off = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        // One channel more than 24 apart is enough: 100 against 124 is tolerated, 100 against 125
        // counts.
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) > 24 || std::abs(qGreen(p[col]) - qGreen(q[col])) > 24
                || std::abs(qBlue(p[col]) - qBlue(q[col])) > 24)
                ++off;
    }
    // Two empty pictures give 0/0, a NaN, and that fails the EXPECT_LT of the caller.
    return double(off) / double(qint64(x.width()) * x.height());
}

// The visible one-line labels whose text is wider than the label and does
// not end in "…": text cut mid-word.
QStringList clipped(QWidget* view)
{
    QStringList cut;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        // The width below is measured as plain text on one line, so wrapped, multi-line and rich
        // text would give a meaningless number.
        if (!label->isVisibleTo(view) || label->wordWrap() || label->text().isEmpty() || label->text().contains(u'\n')
            || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
            continue;
        // Outside the part of the view in sight (scrolled away) nothing shows.
        const QRect shown = QRect(label->mapTo(view, QPoint(0, 0)), label->size()).intersected(view->rect());
        if (shown.isEmpty())
            continue;
        const int need = label->fontMetrics().horizontalAdvance(label->text());
        // One pixel of slack: in 100 pixels a text needing 101 passes and one needing 102 is
        // reported.
        if (need > label->contentsRect().width() + 1 && !label->text().endsWith(u"…"_s))
            cut << label->text();
    }
    return cut;
}

class AppearanceSwitch : public testing::Test
{
protected:
    void SetUp() override
    {
        // In place before the store is built and removed in TearDown after the store is gone.
        Prompter::install(std::make_shared<Prompter::Answers>());
        store = std::make_unique<Store>();
        ASSERT_TRUE(waitFor([&] { return !store->loading(); }, 120000));
    }
    void TearDown() override
    {
        store.reset();
        Prompter::install(nullptr);
        // The mode is set through a static call and outlives the fixture, so later tests would
        // inherit the last one applied.
        AppearanceMode::apply(u"system"_s);
    }

    // The caller owns the widget, which has no parent. A name without a branch here falls through
    // to the regex tool, so a new row in the table needs its own branch.
    QWidget* make(const QString& name)
    {
        if (name == u"ajustes"_s)
            return new SettingsView(*store, AppUpdater::shared());
        if (name == u"detalle"_s) {
            // Fixed values, so both widgets of a pair show the same session.
            SessionInfo s;
            s.id = u"s-aspecto"_s;
            s.source = Source::claude;
            s.projectDir = u"-tmp-proyecto"_s;
            s.cwd = u"/tmp/proyecto"_s;
            s.gitBranch = u"main"_s;
            s.start = QDateTime(QDate(2026, 12, 19), QTime(16, 0));
            s.size = 2048;
            s.userCount = 1;
            return new SessionDetail(*store, s);
        }
        return new DevToolsView(DevTool::regex);
    }

    static QImage shot(QWidget* view, const QSize& size)
    {
        view->resize(size);
        view->show();
        // Runs the event loop for a while, so pending layout and paint work is done before the
        // grab.
        QTest::qWait(100);
        QCoreApplication::processEvents();
        return view->grab().toImage();
    }

    std::unique_ptr<Store> store;
};

} // namespace

TEST_F(AppearanceSwitch, EveryScreenSwitchedLooksAsOneMadeInThatAppearance)
{
    for (const Screen& screen : screens) {
        for (const QSize& size : {screen.size, screen.smallest}) {
            for (const bool toDark : {false, true}) {
                const QString name = QString::fromLatin1(screen.name);
                const QString to = toDark ? u"oscuro"_s : u"claro"_s;
                const QString tag =
                    name + u'-' + to + u'-' + QString::number(size.width()) + u'x' + QString::number(size.height());
                SCOPED_TRACE(tag.toStdString());
                // Starts in the opposite appearance. The first shot is thrown away; it is there to
                // have the widget shown and painted in the old colours before the switch.
                AppearanceMode::apply(toDark ? u"light"_s : u"dark"_s);
                std::unique_ptr<QWidget> switched(make(name));
                (void)shot(switched.get(), size);
                AppearanceMode::apply(toDark ? u"dark"_s : u"light"_s);
                const QImage after = shot(switched.get(), size);
                std::unique_ptr<QWidget> fresh(make(name));
                const QImage made = shot(fresh.get(), size);
                // Saved before the checks, under names such as
                // appearance-ajustes-oscuro-560x700-cambiado.png.
                after.save(QStringLiteral(QV_BINARY_DIR "/appearance-") + tag + u"-cambiado.png"_s);
                made.save(QStringLiteral(QV_BINARY_DIR "/appearance-") + tag + u"-nuevo.png"_s);
                // At one image pixel per unit, 560x700 has 392000 pixels, so 783 may differ and
                // 784 fail.
                EXPECT_LT(differing(after, made), 0.002) << "stale colours after the switch";
                EXPECT_TRUE(clipped(fresh.get()).isEmpty()) << clipped(fresh.get()).join(u" | "_s).toStdString();
            }
        }
    }
}
