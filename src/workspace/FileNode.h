// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

// One entry of the project tree shown in the code workspace's sidebar.
//
// `id` is the entry's absolute path: the listed folder's path with the
// entry's name appended, as the listing gives it (not cleaned, links not
// resolved). Folders carry their entries in display order; a folder that is
// empty, unreadable, below the depth limit or past the entry budget carries
// an empty list. Files carry none.
struct FileNode
{
    QString id;
    QString name;
    bool isDir = false;
    std::optional<QList<FileNode>> children;

    friend bool operator==(const FileNode&, const FileNode&) = default;

    // The deepest level that is listed (levels 0 through maxDepth).
    static constexpr int maxDepth = 11;
    // The entries one listing keeps at most.
    static constexpr int defaultBudget = 4000;

    // Entry names never listed at any depth, compared exactly.
    static const QSet<QString>& ignored();

    // The entries of `folder`, subfolders filled recursively, folders ahead
    // of files. The budget is spent depth-first in name order, one unit per
    // kept entry; once it is spent every later entry, at every level, is
    // left out. Symbolic links are listed as files and never entered.
    // Nothing is reported when a folder cannot be listed: it has no entries.
    static QList<FileNode> load(const QString& folder, int depth, int& budget);

    // The symbol name of the row.
    QString icon() const;
};

size_t qHash(const FileNode& node, size_t seed = 0);
