// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/DevToolsView.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/TwoWayConversion.h"
#include "devtools/widgets/ColorTool.h"
#include "devtools/widgets/DevToolListModel.h"
#include "devtools/widgets/DiffTool.h"
#include "devtools/widgets/HashTool.h"
#include "devtools/widgets/JSONTool.h"
#include "devtools/widgets/JWTTool.h"
#include "devtools/widgets/LoremTool.h"
#include "devtools/widgets/NumberBaseTool.h"
#include "devtools/widgets/PasswordTool.h"
#include "devtools/widgets/RegexTool.h"
#include "devtools/widgets/StatsTool.h"
#include "devtools/widgets/TextCaseTool.h"
#include "devtools/widgets/TimestampTool.h"
#include "devtools/widgets/ToolLook.h"
#include "devtools/widgets/TwoWayTool.h"
#include "devtools/widgets/UUIDTool.h"
#include "ui/widgets/TypeScale.h"

namespace {

// Section headers in the bold caption font, tool rows as symbol and title.
class SidebarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const bool header = index.data(DevToolListModel::HeaderRole).toBool();
        return {180, header ? (index.row() == 0 ? 24 : 32) : 28};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (index.data(DevToolListModel::HeaderRole).toBool()) {
            painter->setFont(TypeScale::caption(QFont::Bold));
            painter->setPen(ToolLook::colour(ToolLook::Tone::secondary, option.palette));
            painter->drawText(option.rect.adjusted(10, 0, -6, -4), Qt::AlignLeft | Qt::AlignBottom, text);
            painter->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const QRectF pill = QRectF(option.rect).adjusted(4, 1, -4, -1);
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(option.palette.color(QPalette::Highlight));
            painter->drawRoundedRect(pill, 6, 6);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ToolLook::rowFill(option.palette));
            painter->drawRoundedRect(pill, 6, 6);
        }
        const QColor ink =
            selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text);
        const QColor iconInk = selected ? ink : option.palette.color(QPalette::Highlight);
        const qreal dpr = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        const QPixmap icon = ToolLook::symbol(index.data(DevToolListModel::SymbolRole).toString(), iconInk, 16, dpr);
        const int y = option.rect.top() + (option.rect.height() - 16) / 2;
        painter->drawPixmap(option.rect.left() + 12, y, icon);
        painter->setFont(TypeScale::body());
        painter->setPen(ink);
        const QRect textRect = option.rect.adjusted(12 + 16 + 7, 0, -6, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        if (option.state & QStyle::State_HasFocus && !selected) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        painter->restore();
    }
};

// The view of a tool, freshly made with its defaults.
QWidget* makeToolView(DevTool tool, QWidget* parent)
{
    switch (tool) {
    case DevTool::json:
        return new JSONTool(parent);
    case DevTool::jwt:
        return new JWTTool(parent);
    case DevTool::base64:
    case DevTool::url:
    case DevTool::html:
        return new TwoWayTool(*TwoWayConversion::forTool(tool), parent);
    case DevTool::hash:
        return new HashTool(parent);
    case DevTool::uuid:
        return new UUIDTool(parent);
    case DevTool::password:
        return new PasswordTool(parent);
    case DevTool::lorem:
        return new LoremTool(parent);
    case DevTool::timestamp:
        return new TimestampTool(parent);
    case DevTool::numberBase:
        return new NumberBaseTool(parent);
    case DevTool::color:
        return new ColorTool(parent);
    case DevTool::textCase:
        return new TextCaseTool(parent);
    case DevTool::regex:
        return new RegexTool(parent);
    case DevTool::diff:
        return new DiffTool(parent);
    case DevTool::stats:
        return new StatsTool(parent);
    }
    return new QWidget(parent);
}

} // namespace

DevToolsView::DevToolsView(std::optional<DevTool> first, QWidget* parent) : QWidget(parent), m_tool(first)
{
    setMinimumSize(minimumWidth, minimumHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    outer->addWidget(m_splitter);

    auto* sidebar = new QWidget(m_splitter);
    sidebar->setMinimumWidth(sidebarMinimum);
    auto* sideColumn = new QVBoxLayout(sidebar);
    sideColumn->setContentsMargins(4, 10, 4, 8);
    sideColumn->setSpacing(6);
    m_search = new QLineEdit(sidebar);
    m_search->setPlaceholderText(tr_("Buscar herramientas"));
    m_search->setAccessibleName(tr_("Buscar herramientas"));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    sideColumn->addWidget(m_search);
    m_model = new DevToolListModel(this);
    m_list = new QListView(sidebar);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(tr_("Herramientas"));
    m_list->viewport()->setAutoFillBackground(false);
    sideColumn->addWidget(m_list, 1);

    m_scroll = new QScrollArea(m_splitter);
    // Not a Tab stop of its own: Tab goes to what it holds, which it
    // scrolls into sight.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_detail = new QWidget;
    m_detail->setAutoFillBackground(true);
    m_detail->setBackgroundRole(QPalette::Window);
    auto* detailColumn = new QVBoxLayout(m_detail);
    detailColumn->setContentsMargins(18, 18, 18, 18);
    detailColumn->setSpacing(12);
    detailColumn->setAlignment(Qt::AlignTop);
    m_header = new QWidget(m_detail);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    m_icon = new QLabel(m_header);
    m_title = new QLabel(m_header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TypeScale::title2());
    headerRow->addWidget(m_icon);
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    detailColumn->addWidget(m_header);
    m_scroll->setWidget(m_detail);

    m_splitter->addWidget(sidebar);
    m_splitter->addWidget(m_scroll);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Wide enough for the longest title ("Probar expresiones regulares"):
    // the ideal width grows to it; narrowed by hand, titles end in "…".
    const QFontMetrics titles(TypeScale::body());
    int widest = 0;
    for (const DevTool tool : DevToolCatalogue::allCases())
        widest = std::max(widest, titles.horizontalAdvance(DevToolCatalogue::title(tool)));
    const int ideal = std::max(sidebarIdeal, widest + 12 + 16 + 7 + 6 + 8 + 16);
    m_splitter->setSizes({ideal, minimumWidth - ideal});

    connect(m_search, &QLineEdit::textChanged, this, &DevToolsView::setQuery);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (m_syncing)
            return;
        if (const std::optional<DevTool> picked = m_model->toolAt(current); picked && picked != m_tool) {
            m_tool = picked;
            showDetail();
        }
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, m_search, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });

    syncSelection();
    showDetail();
}

QString DevToolsView::query() const
{
    return m_model->query();
}

void DevToolsView::setQuery(const QString& query)
{
    if (m_search->text() != query)
        m_search->setText(query); // comes back here through textChanged
    m_model->setQuery(query);
    syncSelection();
}

void DevToolsView::select(std::optional<DevTool> tool)
{
    m_tool = tool;
    syncSelection();
    showDetail();
}

void DevToolsView::syncSelection()
{
    m_syncing = true;
    const std::optional<int> row = m_tool ? m_model->rowOf(*m_tool) : std::nullopt;
    if (row) {
        const QModelIndex index = m_model->index(*row);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        m_list->selectionModel()->clear();
    }
    m_syncing = false;
}

void DevToolsView::showDetail()
{
    // Another tool, or the same one again: the previous view goes with all
    // its state.
    delete m_toolView;
    m_toolView = nullptr;
    m_header->setVisible(m_tool.has_value());
    if (!m_tool) {
        m_title->clear();
        return;
    }
    m_title->setText(DevToolCatalogue::title(*m_tool));
    m_header->setAccessibleName(DevToolCatalogue::title(*m_tool));
    applyHeaderIcon();
    m_toolView = makeToolView(*m_tool, m_detail);
    m_toolView->setAccessibleName(DevToolCatalogue::title(*m_tool));
    // Header, then the view filling the rest.
    static_cast<QVBoxLayout*>(m_detail->layout())->addWidget(m_toolView, 1);
}

void DevToolsView::applyHeaderIcon()
{
    if (!m_tool)
        return;
    m_icon->setPixmap(ToolLook::symbol(DevToolCatalogue::symbol(*m_tool), palette().color(QPalette::Highlight), 20,
                                       devicePixelRatioF()));
}

void DevToolsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyHeaderIcon();
}

bool DevToolsView::eventFilter(QObject* watched, QEvent* event)
{
    // Down or Return in the search field moves to the list.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_list->setFocus(Qt::TabFocusReason);
            if (!m_list->currentIndex().isValid()) {
                for (int row = 0; row < m_model->rowCount(); ++row) {
                    if (m_model->toolAt(m_model->index(row))) {
                        m_list->setCurrentIndex(m_model->index(row));
                        break;
                    }
                }
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
