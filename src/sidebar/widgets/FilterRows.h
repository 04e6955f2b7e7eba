// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "sidebar/Sidebar.h"

// The filter rows of one section ("Sesiones", "Origen", "Estado",
// "Proyectos", "Etiquetas"): symbol (or family badge), title and count,
// highlighted while their filter is the chosen one. A click chooses it.
class FilterRowModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterRowModel)

public:
    explicit FilterRowModel(QObject* parent = nullptr);
    ~FilterRowModel() override;

    void setRows(const QList<Sidebar::FilterRow>& rows);
    const QList<Sidebar::FilterRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Sidebar::FilterRow> m_rows;
};

class FilterRowsView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterRowsView)

public:
    explicit FilterRowsView(const QString& accessibleName, QWidget* parent = nullptr);
    ~FilterRowsView() override;

    FilterRowModel* rowModel() const { return m_model; }

Q_SIGNALS:
    void chosen(const Filter& filter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FilterRowModel* m_model;
};
