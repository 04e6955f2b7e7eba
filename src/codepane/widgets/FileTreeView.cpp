// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/FileTreeView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "base/L10n.h"
#include "codepane/widgets/FileTreeModel.h"
#include "ui/widgets/Theme.h"

namespace {

// Draws the row as usual and its change mark, right-aligned in the small
// bold monospaced font, in the mark's colour.
class MarkDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The mark comes from MarkRole and its colour from ForegroundRole, so a change of either in
    // the model shows at the next repaint. Rows without a mark are drawn by the base class at full
    // width and return before the painter is touched.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString mark = index.data(FileTreeModel::MarkRole).toString();
        QStyleOptionViewItem opt = option;
        // Narrows only the copy handed to the base class, so a long name ends before the mark. A
        // row whose right edge is 199 gives its text up to 183, and the 14-pixel mark box below
        // ends at 196. The box is measured from the untouched option.
        if (!mark.isEmpty())
            opt.rect.setRight(opt.rect.right() - 16);
        QStyledItemDelegate::paint(painter, opt, index);
        if (mark.isEmpty())
            return;
        // The painter is shared with the rows drawn next, so font and pen have to be put back.
        painter->save();
        painter->setFont(Theme::monospacedFont(10, QFont::Bold));
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        const QRect box(option.rect.right() - 16, option.rect.top(), 14, option.rect.height());
        painter->drawText(box, Qt::AlignCenter, mark);
        painter->restore();
    }
};

} // namespace

FileTreeView::FileTreeView(FileTreeModel* model, QWidget* parent) : QTreeView(parent), m_model(model)
{
    setObjectName(QStringLiteral("fileTree"));
    setAccessibleName(tr_("Archivos"));
    // Has to come before the connections below: it creates the selection model they use, and it
    // connects the view's own reset handling first, so the folders are reopened after the view has
    // cleared itself.
    setModel(model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(14, 14));
    setIndentation(14);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new MarkDelegate(this));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    header()->setStretchLastSection(true);

    // The open folders are read while the old rows still exist; once the reset is done, their
    // indexes mean nothing. Paths are what carries over to the new rows.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_expanded = expandedPaths(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_syncing = true;
        // Paths the new tree lacks are skipped. The set has no order, and none is needed: a folder
        // can be marked open before its parent is.
        for (const QString& path : std::as_const(m_expanded)) {
            const QModelIndex index = m_model->indexForPath(path);
            if (index.isValid())
                setExpanded(index, true);
        }
        m_syncing = false;
        // Selects the path last given to showSelected, which may differ from the row last clicked.
        showSelected(m_selected);
    });
    // Only a selection made in the view gets through; those made by showSelected are held back by
    // m_syncing. An emptied selection or a folder emits nothing.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        const QModelIndexList rows = selectionModel()->selectedIndexes();
        if (rows.size() == 1 && !rows.first().data(FileTreeModel::IsDirRole).toBool())
            Q_EMIT fileChosen(rows.first().data(FileTreeModel::PathRole).toString());
    });
}

// Walks the model depth first from the root, going down only into open folders. The lambda is held
// in a std::function so that it can call itself.
QSet<QString> FileTreeView::expandedPaths() const
{
    QSet<QString> out;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < m_model->rowCount(parent); ++r) {
            const QModelIndex index = m_model->index(r, 0, parent);
            if (isExpanded(index)) {
                out.insert(index.data(FileTreeModel::PathRole).toString());
                walk(index);
            }
        }
    };
    walk({});
    return out;
}

void FileTreeView::showSelected(const std::optional<QString>& path)
{
    // Kept even when the tree has no such path, so that a later reset can still select it if the
    // file is there by then.
    m_selected = path;
    m_syncing = true;
    const QModelIndex index = path ? m_model->indexForPath(*path) : QModelIndex();
    if (index.isValid()) {
        if (selectionModel()->currentIndex() != index || !selectionModel()->isSelected(index))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        // Clears the selection but leaves the current index, from which the keyboard goes on.
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void FileTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex index;
    // With the menu key the pointer may be anywhere, so the current row is meant. For the mouse,
    // the global position is mapped to the viewport, whose coordinates indexAt expects.
    if (event->reason() == QContextMenuEvent::Keyboard)
        index = currentIndex();
    else
        index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!index.isValid()) {
        // The empty area is reported as a folder: no path, with isDir true.
        Q_EMIT menuRequested(std::nullopt, true, event->globalPos());
        return;
    }
    Q_EMIT menuRequested(index.data(FileTreeModel::PathRole).toString(), index.data(FileTreeModel::IsDirRole).toBool(),
                         event->globalPos());
}
