// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the terminal area, light and dark, into the build folder
// (terminal-area-<scene>-claro.png, terminal-area-<scene>-oscuro.png) for a
// reviewer to look at: one to four panes with headers and chips, a drag
// over an empty place, an empty pane, four tabs (one ended, one hovered),
// the layout popover and the session picker.
#include <gtest/gtest.h>

#include <QPainter>

#include "Palettes.h"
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

class AreaRender : public TerminalArea
{
protected:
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
            save(view->grab().toImage(), u"paneles-%1"_s.arg(n), mode);
        }
    }
}

TEST_F(AreaRender, ADragOverAnEmptyPlaceAndAnEmptyPane)
{
    withOutput(open(), u"arrastrando"_s);
    ws().changeLayout([&](PaneLayout& l) { l.setCount(2, ws().uids()); });
    const QPoint target = PaneGrid::cellRect(1, 2, grid().size()).center() + QPoint(40, 60);
    for (const auto& [mode, palette] : kModes) {
        paint(palette);
        grid().drag(0, QPointF(target));
        save(view->grab().toImage(), u"arrastre"_s, mode);
        grid().cancel();
        ws().changeLayout([](PaneLayout& l) { l.focus = 1; });
        save(view->grab().toImage(), u"vista-libre"_s, mode);
        ws().changeLayout([](PaneLayout& l) { l.focus = 0; });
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
    for (const auto& [mode, palette] : kModes) {
        paint(palette);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(hovered, &enter);
        save(view->grab().toImage(), u"pestanas"_s, mode);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(hovered, &leave);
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
        button.popover()->close();
        QTest::qWait(20);

        SessionPickerList picker(*store, [](const SessionInfo&) {});
        picker.setPalette(palette);
        picker.show();
        QTest::qWait(30);
        save(picker.grab().toImage(), u"selector"_s, mode);
    }
}
