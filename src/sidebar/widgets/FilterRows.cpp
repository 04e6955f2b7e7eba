// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/widgets/FilterRows.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/widgets/BadgeView.h"
#include "sidebar/widgets/RowPixmaps.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"

using namespace Qt::StringLiterals;

namespace {

// Shows one section of filters as a flat list and reports which one the user picks. setRows() puts
// the rows into the model, the delegate paints them straight from the model's records, and a click
// or key press emits `chosen` without changing the rows. The highlight moves when the owner hands
// in rows with a new `selected` flag, so Qt's own selection is switched off.
QColor tint(const QString& name, const QPalette& pal)
{
    return SystemColours::find(name, pal).value_or(pal.color(QPalette::Highlight));
}

class FilterRowDelegate final : public QStyledItemDelegate
{
public:
    FilterRowDelegate(const FilterRowModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height follows the font: text 16 high gives a row of 26.
        return {160, QFontMetrics(option.font).height() + 10};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Sidebar::FilterRow& row = m_model.rows()[index.row()];
        const QPalette& pal = option.palette;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (row.selected) {
            QColor sel = pal.color(QPalette::Highlight);
            sel.setAlphaF(0.22f);
            p->setPen(Qt::NoPen);
            p->setBrush(sel);
            p->drawRoundedRect(r.adjusted(0, 1, 0, -1), 6, 6);
        }
        // The row's content sits 6 points inside the highlight.
        const QRect c = r.adjusted(6 + 4, 0, -6 - 4, 0);
        QFont countFont = option.font;
        countFont.setPointSizeF(option.font.pointSizeF() - 1);
        const QFontMetrics cfm(countFont);
        // Measured first, since the title gets what the count leaves: in a width of 180 a count of
        // 20 leaves 180 - 22 - 20 - 8 = 130 for the title.
        const int countW = cfm.horizontalAdvance(row.countText());
        // The badge carries the family's text itself, so symbol, tint and title are not drawn.
        if (row.family) {
            const Badges::FamilyBadge badge = Badges::familyBadge(*row.family, false);
            const QSize bs = BadgePaint::size(badge, option.font);
            RowPixmaps::badge(*p, QPoint(c.left(), c.center().y() - bs.height() / 2 + 1), badge, option.font);
        } else {
            p->drawPixmap(
                QRect(c.left(), c.center().y() - 7, 14, 14),
                RowPixmaps::symbol(row.symbol, QSize(14, 14), tint(row.tint, pal), p->device()->devicePixelRatioF()));
            p->setPen(pal.color(QPalette::WindowText));
            p->setFont(option.font);
            const QRect tr(c.left() + 22, c.top(), c.width() - 22 - countW - 8, c.height());
            p->drawText(tr, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                        QFontMetrics(option.font).elidedText(row.title, Qt::ElideRight, tr.width()));
        }
        QColor secondary = pal.color(QPalette::WindowText);
        secondary.setAlphaF(0.55f);
        p->setPen(secondary);
        p->setFont(countFont);
        p->drawText(QRect(c.right() - countW, c.top(), countW, c.height()), Qt::AlignVCenter | Qt::AlignRight,
                    row.countText());
        p->restore();
    }

private:
    // A reference, not a copy: the delegate must not paint once the model is gone. Both belong to
    // the same view.
    const FilterRowModel& m_model;
};

} // namespace

FilterRowModel::FilterRowModel(QObject* parent) : QAbstractListModel(parent) {}

FilterRowModel::~FilterRowModel() = default;

void FilterRowModel::setRows(const QList<Sidebar::FilterRow>& rows)
{
    // The same filters in the same order count as the same rows and are updated in place, which
    // keeps the current row for the keyboard; a reset would lose it.
    bool same = rows.size() == m_rows.size();
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = rows[i].filter == m_rows[i].filter;
    if (same) {
        // Only the rows that look different repaint.
        const auto looksSame = [](const Sidebar::FilterRow& a, const Sidebar::FilterRow& b) {
            // `filter` is left out: the loop above has already found it equal on both sides.
            return a.title == b.title && a.symbol == b.symbol && a.tint == b.tint && a.family == b.family
                   && a.tooltip == b.tooltip && a.count == b.count && a.selected == b.selected;
        };
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (looksSame(rows[i], m_rows[i]))
                continue;
            m_rows[i] = rows[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int FilterRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FilterRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Sidebar::FilterRow& r = m_rows[index.row()];
    // A family row is named by its badge's text, as it is painted, not by its title.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString((r.family ? Badges::familyBadge(*r.family, false).text : r.title) + u' ' + r.countText());
    // Qt shows text that looks like HTML as markup, so a tag in the text is escaped.
    if (role == Qt::ToolTipRole && !r.tooltip.isEmpty())
        return r.tooltip.toHtmlEscaped();
    return {};
}

FilterRowsView::FilterRowsView(const QString& accessibleName, QWidget* parent)
    : QListView(parent), m_model(new FilterRowModel(this))
{
    setModel(m_model);
    setItemDelegate(new FilterRowDelegate(*m_model, this));
    setAccessibleName(accessibleName);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Tab reaches the list, while a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

FilterRowsView::~FilterRowsView() = default;

// The base class is not called, so a click does not move the current row that the arrow keys start
// from.
void FilterRowsView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton)
        Q_EMIT chosen(m_model->rows()[index.row()].filter);
}

void FilterRowsView::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys go on to QListView, which moves the current row; Return or Space then chooses
    // it. Without a current row these two keys go on as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && currentIndex().isValid()) {
        Q_EMIT chosen(m_model->rows()[currentIndex().row()].filter);
        return;
    }
    QListView::keyPressEvent(event);
}
