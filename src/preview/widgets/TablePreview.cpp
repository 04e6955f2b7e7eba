// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/TablePreview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include "base/Futures.h"
#include "base/L10n.h"
#include "preview/widgets/PreviewMessageView.h"
#include "ui/widgets/TypeScale.h"

namespace {

// Loads a table in the background and then shows either a grid or a message. The constructor
// builds an empty waiting page and the grid before it starts the load; present then moves the
// result into the model and picks the page. The model answers the grid from that one content
// object, and the delegate adds the fonts, bands and padding by row. Copying bypasses the model's
// display text and reads the rows themselves, so line breaks that cells show as spaces reach the
// clipboard.
constexpr int cellWidth = 170;

// A cell shows its text on one line: line breaks inside a field read as
// spaces here (the help tag keeps them).
QString oneLine(QString text)
{
    // Characters are replaced one for one, so the length stays the same and a carriage return with
    // line feed gives two spaces.
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator || c == QLatin1Char('\v') || c == QLatin1Char('\f') || c == QChar(0x85))
            c = QLatin1Char(' ');
    }
    return text;
}

// Header and bands drawn from the palette of the grid: the text colour at
// 10 % behind row 0 and at 4 % behind the shaded rows.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model, so it goes first and the settings below
        // have the last word.
        QStyledItemDelegate::initStyleOption(option, index);
        option->font = TypeScale::callout(index.row() == 0 ? QFont::DemiBold : QFont::Normal);
        // The metrics must follow the font just set, or text would be measured for another one.
        option->fontMetrics = QFontMetrics(option->font);
        option->textElideMode = Qt::ElideNone;
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option->features &= ~QStyleOptionViewItem::WrapText;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TableContent::Band band = TableContent::band(index.row());
        // The shade covers the full cell and goes down before the text, so neighbouring cells join
        // into an unbroken band.
        if (band != TableContent::Band::clear) {
            QColor shade = option.palette.color(QPalette::Text);
            shade.setAlphaF(band == TableContent::Band::header ? 0.10f : 0.04f);
            painter->fillRect(option.rect, shade);
        }
        QStyleOptionViewItem inset = option;
        // Only the copy is inset, to pad the text: a cell 170 wide leaves 154 between the insets.
        inset.rect = option.rect.adjusted(8, 4, -8, -4);
        painter->save();
        // Text is not elided, so the clip is what keeps a long field out of the next cell.
        painter->setClipRect(option.rect);
        QStyledItemDelegate::paint(painter, inset, index);
        painter->restore();
    }
};

} // namespace

TableContentModel::TableContentModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableContentModel::setContent(TableContent content)
{
    // The content and its column count change together between the reset calls, so an attached
    // view never sees one without the other; it drops its old indexes and selection.
    beginResetModel();
    m_content = std::move(content);
    m_columns = m_content.columnCount();
    endResetModel();
}

// A valid parent is a cell, and cells of a table have no children, hence zero here and in
// columnCount.
int TableContentModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_content.rows.size());
}

int TableContentModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TableContentModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return oneLine(m_content.cellText(index.row(), index.column()));
    case HelpRole:
        return m_content.cellHelp(index.row(), index.column());
    case Qt::ToolTipRole: {
        // A tooltip takes text that looks like HTML as rich text; the help
        // tag is always shown as the characters it holds.
        const QString help = m_content.cellHelp(index.row(), index.column());
        // Converting an empty string would still give paragraph markup, which no longer counts as
        // empty and could open a blank tooltip.
        if (help.isEmpty())
            return {};
        return Qt::convertFromPlainText(help, Qt::WhiteSpaceNormal);
    }
    case Qt::AccessibleTextRole:
        return m_content.cellHelp(index.row(), index.column());
    // Fonts, alignment and colours are left unanswered here; the delegate sets them.
    default:
        return {};
    }
}

TablePreview::TablePreview(const QString& path, QWidget* parent)
    : QWidget(parent), m_path(path), m_model(new TableContentModel(this))
{
    setAccessibleName(tr_("Vista previa de la tabla"));
    m_stack = new QStackedLayout(this);
    // The first page added to a stacked layout becomes current, so this empty one shows until
    // present picks another.
    m_waiting = new QWidget(this);
    m_stack->addWidget(m_waiting);

    m_table = new QWidget(this);
    auto* column = new QVBoxLayout(m_table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_grid = new QTableView(m_table);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new CellDelegate(m_grid));
    m_grid->setAccessibleName(tr_("Tabla"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setShowGrid(false);
    m_grid->setWordWrap(false);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every row and column has one fixed size, so the grid lays out and
    // paints only what is in view.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setDefaultSectionSize(cellWidth);
    m_grid->horizontalHeader()->setMinimumSectionSize(cellWidth);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are measured in the heavier header font, plus 8 for the delegate's inset of 4 above and
    // below: a font height of 16 gives rows of 24.
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(TypeScale::callout(QFont::DemiBold)).height() + 8);
    column->addWidget(m_grid, 1);

    m_notice = new QLabel(m_table);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setText(TableContent::notice());
    m_notice->setContentsMargins(6, 6, 6, 6);
    m_notice->setFont(TypeScale::caption());
    m_notice->setForegroundRole(QPalette::PlaceholderText);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->hide();
    column->addWidget(m_notice);
    m_stack->addWidget(m_table);

    auto* copy = new QAction(tr_("Copiar"), m_grid);
    copy->setShortcut(QKeySequence::Copy);
    // With this context the shortcut works only while the grid itself has the focus.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &TablePreview::copySelection);
    m_grid->addAction(copy);

    // The load starts last because present needs the model, the pages and the notice built above.
    Futures::whenDone(TableContent::loadInBackground(path), this,
                      [this](TableContent content) { present(std::move(content)); });
}

void TablePreview::present(TableContent content)
{
    // Both flags are read before the move below, after which content must not be relied on.
    const bool noRows = content.showsMessage() || content.rows.isEmpty();
    const bool cut = content.truncated;
    // The model takes the content even when there are no rows, since isLoaded reads the flag from
    // it.
    m_model->setContent(std::move(content));
    if (noRows) {
        m_message = new PreviewMessageView(TableContent::message(m_path), this);
        m_stack->addWidget(m_message);
        m_stack->setCurrentWidget(m_message);
    } else {
        m_notice->setVisible(cut);
        m_stack->setCurrentWidget(m_table);
    }
    // Emitted once the page is chosen, so a receiver can already ask for message() or the notice.
    emit loaded();
}

// The selected cells as tab-separated lines, each field whole.
void TablePreview::copySelection()
{
    const QModelIndexList selected = m_grid->selectionModel()->selectedIndexes();
    // With nothing selected the clipboard keeps what it had.
    if (selected.isEmpty())
        return;
    // The bounds are found by scanning, without relying on the order of the indexes. Contiguous
    // selection makes them the selection itself: cells from row 2, column 1 to row 3, column 2
    // give two lines of two fields.
    int top = selected.first().row(), bottom = top, left = selected.first().column(), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    const TableContent& content = m_model->content();
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        QStringList fields;
        const QStringList& row = content.rows.at(r);
        // A row can be shorter than the grid. Copying columns 1 to 3 of a row with two fields
        // gives its second field and two empty ones, so columns stay aligned.
        for (int c = left; c <= right; ++c)
            fields << (c < row.size() ? row.at(c) : QString());
        lines << fields.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}
