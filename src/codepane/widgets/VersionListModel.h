// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>

#include "workspace/Git.h"

// The versions list: "Cambios sin guardar" first, then one row per commit
// (its subject, then the short hash · the date in words). Subjects come
// from the repository and stay plain text.
class VersionListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionListModel)

public:
    enum Role {
        HashRole = Qt::UserRole + 1, // empty for the first row
        SubjectRole,
        DetailRole,
    };

    explicit VersionListModel(QObject* parent = nullptr);

    void setCommits(const QList<Git::Commit>& commits, const QDateTime& now);
    const QList<Git::Commit>& commits() const { return m_commits; }
    // The row of a commit's hash; 0 for none (the unsaved changes).
    int rowOf(const QString& hash) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // "a1b2c3d · hace 2 horas".
    static QString detail(const Git::Commit& commit, const QDateTime& now);

private:
    QList<Git::Commit> m_commits;
    QDateTime m_now;
};
