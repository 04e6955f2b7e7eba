// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QWidget>

#include "devtools/DevTool.h"

class DevToolListModel;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QSplitter;

// The content of the window "Herramientas para desarrolladores": a sidebar
// with the search "Buscar herramientas" over the tool catalogue, and a
// detail area with the selected tool's title and symbol above its view.
// Selecting a tool builds its view afresh from its defaults; with no
// selection the detail is empty; a search that hides the selected tool
// keeps showing it.
class DevToolsView : public QWidget
{
    Q_OBJECT

public:
    explicit DevToolsView(std::optional<DevTool> first = DevTool::json, QWidget* parent = nullptr);

    static constexpr int minimumWidth = 820;
    static constexpr int minimumHeight = 520;
    static constexpr int sidebarMinimum = 200;
    static constexpr int sidebarIdeal = 230;

    std::optional<DevTool> tool() const { return m_tool; }
    void select(std::optional<DevTool> tool);
    QString query() const;
    void setQuery(const QString& query);

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    DevToolListModel* model() const { return m_model; }
    QSplitter* splitter() const { return m_splitter; }
    // The selected tool's header and view; null with no selection.
    QLabel* detailTitle() const { return m_title; }
    QWidget* toolView() const { return m_toolView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showDetail();
    void syncSelection();
    void applyHeaderIcon();

    std::optional<DevTool> m_tool;
    QSplitter* m_splitter;
    QLineEdit* m_search;
    QListView* m_list;
    DevToolListModel* m_model;
    QScrollArea* m_scroll;
    QWidget* m_detail;
    QWidget* m_header;
    QLabel* m_icon;
    QLabel* m_title;
    QWidget* m_toolView = nullptr;
    bool m_syncing = false;
};
