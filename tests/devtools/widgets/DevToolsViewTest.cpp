// SPDX-License-Identifier: GPL-3.0-or-later
// The developer-tools window's content: the sidebar search over the
// catalogue, the detail of the selected tool, and a tool built afresh each
// time it is selected.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QTest>

#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/DevToolListModel.h"
#include "devtools/widgets/DevToolsView.h"
#include "devtools/widgets/ToolLook.h"
#include "devtools/widgets/HashTool.h"
#include "devtools/widgets/JSONTool.h"
#include "ToolWait.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/widgets/GuideTextView.h"

namespace {

// The sidebar as read: "#<header>" for a section header, the title for a row.
QStringList sidebar(const DevToolsView& view)
{
    QStringList out;
    const DevToolListModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        const QString text = index.data().toString();
        // Headers and tools both give their text through the display role, so only HeaderRole
        // tells them apart.
        out << (index.data(DevToolListModel::HeaderRole).toBool() ? QStringLiteral("#") + text : text);
    }
    return out;
}

// Selects a tool as a user would, with a click at the centre of its row. The view must be shown
// and the tool must pass the current search, or there is no row to click. A failed assertion
// leaves only this helper, so callers check the resulting tool themselves.
void clickTool(DevToolsView& view, DevTool tool)
{
    const std::optional<int> row = view.model()->rowOf(tool);
    ASSERT_TRUE(row);
    const QRect rect = view.list()->visualRect(view.model()->index(*row));
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

TEST(DevToolsView, OpensWithJsonSelectedAnEmptySearchAndTheWindowSizes)
{
    DevToolsView view;
    view.resize(1000, 640);
    view.show();
    EXPECT_EQ(view.tool(), DevTool::json);
    EXPECT_TRUE(view.query().isEmpty());
    EXPECT_EQ(view.searchField()->placeholderText(), QStringLiteral("Buscar herramientas"));
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("JSON: formatear y validar"));
    EXPECT_NE(qobject_cast<JSONTool*>(view.toolView()), nullptr);
    EXPECT_EQ(view.minimumSize(), QSize(820, 520));
    EXPECT_EQ(view.splitter()->widget(0)->minimumWidth(), 200);
    // 230 ideally, more when the longest title needs it: every title whole.
    EXPECT_GE(view.splitter()->sizes().value(0), 230);
    const DevToolListModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        const QString title = index.data().toString();
        if (index.data(DevToolListModel::HeaderRole).toBool())
            continue;
        // Takes 12 + 16 + 7 + 6 = 41 pixels off the row before comparing, so a title that fits the
        // bare row but not what is left of it fails.
        const int room = view.list()->visualRect(index).width() - (12 + 16 + 7 + 6);
        EXPECT_LE(QFontMetrics(TypeScale::body()).horizontalAdvance(title), room) << title.toStdString();
    }
    // Five sections, sixteen tools.
    EXPECT_EQ(sidebar(view).size(), 21);
    EXPECT_EQ(sidebar(view).first(), QStringLiteral("#Formatear"));
    EXPECT_EQ(view.list()->selectionModel()->currentIndex().data().toString(),
              QStringLiteral("JSON: formatear y validar"));
}

TEST(DevToolsView, SidebarSearch)
{
    struct Case
    {
        QString query;
        QStringList rows;
    };
    // Matching looks inside titles and ignores case; section names do not count, since "codificar"
    // leaves Base64 out. The query is not trimmed: " json" finds nothing because no title has a
    // space before JSON, while " jwt" matches within "Decodificar JWT". Sections without a match
    // lose their header.
    const QList<Case> cases = {
        {QStringLiteral("json"), {QStringLiteral("#Formatear"), QStringLiteral("JSON: formatear y validar")}},
        {QStringLiteral("codificar"),
         {QStringLiteral("#Codificar / decodificar"), QStringLiteral("Decodificar JWT"),
          QStringLiteral("Codificar URL")}},
        {QStringLiteral("CoDiFiCaR"),
         {QStringLiteral("#Codificar / decodificar"), QStringLiteral("Decodificar JWT"),
          QStringLiteral("Codificar URL")}},
        {QStringLiteral("base"),
         {QStringLiteral("#Codificar / decodificar"), QStringLiteral("Base64"), QStringLiteral("#Convertir"),
          QStringLiteral("Bases numéricas")}},
        {QStringLiteral(" json"), {}},
        {QStringLiteral(" jwt"), {QStringLiteral("#Codificar / decodificar"), QStringLiteral("Decodificar JWT")}},
    };
    for (const Case& c : cases) {
        DevToolsView view;
        view.show();
        QTest::keyClicks(view.searchField(), c.query);
        EXPECT_EQ(view.query(), c.query);
        EXPECT_EQ(sidebar(view), c.rows) << c.query.toStdString();
        // The detail stays whatever the sidebar shows.
        EXPECT_EQ(view.tool(), DevTool::json) << c.query.toStdString();
        EXPECT_NE(qobject_cast<JSONTool*>(view.toolView()), nullptr);
        EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("JSON: formatear y validar"));
    }
}

TEST(DevToolsView, AQueryWithNoMatchKeepsTheDetailAndClearingItSelectsTheToolAgain)
{
    DevToolsView view;
    view.show();
    clickTool(view, DevTool::hash);
    // Kept to compare identity later: a search may change the sidebar but must not rebuild the
    // tool, which would lose the user's input.
    QWidget* shown = view.toolView();
    ASSERT_NE(qobject_cast<HashTool*>(shown), nullptr);
    view.setQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(sidebar(view).isEmpty());
    EXPECT_EQ(view.toolView(), shown);
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("Hash (MD5, SHA)"));
    view.setQuery(QString());
    EXPECT_EQ(view.toolView(), shown);
    // The row was gone while nothing matched, so the list has to select it again once the query is
    // empty.
    EXPECT_EQ(view.list()->selectionModel()->currentIndex().data().toString(), QStringLiteral("Hash (MD5, SHA)"));
}

TEST(DevToolsView, AToolLeftAndSelectedAgainStartsFromItsDefaults)
{
    DevToolsView view;
    view.resize(1000, 700);
    view.show();
    clickTool(view, DevTool::hash);
    auto* hash = qobject_cast<HashTool*>(view.toolView());
    ASSERT_NE(hash, nullptr);
    hash->input()->editor()->textView()->setFocus();
    // Gives the tool some state that a fresh one would not have.
    QTest::keyClicks(hash->input()->editor()->textView(), QStringLiteral("hola"));
    ASSERT_EQ(hash->input()->text(), QStringLiteral("hola"));

    clickTool(view, DevTool::uuid);
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("UUID"));
    clickTool(view, DevTool::hash);
    // Coming back builds another tool, so the pointer is read again from the view and the earlier
    // one is not used.
    hash = qobject_cast<HashTool*>(view.toolView());
    ASSERT_NE(hash, nullptr);
    EXPECT_TRUE(hash->input()->text().isEmpty());
}

TEST(DevToolsView, NoSelectionLeavesTheDetailEmpty)
{
    // An explicit nullopt means no tool, unlike the default argument, which opens JSON.
    DevToolsView view(std::nullopt);
    view.show();
    EXPECT_EQ(view.toolView(), nullptr);
    // isVisibleTo asks whether the label itself is hidden within the view, whatever the state of
    // the window.
    EXPECT_FALSE(view.detailTitle()->isVisibleTo(&view));
    view.select(DevTool::diff);
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("Comparar textos"));
    view.select(std::nullopt);
    EXPECT_EQ(view.toolView(), nullptr);
}

TEST(DevToolsView, TheKeyboardReachesTheListFromTheSearch)
{
    DevToolsView view(std::nullopt);
    view.show();
    view.activateWindow();
    view.searchField()->setFocus();
    QTest::keyClicks(view.searchField(), QStringLiteral("uuid"));
    // Down has to land on the tool's row and select it, not stop at the section header.
    QTest::keyClick(view.searchField(), Qt::Key_Down);
    EXPECT_EQ(view.tool(), DevTool::uuid);
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("UUID"));
}
