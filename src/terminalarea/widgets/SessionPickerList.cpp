// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/widgets/SessionPickerList.h"

#include <optional>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "store/Store.h"
#include "terminalarea/widgets/TerminalAreaLook.h"
#include "ui/widgets/TypeScale.h"

namespace {

// A row: an 18-wide icon, 8 apart from the name over the project; 6 of
// margin left and right, 4 above and below.
class RowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height adds up the same offsets paint() uses: with line heights of 17 and 14 it is 4 +
    // 17 + 1 + 14 + 4 = 40. It does not depend on the row, which the list relies on through
    // setUniformItemSizes().
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const int name = QFontMetrics(TypeScale::body()).height();
        const int project = QFontMetrics(TypeScale::caption()).height();
        return {option.rect.width(), 4 + name + 1 + project + 4};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        using namespace TerminalAreaLook;
        const QWidget* w = option.widget;
        // The view passes one painter from row to row, so the pen, brush and font set here are
        // restored at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(option.rect);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            p->setPen(Qt::NoPen);
            // Selection wins over hovering: a row that is both gets the accent at 0.2, not the
            // faint hover tint.
            p->setBrush(alpha(option.state & QStyle::State_Selected ? accent(w) : primary(w),
                              option.state & QStyle::State_Selected ? 0.2 : 0.06));
            p->drawRoundedRect(r, 5, 5);
        }
        const QColor iconColour =
            index.data(SessionPickerModel::IconColourRole).toString() == u"green" ? green(w) : secondary(w);
        drawSymbol(*p, index.data(SessionPickerModel::IconRole).toString(),
                   QRectF(r.left() + 6, r.center().y() - 8, 18, 16), iconColour);
        const double x = r.left() + 6 + 18 + 8;
        // What is left for the text after the icon column and the right margin: a row 300 wide
        // starting at 0 has x = 32 and 300 - 6 - 32 = 262. Both lines are elided to this width.
        const double width = r.right() - 6 - x;
        const QFont nameFont = TypeScale::body();
        const QFont projectFont = TypeScale::caption();
        const int nameHeight = QFontMetrics(nameFont).height();
        p->setFont(nameFont);
        p->setPen(primary(w));
        p->drawText(
            QRectF(x, r.top() + 4, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, int(width)));
        p->setFont(projectFont);
        p->setPen(secondary(w));
        p->drawText(
            QRectF(x, r.top() + 4 + nameHeight + 1, width, QFontMetrics(projectFont).height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(projectFont)
                .elidedText(index.data(SessionPickerModel::ProjectRole).toString(), Qt::ElideRight, int(width)));
        p->restore();
    }
};

} // namespace

// Replaces all rows in a model reset, which makes the view drop its current index; refresh()
// therefore notes the current session beforehand and selects it again afterwards.
void SessionPickerModel::setRows(QList<SessionPicker::Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int SessionPickerModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SessionPickerModel::data(const QModelIndex& index, int role) const
{
    // An invalid index, or a row past the end, yields an empty value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SessionPicker::Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case Qt::AccessibleTextRole:
        return QString(row.name + u", " + row.project);
    case IconRole:
        return row.icon;
    case IconColourRole:
        return row.iconColour;
    case ProjectRole:
        return row.project;
    default:
        return {};
    }
}

// Builds the search field over a stack that shows either the list or the "nothing found" label,
// then connects the sources of change and fills the rows. refresh() uses the field, model, list
// and label, so it has to come last.
SessionPickerList::SessionPickerList(Store& store, std::function<void(const SessionInfo&)> onPick, QWidget* parent)
    : QWidget(parent), m_store(store), m_onPick(std::move(onPick))
{
    setFixedSize(340, 360);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(SessionPicker::placeholder());
    m_search->setAccessibleName(SessionPicker::placeholder());
    m_search->setClearButtonEnabled(true);
    // Lets eventFilter() see the keys first, so the list can be walked while the cursor stays in
    // the search field.
    m_search->installEventFilter(this);
    layout->addWidget(m_search);

    m_stack = new QStackedWidget(this);
    m_model = new SessionPickerModel(this);
    m_list = new QListView(m_stack);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(1); // 1 on each side: 2 between rows
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(QStringLiteral("Sesiones"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { pick(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { pick(index.row()); });
    m_stack->addWidget(m_list);

    m_empty = new QLabel(SessionPicker::emptyText(), m_stack);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(TypeScale::caption());
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_stack->addWidget(m_empty);
    layout->addWidget(m_stack, 1);

    connect(m_search, &QLineEdit::textChanged, this, &SessionPickerList::refresh);
    // What the rows show: the list, the names, the terminal marks; smart
    // sessions' own conversations are left out of it.
    connect(&store, &Store::sessionsChanged, this, &SessionPickerList::refresh);
    connect(&store, &Store::orgChanged, this, &SessionPickerList::refresh);
    connect(&store, &Store::terminalsChanged, this, &SessionPickerList::refresh);
    connect(&store, &Store::smartChanged, this, &SessionPickerList::refresh);
    refresh();
}

// Runs for every edit of the search text and for the store's changes. It reads the current session
// from the old rows, swaps in the new ones, then chooses the page of the stack and the current
// row.
void SessionPickerList::refresh()
{
    // The row the user walked to stays current while its session is listed;
    // a new search starts at the top.
    const QString query = m_search->text();
    const int before = m_list->currentIndex().row();
    // The id is kept rather than the row number, because rows may move: a session at row 5 that is
    // listed at row 2 after a store change stays current there. A changed query, or no current row
    // (-1), keeps nothing.
    const std::optional<QString> kept = query == m_shownQuery && before >= 0 && before < m_model->rows().size()
                                            ? std::optional(m_model->rows()[before].session.id)
                                            : std::nullopt;
    // Updated after the comparison above; any earlier, each query would look unchanged and a new
    // search would not return to the top.
    m_shownQuery = query;
    m_model->setRows(SessionPicker::rows(m_store, query));
    const bool empty = m_model->rowCount() == 0;
    m_stack->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_list);
    // With no rows there is no index to select; the current row stays at -1, which makes Return do
    // nothing in eventFilter().
    if (empty)
        return;
    // Row 0 is also the result when the kept session is no longer listed.
    int row = 0;
    if (kept) {
        const QList<SessionPicker::Row>& rows = m_model->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].session.id == *kept) {
                row = i;
                break;
            }
        }
    }
    m_list->setCurrentIndex(m_model->index(row));
}

// Shared by mouse and keyboard. Rows outside the list and a missing callback are ignored.
void SessionPickerList::pick(int row)
{
    if (row < 0 || row >= m_model->rows().size() || !m_onPick)
        return;
    // The owner may close the popover (and delete this list) in its answer.
    const SessionInfo session = m_model->rows()[row].session;
    // The callable is copied as well: m_onPick dies with the list, and its captures must outlive
    // the call.
    const auto onPick = m_onPick;
    onPick(session);
}

// Whoever focuses the list as a whole, as PopoverPanel::open() does with its content, lands in the
// search field and can type at once.
void SessionPickerList::focusInEvent(QFocusEvent*)
{
    m_search->setFocus();
}

bool SessionPickerList::eventFilter(QObject* watched, QEvent* event)
{
    // From the search field, Up and Down walk the list and Return picks.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int current = m_list->currentIndex().row();
        const int n = m_model->rowCount();
        // The n > 0 test also protects the clamp below, whose upper bound would otherwise be -1,
        // under its lower bound.
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && n > 0) {
            // Stops at the ends instead of wrapping: with 5 rows, Down on row 4 stays at 4 and Up
            // on row 0 stays at 0. With no current row (-1), either key leads to row 0.
            const int next = std::clamp(current + (key->key() == Qt::Key_Down ? 1 : -1), 0, n - 1);
            m_list->setCurrentIndex(m_model->index(next));
            // Consumed here, so the search field does not act on the key too; other keys go on to
            // it as usual.
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current >= 0) {
            pick(current);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
