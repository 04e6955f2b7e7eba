// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/widgets/SidebarView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/widgets/FilterRows.h"
#include "sidebar/widgets/LiveList.h"
#include "sidebar/widgets/ScrollBox.h"
#include "store/Store.h"
#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

namespace {

using Kind = Sidebar::Section::Kind;

// The header of "Nuevas": its whole rectangle opens the header menu.
class LiveHeader final : public QToolButton
{
public:
    LiveHeader(SidebarView* sidebar, QWidget* parent)
        : QToolButton(parent)
        , m_sidebar(sidebar)
    {
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (QMenu* menu = m_sidebar->buildHeaderMenu())
            menu->popup(event->globalPos());
    }

private:
    SidebarView* m_sidebar;
};

QLabel* headerLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() - 2);
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setForegroundRole(QPalette::PlaceholderText);
    l->setContentsMargins(10, 10, 0, 2);
    return l;
}

int rowsHeight(FilterRowsView* view)
{
    int h = 0;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        h += view->sizeHintForRow(i);
    return h;
}

} // namespace

SidebarView::SidebarView(Store& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
{
    setAccessibleName(tr_("Barra lateral"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(m_scroll);
    inner->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(6, 4, 6, 8);
    m_column->setSpacing(0);
    m_scroll->setWidget(inner);
    outer->addWidget(m_scroll, 1);

    auto addSection = [&](Kind kind, const QString& title) {
        m_column->addWidget(makeHeader(kind, title));
        auto* view = new FilterRowsView(title, inner);
        connect(view, &FilterRowsView::chosen, this, [this](const Filter& f) {
            Sidebar::tapFilterRow(m_state, f);
            stateEdited();
        });
        m_sections.insert(int(kind), view);
        if (kind == Kind::projects) {
            m_projectsBox = new ScrollBox(view, 6, 190, inner);
            m_column->addWidget(m_projectsBox);
        } else {
            m_column->addWidget(view);
        }
    };

    addSection(Kind::sessions, tr_("Sesiones"));

    // "Nuevas": header, search field, live list or the empty view.
    m_column->addWidget(makeHeader(Kind::live, tr_("Nuevas")));
    m_searchRow = new QWidget(inner);
    auto* sr = new QHBoxLayout(m_searchRow);
    sr->setContentsMargins(10, 4, 10, 4);
    sr->setSpacing(6);
    auto* glass = new QLabel(m_searchRow);
    glass->setPixmap(Symbols::icon(u"magnifyingglass"_s).pixmap(13, 13));
    sr->addWidget(glass);
    m_localSearch = new QLineEdit(m_searchRow);
    m_localSearch->setPlaceholderText(tr_("Buscar en Nuevas"));
    m_localSearch->setAccessibleName(tr_("Buscar en Nuevas"));
    m_localSearch->setFrame(false);
    sr->addWidget(m_localSearch, 1);
    m_clearSearch = new QToolButton(m_searchRow);
    m_clearSearch->setIcon(Symbols::icon(u"xmark.circle.fill"_s));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setToolTip(tr_("Borrar la búsqueda"));
    m_clearSearch->setAccessibleName(tr_("Borrar la búsqueda"));
    sr->addWidget(m_clearSearch);
    connect(m_localSearch, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_state.localSearch = t;
        stateEdited();
    });
    connect(m_clearSearch, &QToolButton::clicked, this, [this] {
        m_state.localSearch.clear();
        m_localSearch->clear();
        stateEdited();
    });
    m_column->addWidget(m_searchRow);

    m_live = new LiveListView(store, m_state, inner);
    m_liveBox = new ScrollBox(m_live, 3, 230, inner);
    m_column->addWidget(m_liveBox);
    connect(m_live, &LiveListView::stateEdited, this, &SidebarView::stateEdited);
    connect(m_live, &LiveListView::selectionMoved, this, [this] {
        // The rows stay; only their highlight and the box's scroll follow.
        m_live->liveModel()->setSelected(m_state.selection);
        QStringList ids;
        for (const Sidebar::LiveRow& r : m_live->liveModel()->rows())
            ids << r.id;
        m_liveBox->setIds(ids, m_state.selection);
        if (m_state.selection != m_lastSelection) {
            m_lastSelection = m_state.selection;
            Q_EMIT selectionChanged();
        }
    });

    m_empty = new QWidget(inner);
    auto* el = new QVBoxLayout(m_empty);
    el->setContentsMargins(10, 14, 10, 14);
    el->setSpacing(6);
    m_emptyTitle = new QLabel(m_empty);
    m_emptyTitle->setTextFormat(Qt::PlainText);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setWordWrap(true);
    QFont tf = m_emptyTitle->font();
    tf.setWeight(QFont::DemiBold);
    m_emptyTitle->setFont(tf);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setForegroundRole(QPalette::PlaceholderText);
    el->addWidget(m_emptyTitle);
    el->addWidget(m_emptyText);
    m_column->addWidget(m_empty);

    addSection(Kind::origin, tr_("Origen"));
    addSection(Kind::status, tr_("Estado"));
    addSection(Kind::projects, tr_("Proyectos"));
    addSection(Kind::tags, tr_("Etiquetas"));
    m_column->addStretch(1);

    // The footer under the list.
    auto* footer = new QWidget(this);
    auto* fl = new QVBoxLayout(footer);
    fl->setContentsMargins(8, 6, 8, 8);
    fl->setSpacing(2);
    m_footerBackedUp = new QLabel(footer);
    m_footerLast = new QLabel(footer);
    for (QLabel* l : {m_footerBackedUp, m_footerLast}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() - 2);
        l->setFont(f);
        l->setForegroundRole(QPalette::PlaceholderText);
        fl->addWidget(l);
    }
    outer->addWidget(footer);

    for (auto signal : {&Store::changed})
        connect(&store, signal, this, &SidebarView::scheduleSync);
    sync();
}

SidebarView::~SidebarView() = default;

QWidget* SidebarView::makeHeader(Kind kind, const QString& title)
{
    QWidget* header = nullptr;
    if (kind == Kind::live) {
        auto* b = new LiveHeader(this, m_column->parentWidget());
        b->setText(title);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setArrowType(Qt::DownArrow);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setAccessibleName(title);
        QFont f = b->font();
        f.setPointSizeF(f.pointSizeF() - 2);
        f.setWeight(QFont::DemiBold);
        b->setFont(f);
        b->setForegroundRole(QPalette::PlaceholderText);
        b->setStyleSheet(u"QToolButton { border: none; padding: 10px 0 2px 4px; }"_s);
        connect(b, &QToolButton::clicked, this, [this] { setShowSessions(!m_state.showSessions); });
        m_liveToggle = b;
        header = b;
    } else {
        header = headerLabel(title, m_column->parentWidget());
    }
    m_headers.insert(int(kind), header);
    return header;
}

QMenu* SidebarView::buildHeaderMenu()
{
    const Sidebar::HeaderMenu hm = Sidebar::headerMenu(m_store, m_state);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* a = menu->addAction(hm.title);
    a->setEnabled(hm.enabled);
    if (hm.enabled)
        connect(a, &QAction::triggered, this, [this, hm] { Sidebar::openParallelFromHeader(m_store, hm); });
    return menu;
}

void SidebarView::setSearch(const QString& search)
{
    if (m_state.search == search)
        return;
    m_state.search = search;
    scheduleSync();
}

void SidebarView::setSelection(const std::optional<QString>& selection)
{
    if (m_state.selection == selection)
        return;
    m_state.selection = selection;
    stateEdited();
}

void SidebarView::setFilter(const std::optional<Filter>& filter)
{
    m_state.filter = filter;
    stateEdited();
}

void SidebarView::setShowSessions(bool show)
{
    if (m_state.showSessions == show)
        return;
    m_state.showSessions = show;
    if (m_liveToggle) {
        m_liveToggle->setArrowType(show ? Qt::DownArrow : Qt::RightArrow);
    }
    sync();
}

void SidebarView::stateEdited()
{
    if (m_state.selection != m_lastSelection) {
        m_lastSelection = m_state.selection;
        Q_EMIT selectionChanged();
    }
    scheduleSync();
}

void SidebarView::scheduleSync()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_syncQueued = false;
        sync();
    });
}

void SidebarView::sync()
{
    const Sidebar::Layout layout = Sidebar::layout(m_store, m_state);
    bool hasTags = false;
    for (const Sidebar::Section& s : layout.sections) {
        if (s.kind == Kind::live)
            continue;
        hasTags = hasTags || s.kind == Kind::tags;
        FilterRowsView* view = m_sections.value(int(s.kind));
        view->rowModel()->setRows(s.rows);
        if (s.kind == Kind::projects) {
            m_projectsBox->setLimits(layout.projectsLimit, layout.projectsHeight);
            QStringList ids;
            for (const Sidebar::FilterRow& r : s.rows)
                ids << r.title;
            m_projectsBox->setIds(ids, std::nullopt);
        } else {
            view->setFixedHeight(rowsHeight(view));
        }
    }
    m_headers.value(int(Kind::tags))->setVisible(hasTags);
    m_sections.value(int(Kind::tags))->setVisible(hasTags);

    const Sidebar::LiveSection& live = layout.live;
    m_searchRow->setVisible(live.expanded && live.showsSearchField);
    m_clearSearch->setVisible(live.showsClearButton);
    if (m_localSearch->text() != m_state.localSearch)
        m_localSearch->setText(m_state.localSearch);
    m_live->setRows(live.rows);
    m_liveBox->setLimits(live.limit, live.height);
    m_liveBox->setIds(live.ids, live.selected);
    m_liveBox->setVisible(live.expanded && live.showsList);
    m_empty->setVisible(live.expanded && live.showsEmptyView);
    if (live.showsEmptyView) {
        const SidebarRows::EmptyList e = SidebarRows::emptyList(live.filter, live.query);
        if (e.chatGPTHelp) {
            m_emptyTitle->setText(e.title);
            m_emptyText->setText(e.description);
        } else {
            m_emptyTitle->setText(e.search.isEmpty() ? tr_("Sin resultados")
                                                     : tr_("Sin resultados para «%1»").arg(e.search));
            m_emptyText->setText(tr_("Revisa la ortografía o prueba con otra búsqueda."));
        }
    }
    // "Cambiar nombre…" from the row menu asks for the row's editor.
    if (m_state.renaming && m_live->renamingId() != m_state.renaming)
        m_live->startRename(*m_state.renaming);

    m_footerBackedUp->setText(layout.footer.backedUp);
    m_footerLast->setVisible(layout.footer.lastBackup.has_value());
    if (layout.footer.lastBackup)
        m_footerLast->setText(*layout.footer.lastBackup);
    m_live->viewport()->update();
}
