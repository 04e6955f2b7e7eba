// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QSet>
#include <QString>
#include <QTreeView>

class FileTreeModel;

// The outline of the project tree in the workspace's side bar. Choosing a
// file row asks to open it; folders only expand. A replaced tree keeps its
// open folders and the selected file by path. Right-clicking (or the menu
// key) asks for a row's menu, or the empty area's when no row is under
// the pointer.
class FileTreeView final : public QTreeView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileTreeView)

public:
    explicit FileTreeView(FileTreeModel* model, QWidget* parent = nullptr);

    FileTreeModel* treeModel() const { return m_model; }
    // Shows `path` as the selected row (none clears the selection).
    void showSelected(const std::optional<QString>& path);
    QSet<QString> expandedPaths() const;

Q_SIGNALS:
    void fileChosen(const QString& path);
    // `path` none: the empty area.
    void menuRequested(const std::optional<QString>& path, bool isDir, const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    FileTreeModel* m_model;
    QSet<QString> m_expanded;
    std::optional<QString> m_selected;
    bool m_syncing = false;
};
