// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QAbstractListModel>
#include <QWidget>

#include "terminalarea/SessionPicker.h"

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class Store;

// The rows of the picker, for its list view.
class SessionPickerModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IconRole = Qt::UserRole + 1, IconColourRole, ProjectRole };
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<SessionPicker::Row> rows);
    const QList<SessionPicker::Row>& rows() const { return m_rows; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<SessionPicker::Row> m_rows;
};

// The searchable list from which a listed session is picked to run in a
// terminal: a search field over at most 80 sessions of the main list
// (without ChatGPT conversations), each with its terminal state, its name
// and project. What a pick does is the owner's `onPick`. The list follows
// every edit of the search text and every change the store announces.
class SessionPickerList final : public QWidget
{
    Q_OBJECT
public:
    SessionPickerList(Store& store, std::function<void(const SessionInfo&)> onPick, QWidget* parent = nullptr);
    QLineEdit* search() const { return m_search; }
    QListView* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }
    const SessionPickerModel& model() const { return *m_model; }
    // Picks the row `row` of the list shown.
    void pick(int row);

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    Store& m_store;
    std::function<void(const SessionInfo&)> m_onPick;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_empty = nullptr;
    SessionPickerModel* m_model = nullptr;
    QString m_shownQuery; // the search the rows were last made for
};
