// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/RegexMatchModel.h"

// Offers a flat list of regex matches to a view, split into roles for a delegate that draws the
// parts separately and joined into one line for display and accessibility. The list is replaced as
// a whole; an equal list returns early, so the view keeps its selection and scroll position.
void RegexMatchModel::setMatches(QList<ListedMatch> matches)
{
    if (matches == m_matches)
        return;
    // At most 500 rows: a reset is as cheap as anything finer.
    beginResetModel();
    m_matches = std::move(matches);
    endResetModel();
}

int RegexMatchModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariant RegexMatchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_matches.size())
        return {};
    const ListedMatch& match = m_matches.at(index.row());
    switch (role) {
    case NumberRole:
        return QStringLiteral("%1.").arg(index.row() + 1);
    case MatchRole:
        return match.text;
    case GroupsRole:
        return RegexTester::groupsText(match);
    case PositionRole:
        return RegexTester::positionText(match);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        // The number goes in before the match text, so a "%1" inside the matched text is not taken
        // for a placeholder.
        QString text = QStringLiteral("%1. %2").arg(index.row() + 1).arg(match.text);
        const QString groups = RegexTester::groupsText(match);
        if (!groups.isEmpty())
            text += QStringLiteral("  ") + groups;
        return QString(text + QStringLiteral("  ") + RegexTester::positionText(match));
    }
    default:
        return {};
    }
}
