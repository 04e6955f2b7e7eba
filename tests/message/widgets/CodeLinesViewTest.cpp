// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "Palettes.h"
#include "message/ColourCache.h"
#include "Sandbox.h"
#include "message/widgets/CodeLinesView.h"

using namespace Qt::StringLiterals;

namespace {

QString numberedCode(int lines, const QString& tag = u"l"_s)
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out.append(u"int %1%2 = %2; // línea"_s.arg(tag).arg(i));
    return out.join(u'\n');
}

// A block in a window shorter than the block, as in a transcript.
struct Shown
{
    QScrollArea area;
    CodeLinesView* view;

    explicit Shown(const QString& code, const QString& language = u"cpp"_s)
    {
        view = new CodeLinesView(code, language);
        area.setWidget(view);
        area.setWidgetResizable(true);
        area.resize(600, 300);
        area.show();
    }
};

} // namespace

// Only the lines in sight are laid out; the colouring comes from the shared
// cache, once per block, whoever shows it.
TEST(CodeLinesView, LaysOutOnlyTheLinesInSight)
{
    const QString code = numberedCode(600, u"vista"_s);
    const quint64 before = ColourCache::shared().colourings();
    Shown shown(code);
    CodeLinesView& view = *shown.view;
    EXPECT_EQ(view.shownLineCount(), 600);
    EXPECT_EQ(view.noteLabel(), nullptr);
    ASSERT_TRUE(waitFor([&] { return view.coloured(); }, 20000));
    shown.area.grab();
    EXPECT_GT(view.lastLaidOutLines(), 0);
    EXPECT_LT(view.lastLaidOutLines(), 40);
    EXPECT_EQ(ColourCache::shared().colourings(), before + 1);

    shown.area.verticalScrollBar()->setValue(shown.area.verticalScrollBar()->maximum());
    shown.area.grab();
    EXPECT_GT(view.lastLaidOutLines(), 0);
    EXPECT_LT(view.lastLaidOutLines(), 40);

    // The same block again: coloured at its first paint, from the cache.
    Shown again(code);
    again.area.grab();
    EXPECT_TRUE(again.view->coloured());
    EXPECT_EQ(ColourCache::shared().colourings(), before + 1);
}

// 600 lines show whole; 601 show 600 and the note, and "Copiar" copies all
// 601. A block that is not painted is never coloured.
TEST(CodeLinesView, ShowsAtMostMaxLinesAndCopiesAll)
{
    struct Case
    {
        int lines;
        int shown;
        QString note;
    };
    const QList<Case> cases = {{600, 600, QString()}, {601, 600, u"… 1 líneas más"_s}, {1, 1, QString()}};
    for (const Case& c : cases) {
        const QString code = numberedCode(c.lines, u"copia"_s);
        CodeLinesView view(code, u"txt"_s);
        EXPECT_EQ(view.shownLineCount(), c.shown);
        EXPECT_EQ(view.noteLabel() ? view.noteLabel()->text() : QString(), c.note);
        EXPECT_FALSE(view.coloured());
        view.copyButton()->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    }
}

// Selection by mouse, Ctrl+A and Ctrl+C; with nothing selected Ctrl+C
// leaves the clipboard as it was.
TEST(CodeLinesView, SelectsAndCopies)
{
    const QString code = u"alfa beta\ngamma\ndelta"_s;
    CodeLinesView view(code, u"txt"_s);
    view.resize(500, view.heightForWidth(500));
    view.show();
    QWidget* lines = view.linesView();
    QGuiApplication::clipboard()->setText(u"antes"_s);
    QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"antes"_s);

    view.setSelection(5, 15);
    EXPECT_EQ(view.selectedText(), u"beta\ngamma"_s);
    QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"beta\ngamma"_s);

    QTest::keyClick(lines, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), code);

    // A press on the first line and a release at the far right of the
    // second take the first line from the press on, and the whole second.
    const int y0 = 10 + view.lineHeight() / 2;
    QTest::mousePress(lines, Qt::LeftButton, {}, QPoint(2, y0));
    QTest::mouseMove(lines, QPoint(lines->width() - 2, y0 + view.lineHeight()));
    QTest::mouseRelease(lines, Qt::LeftButton, {}, QPoint(lines->width() - 2, y0 + view.lineHeight()));
    EXPECT_EQ(view.selectedText(), u"alfa beta\ngamma"_s);
    QTest::mouseDClick(lines, Qt::LeftButton, {}, QPoint(lines->width() - 2, y0 + 2 * view.lineHeight()));
    EXPECT_EQ(view.selectedText(), u"delta"_s);
}

// Names for screen readers, the block's title and the sideways bar only when
// a line is wider than the block.
TEST(CodeLinesView, NamesTitleAndSidewaysBar)
{
    CodeLinesView wide(QString(400, u'x'), u"c++"_s);
    wide.resize(400, wide.heightForWidth(400));
    wide.show();
    EXPECT_EQ(wide.accessibleName(), u"Bloque de código c++"_s);
    EXPECT_EQ(wide.titleLabel()->text(), u"c++"_s);
    EXPECT_EQ(wide.copyButton()->accessibleName(), u"Copiar código"_s);
    EXPECT_EQ(wide.linesView()->accessibleName(), u"Código"_s);
    EXPECT_TRUE(wide.sidewaysBar()->isVisible());
    EXPECT_GT(wide.sidewaysBar()->maximum(), 0);
    EXPECT_EQ(wide.linesView()->focusPolicy(), Qt::StrongFocus);

    CodeLinesView narrow(u"x = 1"_s, QString());
    narrow.resize(400, narrow.heightForWidth(400));
    narrow.show();
    EXPECT_EQ(narrow.titleLabel()->text(), u"código"_s);
    EXPECT_FALSE(narrow.sidewaysBar()->isVisible());
    EXPECT_LT(narrow.heightForWidth(400), wide.heightForWidth(400));
}

// The sideways bar follows the widest line also where lines are not plain
// ASCII: characters wider than the font's Latin ones, among short lines.
TEST(CodeLinesView, SidewaysBarForWideCharacters)
{
    QString plain;
    for (int i = 0; i < 100; ++i)
        plain += u"int x%1 = f(%1); // plain ASCII\n"_s.arg(i);
    const QString wide = QString(30, QChar(0x6f22));
    const struct
    {
        QString code;
        bool bar;
    } cases[] = {
        {plain, false},
        {wide, true},
        {plain + wide + u'\n' + plain, true},
        {plain + QString(30, QChar(0xff57)), true},
        {QString(30, u'x'), false},
    };
    for (const auto& c : cases) {
        CodeLinesView view(c.code, u"cpp"_s);
        view.resize(400, view.heightForWidth(400));
        view.show();
        EXPECT_EQ(view.sidewaysBar()->isVisible(), c.bar) << c.code.size();
    }
}

// Lines of ASCII or accented Latin letters get the bar exactly when a line is
// wider than the block, also at the lengths where it is by less than a
// pixel per character: the same block with one more short line of a wide
// character, which is always measured line by line, tells.
TEST(CodeLinesView, SidewaysBarAtTheEdgeOfTheBlock)
{
    const QString lines[] = {u"x"_s, u"í"_s, u"año, façade, Ærø, Łódź; "_s, u"“dicho” — ‹así›… "_s};
    int bars = 0;
    for (const QString& piece : lines) {
        for (int length = 30; length <= 70; ++length) {
            QString line = piece.repeated(length / piece.size() + 1).left(length);
            QString code;
            for (int i = 0; i < 100; ++i)
                code += line + u'\n';
            CodeLinesView fast(code, u"cpp"_s);
            CodeLinesView measured(code + QChar(0x6f22), u"cpp"_s);
            for (CodeLinesView* view : {&fast, &measured}) {
                view->resize(400, view->heightForWidth(400));
                view->show();
            }
            EXPECT_EQ(fast.sidewaysBar()->isVisible(), measured.sidewaysBar()->isVisible()) << line.toStdString();
            bars += measured.sidewaysBar()->isVisible();
        }
    }
    // The lengths reach both answers.
    EXPECT_GT(bars, 3);
    EXPECT_LT(bars, 4 * 41 - 3);
}
