// SPDX-License-Identifier: GPL-3.0-or-later
//
// The code editor on the offscreen platform, against the anchor: a bare
// QPlainTextEdit given the same text with setPlainText.
//   1. Opening a 399,000-unit JavaScript file: time to the first coloured
//      paint, and the longest stall of the GUI thread while it happens.
//   2. Opening a 1,900,000-byte one-line minified file, then scrolling it
//      sideways: the longest single scroll step (scroll and repaint).
//   3. The worst case for the rules: 399,000 units with 10,000 unclosed
//      "/*": the longest GUI stall while its pass runs, and how soon a newer
//      text's pass is shown when it replaces the text mid-pass.
//   4. Typing 200 characters into the 399,000-unit file: the cost of one
//      key with its repaint (gutter and minimap included).
// A stall is the longest gap between beats of a 1 ms timer on the GUI
// thread. Ratios are ours divided by the anchor's (below 1 is faster).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "workspace/widgets/CodeEditor.h"
#include "workspace/widgets/EditorContainer.h"
#include "workspace/widgets/GuideTextView.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest gap between beats of a 1 ms timer while it runs.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, msSince(m_last));
        return m_longest;
    }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

QString javascriptOf(qsizetype units)
{
    const QString piece = QStringLiteral("// Keeps a list of recent items, newest first.\n"
                                         "export function remember(list, item, limit = 20) {\n"
                                         "  const copy = list.filter((x) => x.id !== item.id);\n"
                                         "  copy.unshift({ ...item, seen: Date.now(), label: \"item \" + item.id });\n"
                                         "  if (copy.length > limit) {\n"
                                         "    return copy.slice(0, limit);\n"
                                         "  }\n"
                                         "  return copy; /* trimmed */\n"
                                         "}\n\n");
    QString text;
    while (text.size() < units)
        text += piece;
    text.truncate(units);
    return text;
}

QString minifiedOf(qsizetype bytes)
{
    const QString piece = QStringLiteral("function a(b,c){var d=b+c*2;if(d>10){return\"x\"+d}return d};");
    QString text;
    while (text.size() < bytes)
        text += piece;
    text.truncate(bytes);
    return text;
}

QString unclosedComments(qsizetype units)
{
    QString text;
    int opened = 0;
    const QString line = QStringLiteral("var value = compute(1, 2); /* note\n");
    const QString plain = QStringLiteral("var value = compute(1, 2);\n");
    while (text.size() < units) {
        text += opened < 10000 && (text.size() / 27) % 3 == 0 ? line : plain;
        if (text.endsWith(line))
            ++opened;
    }
    text.truncate(units);
    return text;
}

void waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Runs the event loop until a round of it paints nothing: what a widget
// measured before posted for later (its deferred layout and repaints) is
// done before the next measurement starts, rather than inside it.
void settle()
{
    struct Paints : QObject
    {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
                ++seen;
            return false;
        }
    } paints;
    QCoreApplication::instance()->installEventFilter(&paints);
    for (int round = 0; round < 100; ++round) {
        paints.seen = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (paints.seen == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&paints);
}

void printRow(const char* what, double ours, double anchor, const char* goal)
{
    std::printf("%-52s %9.1f ms %9.1f ms %7.2f   %s\n", what, ours, anchor, anchor > 0 ? ours / anchor : 0.0, goal);
}

struct Open
{
    double firstPaint = 0;
    double stall = 0;
};

Open openAnchor(const QString& text, QPlainTextEdit& edit)
{
    Heartbeat beat;
    beat.start();
    const auto start = Clock::now();
    edit.setPlainText(text);
    edit.viewport()->repaint();
    Open o;
    o.firstPaint = msSince(start);
    QCoreApplication::processEvents();
    o.stall = beat.stop();
    return o;
}

Open openEditor(const QString& text, const QString& language, std::unique_ptr<CodeEditor>& editor)
{
    CodeEditorInputs inputs;
    inputs.text = text;
    inputs.file = QStringLiteral("/bench/file.js");
    inputs.language = language;
    Heartbeat beat;
    beat.start();
    const auto start = Clock::now();
    editor = std::make_unique<CodeEditor>(inputs);
    editor->resize(1000, 700);
    editor->show();
    bool coloured = false;
    QObject::connect(editor.get(), &CodeEditor::coloured, [&] { coloured = true; });
    // The first paint with colour: the lines in view may come before the rest.
    waitFor([&] { return coloured || !editor->textView()->colourRuns().isEmpty(); });
    editor->textView()->viewport()->repaint();
    editor->container()->repaint();
    Open o;
    o.firstPaint = msSince(start);
    waitFor([&] { return coloured; });
    QCoreApplication::processEvents();
    o.stall = beat.stop();
    return o;
}

double longestSidewaysStep(QAbstractScrollArea& area, int steps)
{
    QScrollBar* bar = area.horizontalScrollBar();
    double longest = 0;
    for (int i = 1; i <= steps; ++i) {
        const auto start = Clock::now();
        bar->setValue(std::min(bar->maximum(), i * bar->maximum() / steps));
        area.viewport()->repaint();
        longest = std::max(longest, msSince(start));
    }
    return longest;
}

double perKey(QWidget* target, QWidget* repaintRoot, int keys)
{
    const auto start = Clock::now();
    for (int i = 0; i < keys; ++i) {
        QTest::keyClick(target, char('a' + i % 26));
        repaintRoot->repaint();
    }
    return msSince(start) / keys;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No caret blinks: the anchor's blink repaints its line, which for the
    // one-line file costs a second each time and fell inside the editor's
    // figures whenever it fired during them.
    QApplication::setCursorFlashTime(0);
    // One part alone when named: open (with typing), wide, worst.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    auto runs = [&](const char* part) { return only.isEmpty() || only == QLatin1String(part); };
    std::printf("%-52s %12s %12s %7s   %s\n", "", "editor", "anchor", "ratio", "goal");

    if (runs("open")) {
        // 1. A 399,000-unit JavaScript file.
        const QString script = javascriptOf(399000);
        QPlainTextEdit anchor;
        anchor.setFont(QFont(QStringLiteral("monospace")));
        anchor.resize(1000, 700);
        anchor.show();
        const Open anchorOpen = openAnchor(script, anchor);
        settle();
        std::unique_ptr<CodeEditor> editor;
        const Open ours = openEditor(script, QStringLiteral("js"), editor);
        printRow("399,000-unit file: first coloured paint", ours.firstPaint, anchorOpen.firstPaint, "<= 1.5x");
        printRow("399,000-unit file: longest GUI stall", ours.stall, anchorOpen.stall, "<= 50 ms");

        // 4. Typing 200 characters into it.
        editor->textView()->setFocus();
        anchor.setFocus();
        QTextCursor end = anchor.textCursor();
        end.setPosition(200);
        anchor.setTextCursor(end);
        QTextCursor mid = editor->textView()->textCursor();
        mid.setPosition(200);
        editor->textView()->setTextCursor(mid);
        const double anchorKey = perKey(&anchor, &anchor, 200);
        Heartbeat typingBeat;
        const double ourKey = perKey(editor->textView(), editor->container(), 200);
        printRow("typing 200 keys: cost per key with repaint", ourKey, anchorKey, "<= 2x");
        bool coloured = false;
        QObject::connect(editor.get(), &CodeEditor::coloured, [&] { coloured = true; });
        typingBeat.start();
        waitFor([&] { return coloured; });
        printRow("typing: longest GUI stall while its pass runs", typingBeat.stop(), 0, "<= 50 ms");
    }

    if (runs("wide")) {
        // 2. A 1,900,000-byte one-line file, scrolled sideways.
        const QString minified = minifiedOf(1900000);
        QPlainTextEdit wideAnchor;
        wideAnchor.setLineWrapMode(QPlainTextEdit::NoWrap);
        // Losing the focus to the editor's window repaints the caret's line,
        // here the whole file (a second or more): the anchor's cost, which
        // would otherwise fall inside the editor's opening.
        wideAnchor.setFocusPolicy(Qt::NoFocus);
        wideAnchor.resize(1000, 700);
        wideAnchor.show();
        const Open wideAnchorOpen = openAnchor(minified, wideAnchor);
        settle();
        std::unique_ptr<CodeEditor> wide;
        const Open wideOurs = openEditor(minified, QStringLiteral("js"), wide);
        printRow("1.9 MB one-line file: first paint", wideOurs.firstPaint, wideAnchorOpen.firstPaint, "<= 1.5x");
        printRow("1.9 MB one-line file: longest GUI stall", wideOurs.stall, wideAnchorOpen.stall, "<= 50 ms");
        printRow("1.9 MB one-line file: longest sideways step", longestSidewaysStep(*wide->textView(), 40),
                 longestSidewaysStep(wideAnchor, 40), "<= 50 ms");
        wide.reset();
    }

    if (runs("worst")) {
        // 3. 10,000 unclosed block comments.
        const QString worst = unclosedComments(399000);
        CodeEditorInputs inputs;
        inputs.text = worst;
        inputs.file = QStringLiteral("/bench/worst.js");
        inputs.language = QStringLiteral("js");
        Heartbeat worstBeat;
        auto started = Clock::now();
        CodeEditor slow(inputs);
        slow.resize(1000, 700);
        slow.show();
        // The stall is measured while the pass runs, after the text is in.
        worstBeat.start();
        bool slowDone = false;
        QObject::connect(&slow, &CodeEditor::coloured, [&] { slowDone = true; });
        waitFor([&] { return slowDone; }, 120000);
        const double worstPass = msSince(started);
        printRow("10,000 unclosed \"/*\": pass until shown", worstPass, 0, "");
        printRow("10,000 unclosed \"/*\": longest GUI stall", worstBeat.stop(), 0, "<= 50 ms");

        // A newer text replaces it halfway through its pass.
        inputs.text = worst + QStringLiteral("\n");
        slow.update(inputs);
        QTest::qWait(int(worstPass / 2));
        slowDone = false;
        inputs.text = javascriptOf(100000);
        started = Clock::now();
        slow.update(inputs);
        waitFor([&] { return slowDone; }, 120000);
        printRow("newer pass shown while an older one ran", msSince(started), worstPass, "older stopped");
    }
    return 0;
}
