// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "Palettes.h"
#include "Sandbox.h"
#include "usage/widgets/RememberedLabel.h"

// A remembered label against a QLabel of the same settings, each alone in a
// window of its own: whatever its paint reads changes, the window shows what
// the QLabel's window shows, its paints kept or not.

using namespace Qt::StringLiterals;

namespace {

// The light look, its disabled text in a colour of its own.
QPalette light()
{
    QPalette palette = Palettes::light();
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x20, 0x90, 0x50));
    return palette;
}

struct Window
{
    QWidget window;
    QLabel* label;
    explicit Window(QLabel* made) : label(made)
    {
        window.resize(320, 120);
        window.setPalette(light());
        window.setAutoFillBackground(true);
        label->setParent(&window);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(12, 10, 220, 44);
    }
    QImage shown() const { return window.screen()->grabWindow(window.winId()).toImage(); }
};

} // namespace

TEST(RememberedLabel, ShowsWhatAQLabelShowsAfterEveryChange)
{
    Window remembered(new RememberedLabel(u"Entrada nueva"_s));
    Window plain(new QLabel(u"Entrada nueva"_s));
    for (Window* w : {&remembered, &plain}) {
        w->window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w->window));
    }
    // A change made to the window and its label alike.
    using Change = std::function<void(QWidget&, QLabel&)>;
    const std::pair<const char*, Change> changes[] = {
        {"the text", [](QWidget&, QLabel& l) { l.setText(u"1,05 M"_s); }},
        {"the font", [](QWidget&, QLabel& l) { l.setFont(QFont(l.font().family(), 15, QFont::Bold)); }},
        {"the text's colour",
         [](QWidget&, QLabel& l) {
             QPalette p = l.palette();
             p.setColor(QPalette::WindowText, QColor(0xc0, 0x40, 0x20));
             l.setPalette(p);
         }},
        {"the colour role", [](QWidget&, QLabel& l) { l.setForegroundRole(QPalette::PlaceholderText); }},
        {"the alignment", [](QWidget&, QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"the wrapping",
         [](QWidget&, QLabel& l) {
             l.setText(u"Se calcula con los archivos que Claude Code y Codex guardan en este equipo."_s);
             l.setWordWrap(true);
         }},
        {"the state", [](QWidget&, QLabel& l) { l.setEnabled(false); }},
        {"the size", [](QWidget&, QLabel& l) { l.resize(150, 44); }},
        {"the margin and indent",
         [](QWidget&, QLabel& l) {
             l.setMargin(4);
             l.setIndent(9);
         }},
        {"the direction", [](QWidget&, QLabel& l) { l.setLayoutDirection(Qt::RightToLeft); }},
        // The label's palette stays as it was.
        {"the ground under it", [](QWidget& window, QLabel&) { window.setBackgroundRole(QPalette::Highlight); }},
        {"the look", [](QWidget& window, QLabel&) { window.setPalette(Palettes::dark()); }},
    };
    // Both windows painted at once, the label's paint the whole label's.
    const auto same = [&] {
        QCoreApplication::processEvents();
        for (Window* w : {&remembered, &plain})
            w->window.repaint();
        const QImage a = remembered.shown();
        const QImage b = plain.shown();
        const bool equal = a == b;
        if (!equal) {
            a.save(QStringLiteral(QV_BINARY_DIR "/remembered-label-shown.png"));
            b.save(QStringLiteral(QV_BINARY_DIR "/remembered-label-expected.png"));
        }
        return equal;
    };
    const auto reset = [](QWidget& window, QLabel& l) {
        window.setPalette(light());
        window.setBackgroundRole(QPalette::Window);
        l.setPalette(QPalette());
        l.setText(u"Entrada nueva"_s);
        l.setFont(QFont());
        l.setForegroundRole(QPalette::WindowText);
        l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l.setWordWrap(false);
        l.setEnabled(true);
        l.resize(220, 44);
        l.setMargin(0);
        l.setIndent(-1);
        l.setLayoutDirection(Qt::LeftToRight);
    };
    // Twice over: the second time every look has been painted before.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [what, change] : changes) {
            for (Window* w : {&remembered, &plain})
                change(w->window, *w->label);
            EXPECT_TRUE(same()) << "after a change of " << what << ", round " << round;
            for (Window* w : {&remembered, &plain})
                reset(w->window, *w->label);
            EXPECT_TRUE(same()) << "back from a change of " << what << ", round " << round;
        }
    }
}
