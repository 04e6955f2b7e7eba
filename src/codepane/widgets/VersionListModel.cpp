// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/VersionListModel.h"

#include "base/L10n.h"
#include "base/RelativeTime.h"
#include "ui/widgets/Symbols.h"

VersionListModel::VersionListModel(QObject* parent) : QAbstractListModel(parent) {}

// An unchanged list keeps its rows, and with them the view's selection and scroll position; only
// the dates in words are announced as changed. Another list resets the model, after which the
// caller has to select its row again.
void VersionListModel::setCommits(const QList<Git::Commit>& commits, const QDateTime& now)
{
    if (commits == m_commits) {
        m_now = now;
        // Commit rows start at 1, so three commits fill rows 1 to 3 and the last row equals the
        // size. With no commits the range would run from 1 to 0, hence the check.
        if (!m_commits.isEmpty())
            Q_EMIT dataChanged(index(1), index(int(m_commits.size())), {Qt::DisplayRole, DetailRole});
        return;
    }
    beginResetModel();
    m_commits = commits;
    m_now = now;
    endResetModel();
}

// Searches from the top and returns the list position plus one, as row 0 is taken: the first
// commit is row 1. That leaves 0 free to mean not found.
int VersionListModel::rowOf(const QString& hash) const
{
    for (qsizetype i = 0; i < m_commits.size(); ++i)
        if (m_commits.at(i).id == hash)
            return int(i) + 1;
    return 0;
}

int VersionListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children. Without commits there is
    // still the one fixed row.
    return parent.isValid() ? 0 : int(m_commits.size()) + 1;
}

QString VersionListModel::detail(const Git::Commit& commit, const QDateTime& now)
{
    return commit.shortHash + QStringLiteral(" · ") + RelativeTime::of(commit.date, now);
}

QVariant VersionListModel::data(const QModelIndex& index, int role) const
{
    // A row equal to the size is the last commit and valid, because of the fixed first row.
    if (!index.isValid() || index.row() > m_commits.size())
        return {};
    if (index.row() == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case SubjectRole:
            return tr_("Cambios sin guardar");
        case Qt::DecorationRole:
            return Symbols::icon(QStringLiteral("pencil.circle"));
        case HashRole:
            // The empty hash is how VersionsPaneView tells this row from a commit when it is
            // selected.
            return QString();
        default:
            return {};
        }
    }
    // Undoes the shift of the fixed row: row 1 is commit 0.
    const Git::Commit& commit = m_commits.at(index.row() - 1);
    switch (role) {
    case Qt::DisplayRole:
        return QString(commit.subject + QLatin1Char('\n') + detail(commit, m_now));
    case Qt::AccessibleTextRole:
        return QString(commit.subject + QStringLiteral(", ") + detail(commit, m_now));
    case SubjectRole:
        return commit.subject;
    case DetailRole:
        return detail(commit, m_now);
    case HashRole:
        return commit.id;
    default:
        return {};
    }
}
