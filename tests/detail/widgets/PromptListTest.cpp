// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "Sandbox.h"
#include "detail/widgets/PromptList.h"

using namespace Qt::StringLiterals;

namespace {

QString lines(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << u"línea %1"_s.arg(i);
    return out.join(u'\n');
}

} // namespace

// Each prompt is a row numbered from 1; at most six lines of its text are
// shown, the last ending in "…" when the text goes on.
TEST(PromptListTest, RowsShowAtMostSixLines)
{
    PromptListView view;
    const QString longLine = u"palabra "_s.repeated(400);
    view.setPrompts({u"Arregla el login"_s, lines(6), lines(9), longLine, QString()});
    view.resize(400, 100);
    ASSERT_EQ(view.model()->rowCount(), 5);
    EXPECT_EQ(view.model()->index(0, 0).data(PromptListModel::NumberRole).toString(), u"1."_s);
    EXPECT_EQ(view.model()->index(4, 0).data(PromptListModel::NumberRole).toString(), u"5."_s);

    struct Case
    {
        int row;
        qsizetype shown;
        bool cut;
    };
    for (const Case& c :
         {Case{0, 1, false}, Case{1, 6, false}, Case{2, 6, true}, Case{3, 6, true}, Case{4, 1, false}}) {
        const QStringList shown = view.shownLines(c.row, 400);
        EXPECT_EQ(shown.size(), c.shown) << c.row;
        EXPECT_EQ(shown.last().endsWith(u'…'), c.cut) << c.row;
    }
    EXPECT_EQ(view.shownLines(2, 400).first(), u"línea 1"_s);
    // Laid out, six lines cut or not take the same height; one line less.
    EXPECT_EQ(view.rowHeight(1, 400), view.rowHeight(2, 400));
    EXPECT_EQ(view.rowHeight(2, 400), view.rowHeight(3, 400));
    EXPECT_LT(view.rowHeight(0, 400), view.rowHeight(1, 400));
    EXPECT_EQ(view.rowHeight(0, 400), view.rowHeight(4, 400));
    EXPECT_EQ(view.heightForWidth(400), [&] {
        int sum = 0;
        for (int row = 0; row < 5; ++row)
            sum += view.rowHeight(row, 400);
        return sum;
    }());
}

// The layouts' questions about other widths are answered from estimates:
// only rows painted are laid out, and the list takes their real heights.
TEST(PromptListTest, OnlyRowsInViewAreLaidOut)
{
    QWidget page;
    auto* view = new PromptListView(&page);
    QStringList prompts;
    for (int i = 0; i < 300; ++i)
        prompts << u"Pregunta número %1 con un texto que ocupa más de una línea si la lista es estrecha"_s.arg(i)
                       .repeated(1 + i % 3);
    view->setPrompts(prompts);
    for (int width : {200, 300, 640, 2000})
        EXPECT_GT(view->heightForWidth(width), 0);
    EXPECT_EQ(view->measuredRows(), 0);
    // A page 300 high shows the first rows of a list as tall as all of them.
    view->setGeometry(0, 0, 360, view->heightForWidth(360));
    page.resize(360, 300);
    page.show();
    ASSERT_TRUE(waitFor([&] { return view->measuredRows() > 0; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_LT(view->measuredRows(), 100);
    // The painted rows hold their laid-out heights: painting them again at
    // the same width changes nothing.
    const QStringList first = view->shownLines(0, 360);
    EXPECT_EQ(view->rowHeight(0, 360), view->visualRect(view->model()->index(0, 0)).height());
    EXPECT_GE(first.size(), 2);
}

// Ctrl+C copies the whole prompt of the current row, also its hidden lines.
TEST(PromptListTest, CopyTakesTheWholePrompt)
{
    PromptListView view;
    QString copied;
    view.copyText = [&copied](const QString& text) { copied = text; };
    view.setPrompts({u"uno"_s, lines(9)});
    view.resize(400, 300);
    view.show();
    view.setCurrentIndex(view.model()->index(1, 0));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied, lines(9));
}
