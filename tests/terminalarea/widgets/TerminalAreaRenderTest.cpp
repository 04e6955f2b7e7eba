// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the terminal area, light and dark, into the build folder
// (terminal-area-<scene>-claro.png, terminal-area-<scene>-oscuro.png) for a
// reviewer to look at: one to four panes with headers and chips, a drag
// over an empty place, an empty pane, four tabs (one ended, one hovered),
// the layout popover and the session picker.
#include <gtest/gtest.h>

#include <QPainter>

#include "Palettes.h"
#include "PictureChecks.h"
#include "TerminalAreaSupport.h"
#include "terminalarea/widgets/PopoverPanel.h"
#include "terminalarea/widgets/SessionPickerList.h"
#include "terminalarea/widgets/SplitViewButton.h"
#include "launch/LaunchRecord.h"

using namespace Qt::StringLiterals;

namespace {

const std::pair<QString, QPalette> kModes[] = {{u"claro"_s, Palettes::light()}, {u"oscuro"_s, Palettes::dark()}};

void save(const QImage& image, const QString& scene, const QString& mode)
{
    const QString path = QStringLiteral(QV_BINARY_DIR) + u"/terminal-area-"_s + scene + u'-' + mode + u".png"_s;
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

bool blueish(const QColor& c)
{
    return c.blue() > c.red() + 24;
}

class AreaRender : public TerminalArea
{
protected:
    // Pane `i` of `count` in the view's coordinates.
    QRect cell(int i, int count)
    {
        return PaneGrid::cellRect(i, count, grid().size()).translated(grid().mapTo(view.get(), QPoint()));
    }
    void paint(const QPalette& palette)
    {
        QApplication::setPalette(palette);
        QTest::qWait(60);
    }
    TerminalSession* withOutput(TerminalSession* t, const QString& line)
    {
        t->sendText(u"clear; echo "_s + line + u'\r');
        shows(*t, line, 5000);
        return t;
    }
};

} // namespace

TEST_F(AreaRender, PanesWithHeadersAndChips)
{
    QList<TerminalSession*> t;
    t << withOutput(open(), u"uno"_s) << withOutput(open(TerminalKind::claude), u"dos"_s)
      << withOutput(open(TerminalKind::codex), u"tres"_s) << withOutput(open(), u"cuatro"_s);
    LaunchRecord claude;
    claude.name = u"Tejado"_s;
    claude.cwd = Sandbox::current().root();
    claude.source = Source::claude;
    claude.model = u"opus"_s;
    store->track(claude, t[1]);
    LaunchRecord codex = claude;
    codex.source = Source::codex;
    codex.model = u"gpt-5-codex"_s;
    store->track(codex, t[2]);
    for (int n = 1; n <= 4; ++n) {
        ws().changeLayout([&](PaneLayout& l) {
            l.setCount(n, ws().uids());
            for (int i = 0; i < n; ++i)
                l.paneSlots[i] = t[i]->uid();
            l.focus = n - 1;
        });
        for (const auto& [mode, palette] : kModes) {
            paint(palette);
            const QImage image = view->grab().toImage();
            save(image, u"paneles-%1"_s.arg(n), mode);
            // Each pane shows its own terminal's first line under its header
            // (one pane has none); only the focused pane's header is blue.
            const int header = n > 1 ? 28 : 0;
            QList<QImage> firstLines;
            for (int i = 0; i < n; ++i) {
                const QRect c = cell(i, n);
                const QColor back = image.pixelColor(c.left() + 8, c.bottom() - 8);
                const QRect line(c.left(), c.top() + header, c.width() - 24, 20);
                EXPECT_GT(PictureChecks::pixelsOtherThan(image, line, back), 40) << n << ' ' << i;
                firstLines << image.copy(line);
                for (int j = 0; j < i; ++j)
                    EXPECT_NE(firstLines[i], firstLines[j]) << n << ' ' << i << ' ' << j;
                if (n > 1) {
                    EXPECT_EQ(blueish(image.pixelColor(c.left() + 2, c.top() + 4)), i == n - 1) << n << ' ' << i;
                }
            }
        }
    }
}

TEST_F(AreaRender, ADragOverAnEmptyPlaceAndAnEmptyPane)
{
    withOutput(open(), u"arrastrando"_s);
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); });
    const QPoint target = PaneGrid::cellRect(1, 2, grid().size()).center() + QPoint(40, 60);
    const QRect dragged = cell(0, 2);
    const QRect empty = cell(1, 2);
    const QPoint inside = empty.topLeft() + QPoint(20, 20);
    const QPoint edge(empty.left() + 1, empty.center().y());
    const QPoint terminal(dragged.left() + 8, dragged.bottom() - 8);
    for (const auto& [mode, palette] : kModes) {
        paint(palette);
        const QColor accent = palette.color(QPalette::Highlight);
        grid().drag(0, QPointF(target));
        const QImage drag = view->grab().toImage();
        save(drag, u"arrastre"_s, mode);
        grid().cancel();
        ws().changeLayout([](PaneLayout& l) { l.focus = 1; });
        const QImage free = view->grab().toImage();
        save(free, u"vista-libre"_s, mode);
        ws().changeLayout([](PaneLayout& l) { l.focus = 0; });

        // During the drag the empty place is tinted with the accent inside
        // an accent border, and the dragged pane is dimmed.
        EXPECT_TRUE(blueish(drag.pixelColor(inside))) << drag.pixelColor(inside).name().toStdString();
        EXPECT_TRUE(PictureChecks::near(drag.pixelColor(edge), accent, 24));
        EXPECT_FALSE(PictureChecks::near(drag.pixelColor(terminal), free.pixelColor(terminal), 16));
        // Afterwards the focused empty pane is its plain background with a
        // thin accent frame and its labels and buttons in the middle.
        const QColor back = free.pixelColor(inside);
        EXPECT_FALSE(blueish(back)) << back.name().toStdString();
        EXPECT_TRUE(blueish(free.pixelColor(edge))) << free.pixelColor(edge).name().toStdString();
        EXPECT_GT(PictureChecks::pixelsOtherThan(free, empty.adjusted(40, 40, -40, -40), back), 2000);
        EXPECT_EQ(PictureChecks::pixelsOtherThan(free, QRect(inside, QSize(60, 60)), back), 0);
    }
}

TEST_F(AreaRender, FourTabsOneEndedOneHovered)
{
    QList<TerminalSession*> t;
    t << open() << open(TerminalKind::claude) << open() << open();
    t[0]->setName(u"Tejado"_s);
    t[2]->sendText(u"exit\r"_s);
    ASSERT_TRUE(waitFor([&] { return !t[2]->running(); }, 15000));
    // The ended terminal stands in the right pane with its bar.
    ws().changeLayout([&](PaneLayout& l) {
        l.setCount(2, ws().uids());
        l.paneSlots = {t[3]->uid(), t[2]->uid()};
        l.focus = 0;
    });
    view->resize(1000, 300);
    TerminalTabItem* hovered = view->tabItem(t[1]->uid());
    const auto area = [this](const QWidget* w) { return QRect(w->mapTo(view.get(), QPoint()), w->size()); };
    for (const auto& [mode, palette] : kModes) {
        paint(palette);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(hovered, &enter);
        const QImage image = view->grab().toImage();
        save(image, u"pestanas"_s, mode);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(hovered, &leave);
        QTest::qWait(30);
        const QImage after = view->grab().toImage();

        // Four tabs, each with its title drawn; the hovered one shows
        // otherwise than once the pointer has left.
        for (TerminalSession* s : t) {
            const QRect tab = area(view->tabItem(s->uid()));
            const QColor back = image.pixelColor(tab.center().x(), tab.top() + 2);
            EXPECT_GT(PictureChecks::pixelsOtherThan(image, tab.adjusted(4, 4, -4, -4), back), 60);
        }
        EXPECT_NE(image.copy(area(hovered)), after.copy(area(hovered)));
        // The ended terminal's pane ends in its bar (its band with the
        // text and the two buttons); the live pane's bottom is bare screen.
        const QRect ended = cell(1, 2);
        const QRect live = cell(0, 2);
        const QRect bar(ended.left(), ended.bottom() - 36, ended.width() - 16, 36);
        const QColor barBack = image.pixelColor(bar.left() + 4, bar.bottom() - 2);
        EXPECT_GT(PictureChecks::pixelsOtherThan(image, bar, barBack), 300);
        const QRect bottom(live.left(), live.bottom() - 36, live.width() - 16, 36);
        EXPECT_EQ(PictureChecks::pixelsOtherThan(image, bottom, image.pixelColor(live.left() + 4, live.bottom() - 2)),
                  0);
    }
}

TEST_F(AreaRender, TheLayoutPopoverAndThePicker)
{
    QList<SessionInfo> sessions;
    for (int i = 0; i < 12; ++i) {
        SessionInfo s = session(u"r%1"_s.arg(i), i % 3 == 2 ? Source::codex : Source::claude,
                                Sandbox::current().root() + u"/proyecto-"_s + QString::number(i % 4),
                                u"Revisar la factura número %1 del cliente"_s.arg(i));
        s.mtime = QDateTime::currentDateTimeUtc().addSecs(-600 * (i + 1));
        sessions << s;
    }
    list(sessions);
    setOrg(u"r1"_s, [](Org& o) { o.name = u"Mi tejado"_s; });
    store->setTerminal(u"r0"_s, open());
    ws().changeLayout([&](PaneLayout& l) { l.setCount(3, ws().uids()); });

    // The layout button sits at the top of a small host, the popover below it.
    QWidget host;
    host.resize(320, 140);
    SplitViewButton button(
        ws(), [] {}, &host);
    button.move(140, 8);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (const auto& [mode, palette] : kModes) {
        paint(palette);
        button.click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return button.popover() != nullptr; }, 20000));
        QImage image(host.size(), QImage::Format_ARGB32);
        image.fill(palette.color(QPalette::Window));
        {
            QPainter p(&image);
            p.drawImage(0, 0, host.grab().toImage());
            p.drawImage(host.mapFromGlobal(button.popover()->pos()), button.popover()->grab().toImage());
        }
        save(image, u"vistas"_s, mode);
        // The popover's four choices are drawn, the current one (three
        // panes) in the accent colour.
        const QRect popover(host.mapFromGlobal(button.popover()->pos()), button.popover()->size());
        const QColor accent = palette.color(QPalette::Highlight);
        const QColor back = image.pixelColor(popover.left() + 4, popover.bottom() - 4);
        EXPECT_GT(PictureChecks::pixelsOtherThan(image, popover.adjusted(8, 8, -8, -8), back), 800);
        const int quarter = popover.width() / 4;
        for (int i = 0; i < 4; ++i) {
            const QRect choice(popover.left() + i * quarter, popover.top(), quarter, popover.height());
            EXPECT_EQ(PictureChecks::pixelsNear(image, choice, accent, 40) > 40, i == 2) << i;
        }
        button.popover()->close();
        QTest::qWait(20);

        SessionPickerList picker(*store, [](const SessionInfo&) {});
        picker.setPalette(palette);
        picker.show();
        QTest::qWait(30);
        const QImage list = picker.grab().toImage();
        save(list, u"selector"_s, mode);
        // Rows of sessions fill the list below the search field, in each
        // quarter of its height.
        const QColor listBack = list.pixelColor(list.width() - 30, list.height() / 2);
        for (int i = 0; i < 4; ++i) {
            const int h = (list.height() - 40) / 4;
            const QRect band(0, 40 + i * h, list.width() - 24, h);
            EXPECT_GT(PictureChecks::pixelsOtherThan(list, band, listBack), 400) << i;
        }
    }
}
