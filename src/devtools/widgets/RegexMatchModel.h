// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QList>

#include "devtools/RegexTester.h"

// The listed matches of the regular-expression tester, one row each.
class RegexMatchModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        NumberRole = Qt::UserRole + 1, // "<i>."
        MatchRole,                     // the matched text
        GroupsRole,                    // "$1=…  $2=…"
        PositionRole,                  // "L<line>:C<column>"
    };

    using QAbstractListModel::QAbstractListModel;

    void setMatches(QList<ListedMatch> matches);
    const QList<ListedMatch>& matches() const { return m_matches; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<ListedMatch> m_matches;
};
