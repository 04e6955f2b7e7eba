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
#include "sidebar/widgets/ChatGPTHelp.h"
#include "sidebar/widgets/FilterRows.h"
#include "sidebar/widgets/LiveList.h"
#include "sidebar/widgets/ScrollBox.h"
#include "smart/SmartRunner.h"
#include "store/Store.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"

using namespace Qt::StringLiterals;

namespace {

using Kind = Sidebar::Section::Kind;

// The sessions counted in one event-loop turn while a long list comes in.
constexpr qsizetype kCountPart = 2000;

// The header of "Nuevas": its whole rectangle opens the header menu.
class LiveHeader final : public QToolButton
{
public:
    // Builds the sidebar's column once and afterwards refills it from the view state, the store
    // and a session index. Edits of the state and signals of the store mostly queue a pass on a
    // zero timer, so a burst of them costs one pass. Every pass goes through update(bool), which
    // brings the index up to date, asks Sidebar::layout for what to show and hands it to the
    // widgets. Row edits the index has taken in wait in m_edits until the live list replays them;
    // m_rowsCurrent tells whether that list still matches the index.
    LiveHeader(SidebarView* sidebar, QWidget* parent) : QToolButton(parent), m_sidebar(sidebar) {}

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

// Lets a section be fixed at exactly the height of its rows, so it has nothing to scroll and the
// outer area scrolls instead.
int rowsHeight(FilterRowsView* view)
{
    int h = 0;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        h += view->sizeHintForRow(i);
    return h;
}

} // namespace

SidebarView::SidebarView(Store& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setAccessibleName(tr_("Barra lateral"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    // Not a Tab stop of its own: Tab goes to what it holds, which it
    // scrolls into sight.
    m_scroll->setFocusPolicy(Qt::NoFocus);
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

    // Adds header and rows in display order and files the view under its kind, where
    // showSections() finds it. A chosen row changes the state first; the widgets follow in the
    // queued pass.
    auto addSection = [&](Kind kind, const QString& title) {
        m_column->addWidget(makeHeader(kind, title));
        auto* view = new FilterRowsView(title, inner);
        connect(view, &FilterRowsView::chosen, this, [this](const Filter& f) {
            Sidebar::tapFilterRow(m_state, f);
            stateEdited();
        });
        m_sections.insert(int(kind), view);
        if (kind == Kind::projects) {
            // Starting values: showSections() sets the limits of each layout.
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
    Theme::follow(glass, [glass] { glass->setPixmap(Symbols::icon(u"magnifyingglass"_s).pixmap(13, 13)); });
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
    connect(m_localSearch, &QLineEdit::textChanged, this, [this](const QString& t) {
        // update() writes the state's text back into the field, which fires this signal again;
        // equal text ends the loop here.
        if (t == m_state.localSearch)
            return;
        m_state.localSearch = t;
        stateEdited();
    });
    connect(m_clearSearch, &QToolButton::clicked, this, [this] {
        // The state is cleared before the field, so the field's textChanged finds equal text and
        // returns, and stateEdited() runs once.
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
        m_liveBox->setSelected(m_state.selection);
        // The selection can change here, in setSelection() or through stateEdited(). Each compares
        // with m_lastSelection, so one change is announced once whichever path sees it first.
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
    m_help = new ChatGPTHelp(store, m_empty);
    m_help->hide();
    el->addWidget(m_help);
    m_column->addWidget(m_empty);

    addSection(Kind::origin, tr_("Origen"));
    addSection(Kind::status, tr_("Estado"));
    addSection(Kind::projects, tr_("Proyectos"));
    addSection(Kind::tags, tr_("Etiquetas"));
    m_column->addStretch(1);

    // The footer under the list.
    auto* footer = new QWidget(this);
    auto* fl = new QVBoxLayout(footer);
    fl->setContentsMargins(10, 10, 10, 10);
    fl->setSpacing(2);
    m_footerBackedUp = new QLabel(footer);
    m_footerLast = new QLabel(footer);
    // The count comes after its symbol; both lines start at the left edge.
    auto* shield = new QLabel(footer);
    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(4);
    countRow->addWidget(shield);
    countRow->addWidget(m_footerBackedUp, 1);
    fl->addLayout(countRow);
    fl->addWidget(m_footerLast);
    for (QLabel* l : {m_footerBackedUp, m_footerLast}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() - 2);
        l->setFont(f);
        l->setForegroundRole(QPalette::PlaceholderText);
    }
    // Measured after the loop above has made the font smaller, so the symbol is as tall as its
    // line of text.
    const int side = QFontMetrics(m_footerBackedUp->font()).height();
    Theme::follow(shield, [shield, side] {
        shield->setPixmap(Symbols::icon(QStringLiteral("checkmark.shield")).pixmap(side, side));
    });
    outer->addWidget(footer);

    // The live box reads its rows' ids from the list's model.
    m_liveBox->setIdRole(LiveListModel::IdRole);
    connect(&store, &Store::changedSessions, this, &SidebarView::sessionsChanged);
    // A smart run's sessions leave the lists and the counts: rebuilt.
    connect(&store, &Store::smartChanged, this, [this] {
        m_index.invalidate();
        m_rowsCurrent = false;
        scheduleSync();
        // The new set may hold runners that are not connected yet.
        followSmartRuns();
    });
    followSmartRuns();
    connect(&store, &Store::pendingChanged, this, &SidebarView::scheduleSync);
    // Tags may come or go with any organisation edit.
    connect(&store, &Store::orgChanged, this, &SidebarView::scheduleUpdate);
    // Refreshes the footer alone, without a layout. Until the index is built its total is not
    // available, so the store's session count stands in.
    connect(&store, &Store::lastBackupChanged, this, [this] {
        const Sidebar::Footer f =
            Sidebar::footer(m_index.built() ? m_index.total() : m_store.sessions().size(), m_store.lastBackup());
        m_footerBackedUp->setText(f.backedUp);
        m_footerLast->setVisible(f.lastBackup.has_value());
        if (f.lastBackup)
            m_footerLast->setText(*f.lastBackup);
    });
    // Marks painted from the store (terminals, chosen models): repainted.
    for (auto signal : {&Store::terminalsChanged, &Store::chosenModelChanged, &Store::tabsChanged})
        connect(&store, signal, m_live->viewport(), qOverload<>(&QWidget::update));
    // The first fill runs at once and needs every widget above. If the index cannot count all
    // sessions in one part, this call returns early and queued passes finish the work.
    sync();
}

SidebarView::~SidebarView() = default;

// The header's parent is the widget that holds m_column, so the column must exist before the first
// call. Only the live section gets a button, kept in m_liveToggle so that its arrow can follow the
// state; the others are plain labels.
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

// The menu is built anew for each opening and deletes itself when closed, so callers must not keep
// the pointer. The action holds its own copy of `hm` and thus acts on what the menu showed, even
// if the state has changed since.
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
    // The rows stay; only the highlight of two of them moves.
    if (m_syncQueued || m_updateQueued) {
        // A waiting pass means the rows may be out of date, so the highlight is left to it;
        // stateEdited() still announces the selection now. With nothing queued, the direct path
        // below avoids a whole layout.
        stateEdited();
        return;
    }
    m_live->liveModel()->setSelected(m_state.selection);
    m_liveBox->setSelected(m_state.selection);
    if (m_state.selection != m_lastSelection) {
        m_lastSelection = m_state.selection;
        Q_EMIT selectionChanged();
    }
}

void SidebarView::setFilter(const std::optional<Filter>& filter)
{
    // The index is not touched here: the queued pass finds through builtFor() whether it was built
    // for another filter and rebuilds it then.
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
    // Runs at once, not queued, so the list opens or closes together with the arrow. The full pass
    // also refills rows that were not kept up while the list was closed.
    sync();
}

// The selection is announced immediately while the rows follow in a later event-loop turn, so a
// receiver of selectionChanged() may still find the old rows.
void SidebarView::stateEdited()
{
    if (m_state.selection != m_lastSelection) {
        m_lastSelection = m_state.selection;
        Q_EMIT selectionChanged();
    }
    scheduleSync();
}

// Several change sets may arrive before the next pass; their edits gather in m_edits in order.
// With a full pass already queued, apply() is not even tried: the index is dropped and built again
// by that pass. The same happens when apply() reports that it could not take the changes in.
void SidebarView::sessionsChanged(const SessionChanges& changes)
{
    // Taken in at once, so the next change set finds the index current;
    // the rows follow in the queued update.
    if (m_syncQueued || !m_index.apply(m_store, changes, &m_edits)) {
        m_index.invalidate();
        m_rowsCurrent = false;
        scheduleSync();
        return;
    }
    scheduleUpdate();
}

// A smart row is painted from its runner as it is: a turn that starts or
// ends, or a prompt sent, repaints it at once.
void SidebarView::followSmartRuns()
{
    QWidget* rows = m_live->viewport();
    for (SmartRunner* runner : m_store.smart()) {
        // This runs again at each change of the smart runs. UniqueConnection keeps a runner that
        // stayed from being connected twice and repainting twice per signal.
        connect(runner, &SmartRunner::sessionChanged, rows, qOverload<>(&QWidget::update), Qt::UniqueConnection);
        connect(runner, &SmartRunner::runningChanged, rows, qOverload<>(&QWidget::update), Qt::UniqueConnection);
    }
}

void SidebarView::scheduleSync()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass, because sync() may itself ask for another one while the first
        // count goes on; with the flag still set that request would be lost.
        m_syncQueued = false;
        sync();
    });
}

void SidebarView::scheduleUpdate()
{
    // A queued full pass covers everything a light one does.
    if (m_updateQueued || m_syncQueued)
        return;
    m_updateQueued = true;
    QTimer::singleShot(0, this, [this] {
        // A full pass may have been queued after this one; the light pass then gives way to it.
        m_updateQueued = false;
        if (!m_syncQueued)
            update(false);
    });
}

void SidebarView::sync()
{
    update(true);
}

// With `full` the live list gets its rows anew; without it the list only replays the waiting
// edits. An index that was invalidated, or built for another filter or query, turns a light pass
// into a full one. The rows are therefore never replayed against an index that has just been
// rebuilt.
void SidebarView::update(bool full)
{
    const Filter filter = Sidebar::effectiveFilter(m_state);
    const QString query = Sidebar::query(m_state);
    const bool rebuild = !m_index.builtFor(filter, query);
    if (rebuild || full) {
        // Rows kept up to date take the index's waiting edits first: then
        // every row that keeps its session shows that session's record as
        // the index has it, and the new rows need no comparing.
        if (m_rowsCurrent && m_index.built() && !m_edits.isEmpty())
            m_live->replay(std::exchange(m_edits, {}));
        // True only if the rows matched before, the index still stands and no edit is left over.
        // An index invalidated by a change set fails this, and setRows() is told so through its
        // last argument.
        m_rowsCurrent = m_rowsCurrent && m_index.built() && m_edits.isEmpty();
    }
    if (rebuild) {
        // The first count of a long list is made a part per event-loop
        // turn, so the window answers meanwhile; the rows and the counts
        // come together once it is complete.
        if (!m_index.built() && !m_index.countPart(m_store, kCountPart)) {
            // Nothing below has run yet, so the widgets keep what they showed until the count is
            // complete.
            scheduleSync();
            return;
        }
        m_index.rebuild(m_store, filter, query);
        // The edits describe steps from the former index and mean nothing to the rebuilt one.
        m_edits.clear();
        full = true;
    }
    ++m_layouts;
    const Sidebar::Layout layout = Sidebar::layout(m_store, m_state, m_index, false);
    showSections(layout);

    const Sidebar::LiveSection& live = layout.live;
    m_searchRow->setVisible(live.expanded && live.showsSearchField);
    m_clearSearch->setVisible(live.showsClearButton);
    // Setting the text moves the cursor to the end, which would disturb typing in the middle, so
    // it is done only when the two differ.
    if (m_localSearch->text() != m_state.localSearch)
        m_localSearch->setText(m_state.localSearch);
    if (full) {
        m_edits.clear();
        if (live.expanded)
            m_live->setRows(live.rows, m_index.sessions(), m_rowsCurrent);
        // A collapsed list is not filled, so its rows count as out of date until a full pass finds
        // it open again.
        m_rowsCurrent = live.expanded;
    } else {
        // The exchange leaves m_edits empty, so no edit is replayed twice.
        m_live->replay(std::exchange(m_edits, {}));
    }
    // The box takes its height and its scroll from the rows in the model, so this comes after the
    // rows are in place.
    m_liveBox->setLimits(live.limit, live.height);
    m_liveBox->setSelected(live.selected);
    // Set before the scroll bar policy, which reads it through isVisibleTo(this): that answers for
    // the box even while the window itself is not shown.
    m_liveBox->setVisible(live.expanded && live.showsList);
    // The box's own bar and the sidebar's would stand side by side: while
    // the box scrolls, the sidebar scrolls by wheel and keys only.
    m_scroll->setVerticalScrollBarPolicy(m_liveBox->isVisibleTo(this) && m_liveBox->scrolls() ? Qt::ScrollBarAlwaysOff
                                                                                              : Qt::ScrollBarAsNeeded);
    showEmpty(live);
    // "Cambiar nombre…" from the row menu asks for the row's editor.
    if (m_state.renaming && m_live->renamingId() != m_state.renaming)
        m_live->startRename(*m_state.renaming);

    m_footerBackedUp->setText(layout.footer.backedUp);
    m_footerLast->setVisible(layout.footer.lastBackup.has_value());
    if (layout.footer.lastBackup)
        m_footerLast->setText(*layout.footer.lastBackup);
}

// The live section is skipped, as update() fills it itself. The tags section counts as present
// only if the layout lists it; when it is missing, its view keeps its old rows and is hidden
// below.
void SidebarView::showSections(const Sidebar::Layout& layout)
{
    bool hasTags = false;
    for (const Sidebar::Section& s : layout.sections) {
        if (s.kind == Kind::live)
            continue;
        hasTags = hasTags || s.kind == Kind::tags;
        FilterRowsView* view = m_sections.value(int(s.kind));
        view->rowModel()->setRows(s.rows);
        if (s.kind == Kind::projects) {
            m_projectsBox->setLimits(layout.projectsLimit, layout.projectsHeight);
            // The projects box has no id role, so the ids are stored with it. They are the row
            // titles and must keep the order of the rows, since a drag target is looked up by its
            // position in this list.
            QStringList ids;
            for (const Sidebar::FilterRow& r : s.rows)
                ids << r.title;
            m_projectsBox->setIds(ids, std::nullopt);
        } else {
            const int h = rowsHeight(view);
            // A fixed height is set only when it changes, which spares the column a new layout on
            // passes that leave the section as it was.
            if (view->height() != h)
                view->setFixedHeight(h);
        }
    }
    QWidget* tagsHeader = m_headers.value(int(Kind::tags));
    // Header and rows are shown or hidden together, and only on a change.
    if (tagsHeader->isVisibleTo(this) != hasTags) {
        tagsHeader->setVisible(hasTags);
        m_sections.value(int(Kind::tags))->setVisible(hasTags);
    }
}

// A collapsed section hides the empty view even where the layout asks for it; the texts are still
// filled in. When no empty view is wanted, the old texts stay behind, hidden.
void SidebarView::showEmpty(const Sidebar::LiveSection& live)
{
    const bool empty = live.expanded && live.showsEmptyView;
    m_empty->setVisible(empty);
    if (!live.showsEmptyView)
        return;
    const SidebarRows::EmptyList e = SidebarRows::emptyList(live.filter, live.query);
    if (e.chatGPTHelp) {
        // The title and its line, then how to bring ChatGPT in.
        m_emptyTitle->setText(e.title);
        m_emptyText->setText(e.description);
        m_help->setVisible(true);
        return;
    }
    // An earlier filter may have left the help visible.
    m_help->setVisible(false);
    m_emptyTitle->setText(e.title);
    m_emptyText->setText(e.description);
}
