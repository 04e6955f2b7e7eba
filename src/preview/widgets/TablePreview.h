// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "preview/TableContent.h"

class QLabel;
class QStackedLayout;
class QTableView;
class PreviewMessageView;

// The rows of a TableContent as a grid model: every line has as many cells
// as the longest row, row 0 is the header. Cells are plain text.
class TableContentModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The full help text of a cell (at most 500 characters), unformatted;
    // Qt::ToolTipRole gives the same text made safe for the tooltip.
    static constexpr int HelpRole = Qt::UserRole + 1;

    explicit TableContentModel(QObject* parent = nullptr);

    void setContent(TableContent content);
    const TableContent& content() const { return m_content; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    TableContent m_content;
    int m_columns = 0;
};

// The preview of a csv or tsv file: a virtualised grid of at most 1,000 rows
// of 40 columns (header semibold on a light band, alternate rows banded,
// cells 170 wide on one line, the full text as help tag), the notice under a
// grid that does not show the whole file, and "No se pudo leer el archivo"
// for a file with no rows. The file is read once, on the preview threads,
// when the view is made.
class TablePreview : public QWidget
{
    Q_OBJECT

public:
    explicit TablePreview(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    bool isLoaded() const { return m_model->content().loaded; }

    QTableView* grid() const { return m_grid; }
    QLabel* notice() const { return m_notice; }
    // The message, once loading found no rows; null before or otherwise.
    PreviewMessageView* message() const { return m_message; }

signals:
    void loaded();

private:
    void present(TableContent content);
    void copySelection();

    QString m_path;
    TableContentModel* m_model = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_waiting = nullptr;
    QWidget* m_table = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_notice = nullptr;
    PreviewMessageView* m_message = nullptr;
};
