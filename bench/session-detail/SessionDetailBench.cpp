// SPDX-License-Identifier: GPL-3.0-or-later
//
// Selecting a session on the offscreen platform: the session detail of a
// session with P prompts (30 and 300, the most a session keeps; prompts of
// one to twenty lines of at most 600 characters, some of one long line) built in a 1,200 × 800 window on its
// "Organización" tab, laid out and painted; then the same window 300 pixels
// narrower. Median of 7 each.
//   Goal: 50 ms for any session (a selection must never stall the window).
//   Anchor: a bare QListView over a QStringListModel of the same prompts,
//   built and painted in the same window.
//
//   bench_session_detail
#include <cstdio>

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

#include "../support/BenchSupport.h"
#include "catalogue/Paths.h"
#include "detail/widgets/SessionDetail.h"
#include "store/Store.h"

namespace {

QStringList promptsOf(int count)
{
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString text;
        const int lines = 1 + (i * 7) % 20;
        for (int l = 0; l < lines; ++l)
            text += QStringLiteral("Revisa el módulo %1 y corrige la prueba %2 que falla al arrancar\n").arg(i).arg(l);
        if (i % 25 == 0)
            text = QStringLiteral("registro ").repeated(70);
        out << text.left(600);
    }
    return out;
}

// Shows `w` and paints it now.
void paintNow(QWidget& w)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    w.repaint();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSupport::FixtureHome home;
    Paths::resetForTesting();
    Store store;

    std::printf("session detail, offscreen, 1200 × 800 (median of 7; goal 50 ms)\n");
    for (int count : {30, 300}) {
        SessionInfo s;
        s.id = QStringLiteral("a1b2c3d4-0000-4000-8000-%1").arg(count, 12, 10, QLatin1Char('0'));
        s.source = Source::claude;
        s.cwd = QStringLiteral("/home/ana/proyectos/web");
        s.prompts = promptsOf(count);
        s.firstPrompt = s.prompts.first();
        s.userCount = count;

        QWidget window;
        auto* column = new QVBoxLayout(&window);
        window.resize(1200, 800);
        window.show();
        paintNow(window);
        SessionDetail* detail = nullptr;
        const double select = BenchSupport::medianMs(7, [&] {
            delete detail;
            detail = new SessionDetail(store, s, &window);
            column->addWidget(detail);
            paintNow(window);
        });
        const double narrower = BenchSupport::medianMs(7, [&] {
            window.resize(window.width() == 1200 ? 900 : 1200, 800);
            paintNow(window);
        });
        delete detail;

        QStringListModel model(s.prompts);
        QListView* anchorView = nullptr;
        const double anchor = BenchSupport::medianMs(7, [&] {
            delete anchorView;
            anchorView = new QListView(&window);
            anchorView->setWordWrap(true);
            anchorView->setModel(&model);
            column->addWidget(anchorView);
            paintNow(window);
        });
        delete anchorView;
        std::printf("  %5d prompts: selected and painted %8.2f ms (%.2f× the goal), resized %7.2f ms;"
                    " bare QListView %7.2f ms (%.2f×)\n",
                    count, select, select / 50, narrower, anchor, select / anchor);
    }
    return 0;
}
