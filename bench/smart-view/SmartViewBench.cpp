// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "smart/SmartRunner.h"
#include "smart/widgets/SmartConversation.h"
#include "smart/widgets/SmartSessionView.h"
#include "smart/widgets/TurnView.h"

using namespace Qt::StringLiterals;

namespace {

// Puts one code block at the start and one near the middle, with paragraphs filling the rest.
// Whole paragraphs are added until `size` UTF-16 units are reached, so the text can end slightly
// past it.
QString answer(int size)
{
    QString block = u"Este párrafo explica el cambio con **énfasis** y `código` en línea.\n\n"_s;
    QString text;
    text += u"```cpp\nint main() {\n    return 0;\n}\n```\n\n"_s;
    while (text.size() < size / 2)
        text += block;
    text += u"```python\ndef f(x):\n    return x * 2\n```\n\n"_s;
    while (text.size() < size)
        text += block;
    return text;
}

SmartSession longSession(int turns)
{
    SmartSession s;
    s.id = u"BENCH"_s;
    s.name = u"Banco"_s;
    s.cwd = QDir::tempPath();
    // Built once and assigned to every turn: QString shares its data, so a thousand turns do not
    // hold a thousand copies of the 20 KB answer.
    const QString out = answer(20 * 1024);
    for (int i = 0; i < turns; ++i) {
        SmartTurn t;
        t.prompt = u"Petición %1"_s.arg(i);
        t.output = out;
        for (int a = 0; a < 10; ++a)
            t.tools << u"Bash  comando %1"_s.arg(a);
        t.cost = 0.01;
        t.finished = true;
        s.turns << t;
    }
    return s;
}

// Reads nanoseconds because `elapsed()` gives whole milliseconds, too coarse for a single event.
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this must be set first; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("QUORVANTEL_SUPPORT", home.path().toUtf8());
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::atoi(argv[1]) : 1000;
    const SmartSession s = longSession(turns);

    // Opening: the view shown and settled.
    SmartRunner runner(s);
    QElapsedTimer t;
    t.start();
    auto* view = new SmartSessionView(runner);
    view->resize(900, 800);
    view->show();
    // Handling one event can post others, so several passes let the follow-up work count towards
    // opening.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const double open = ms(t);
    const int built = view->conversation()->builtCount();

    // Anchor: only the turn views that fit, built and laid out.
    t.restart();
    {
        QWidget holder;
        holder.resize(900, 800);
        // Uses the number of views the real one built, so both sides cover the same amount of
        // work. All turns carry the same answer, so taking the first ones is enough.
        for (int i = 0; i < built; ++i) {
            auto* v = new TurnView(s.turns[i], {}, &holder);
            v->resize(876, v->heightForWidth(876));
        }
        // The holder owns the turn views and destroys them at the end of the block, before the
        // clock is read.
        holder.show();
        QApplication::processEvents();
    }
    const double anchor = ms(t);
    std::printf("opening %d turns: %.1f ms (%d built), anchor %.1f ms, ratio %.2f\n", turns, open, built, anchor,
                open / anchor);

    // One streamed event into the last turn.
    SmartSession live = runner.session();
    SmartTurn growing;
    growing.prompt = u"Escribe mucho"_s;
    live.turns << growing;
    // The empty turn is shown before timing starts, so the loop measures only its growth.
    runner.setSession(live);
    QApplication::processEvents();
    const QString final = answer(1024 * 1024);
    const int events = 2000;
    // The added 1 rounds the step up so the last event reaches the end of the text: 1,048,576 /
    // 2000 + 1 is 525, and 2000 steps of 525 cover 1,050,000.
    const qsizetype step = final.size() / events + 1;
    double one = 0;
    double worst = 0;
    t.restart();
    for (int e = 0; e < events; ++e) {
        // Each event carries the whole answer so far, not just the new piece. The cut is made
        // before `single` starts, so it counts in the total but not in the time per event.
        live.turns.last().output = final.left(std::min<qsizetype>(final.size(), (e + 1) * step));
        QElapsedTimer single;
        single.start();
        runner.setSession(live);
        QApplication::processEvents();
        const double took = ms(single);
        worst = std::max(worst, took);
        // By the 11th event the answer holds 11 × 525 = 5,775 characters, still short beside the
        // final one.
        if (e == 10)
            one = took;
    }
    live.turns.last().finished = true;
    runner.setSession(live);
    QApplication::processEvents();
    const double grow = ms(t);

    t.restart();
    {
        // The same finished turn rendered once in a fresh view, the floor against which the 2000
        // updates are compared.
        SmartTurn done = live.turns.last();
        TurnView v(done, {});
        v.resize(876, v.heightForWidth(876));
        v.show();
        QApplication::processEvents();
    }
    const double render = ms(t);
    std::printf("one streamed event (the 11th): %.2f ms; mean over %d events %.2f ms, slowest %.1f ms\n", one, events,
                grow / events, worst);
    std::printf("1 MB answer over %d events: %.1f ms, one render of the final answer %.1f ms, ratio %.2f\n", events,
                grow, render, grow / render);
    // The view has no parent to delete it, and it goes before the runner it was built on, which is
    // a local of `main`.
    delete view;
    return 0;
}
