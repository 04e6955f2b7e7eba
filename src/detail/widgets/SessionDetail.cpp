// SPDX-License-Identifier: GPL-3.0-or-later
#include "detail/widgets/SessionDetail.h"

#include <functional>

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "detail/TranscriptLoad.h"
#include "detail/widgets/OrganisationForm.h"
#include "detail/widgets/TranscriptView.h"
#include "message/TranscriptRules.h"
#include "store/SessionChanges.h"
#include "terminals/ExternalTerminal.h"
#include "ui/Badges.h"
#include "ui/widgets/BadgeView.h"
#include "ui/widgets/BlueButtonStyle.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

// The organisation page's scroll area. Qt decides which scroll bars show
// before a resize sets their ranges, from the ranges of the size before, and
// corrects itself only in a later event-loop turn: the first frame of a new
// detail showed a horizontal bar it never needs and the page was laid out
// and painted a second time. Here the bars follow the new ranges within
// the resize itself.
class FormScrollArea final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // Usually the bars already match their ranges and the page is laid out just once.
        if (barsAsShown())
            return;
        // Lays the bars and the viewport out again, then the page for the
        // viewport it now has.
        setViewportMargins(viewportMargins());
        QScrollArea::resizeEvent(event);
    }

private:
    static bool shownAsNeeded(const QScrollBar* bar, Qt::ScrollBarPolicy policy, const QWidget* area)
    {
        const bool needed =
            policy == Qt::ScrollBarAlwaysOn || (policy == Qt::ScrollBarAsNeeded && bar->minimum() < bar->maximum());
        // isVisibleTo ignores whether the area itself is on screen, so the check also works before
        // the detail is first shown.
        return needed == bar->isVisibleTo(area);
    }
    bool barsAsShown() const
    {
        return shownAsNeeded(horizontalScrollBar(), horizontalScrollBarPolicy(), this)
               && shownAsNeeded(verticalScrollBar(), verticalScrollBarPolicy(), this);
    }
};

// The session's name: a wrapping, selectable label, which lays its text out
// in a document for every width it is asked about, and the header's layouts
// ask about many widths. The heights are kept per width for the text and
// font they were laid out with.
class TitleLabel final : public QLabel
{
public:
    explicit TitleLabel(QWidget* parent) : QLabel(parent)
    {
        // Plain text keeps a name containing "<b>" from being read as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(TypeScale::title2());
    }

    int heightForWidth(int width) const override
    {
        // The text is compared here, at the time of asking, so a changed name drops the old
        // heights however it was set.
        if (text() != m_keptText) {
            m_keptText = text();
            m_heights.clear();
        }
        for (const auto& [w, h] : m_heights)
            if (w == width)
                return h;
        const int h = QLabel::heightForWidth(width);
        // At most 16 widths are kept; the one added first makes room, so the linear search above
        // stays short.
        if (m_heights.size() == 16)
            m_heights.removeFirst();
        m_heights.append({width, h});
        return h;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // Cleared before the base class handles the change, so that no height asked for meanwhile
        // comes from the old font.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    mutable QString m_keptText;
    mutable QList<std::pair<int, int>> m_heights;
};

} // namespace

// Builds the header, the tab bar and the pages, then connects the store, and only at the end calls
// applyTab, which needs all of them. The widgets read m_session when they act, so a record
// replaced by setSession reaches them without new connections.
SessionDetail::SessionDetail(Store& store, const SessionInfo& session, QWidget* parent)
    : QWidget(parent), m_store(store), m_session(session), m_load(new TranscriptLoad(this))
{
    setAccessibleName(tr_("Detalle de la sesión"));
    m_load->reset(session.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    buildHeader(header);
    column->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto* segmentsRow = new QHBoxLayout;
    segmentsRow->setContentsMargins(16, 8, 16, 8);
    m_segments = new QTabBar(this);
    m_segments->setAccessibleName(tr_("Pestañas de la sesión"));
    m_segments->setExpanding(false);
    m_segments->setDrawBase(false);
    // A ChatGPT session has no Terminal tab, so a tab's position differs between sources:
    // Organización is at 0 there and at 1 elsewhere. That is why each tab carries its DetailTab as
    // data and positions are never used as one.
    if (m_session.source != Source::chatgpt)
        m_segments->setTabData(m_segments->addTab(tr_("Terminal")), int(DetailTab::terminal));
    m_segments->setTabData(m_segments->addTab(tr_("Organización")), int(DetailTab::organisation));
    m_segments->setTabData(m_segments->addTab(tr_("Conversación")), int(DetailTab::conversation));
    segmentsRow->addWidget(m_segments);
    segmentsRow->addStretch(1);
    column->addLayout(segmentsRow);

    // The order in which pages are added is fixed: organisation 0, conversation 1, terminal 2.
    // applyTab and loadTranscriptIfShown work with these indexes.
    m_pages = new QStackedWidget(this);
    auto* formScroll = new FormScrollArea(m_pages);
    // Not a Tab stop of its own: Tab goes to what it holds, which it
    // scrolls into sight.
    formScroll->setFocusPolicy(Qt::NoFocus);
    formScroll->setWidgetResizable(true);
    formScroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget makes the scroll area its owner.
    m_form = new OrganisationForm(m_store, m_session);
    formScroll->setWidget(m_form);
    m_pages->addWidget(formScroll);
    m_transcript = new TranscriptView(m_session.source, m_pages);
    m_pages->addWidget(m_transcript);
    // The window's terminal area is placed here by the window.
    m_terminalSlot = new QWidget(m_pages);
    m_terminalSlot->setObjectName(u"terminalAreaSlot"_s);
    m_terminalSlot->setLayout(new QVBoxLayout);
    m_terminalSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_terminalSlot);
    column->addWidget(m_pages, 1);

    // Sent even for the tab that is already current, so clicking a tab shown only by default
    // stores it as the choice. A click beside the tabs gives -1.
    connect(m_segments, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            setTab(DetailTab(m_segments->tabData(index).toInt()));
    });
    // Covers changes made without a click, such as the arrow keys. After a click the choice is
    // already stored, and the comparison with tab() avoids storing it again.
    connect(m_segments, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && DetailTab(m_segments->tabData(index).toInt()) != tab())
            setTab(DetailTab(m_segments->tabData(index).toInt()));
    });
    connect(m_load, &TranscriptLoad::loaded, this, [this](const QString& id, const QList<Entry>& entries) {
        // A result that belongs to another session must not fill this view.
        if (id != m_session.id)
            return;
        // From now on m_entries has a value, even for an empty transcript, and that is what
        // loadTranscriptIfShown passes on as already read.
        m_entries = entries;
        m_transcript->setEntries(m_entries);
    });
    connect(&m_store, &Store::tabsChanged, this, &SessionDetail::applyTab);
    // A terminal that starts or ends changes the resume label, what the terminal area shows and,
    // if no tab was chosen, the default tab.
    connect(&m_store, &Store::terminalsChanged, this, [this] {
        refreshHeader();
        aimTerminalArea();
        applyTab();
        // The model chip changes with the terminal, after this.
        QTimer::singleShot(0, this, &SessionDetail::orderFocus);
    });
    connect(&m_store, &Store::orgChanged, this, &SessionDetail::refreshHeader);
    // A rescan that re-read the session's file brings its fresh record:
    // the header, the form and the prompts follow it in place.
    connect(&m_store, &Store::changedSessions, this, [this](const SessionChanges& changes) {
        // The record is looked up by id, so changes to other sessions leave this one alone.
        if (const auto it = changes.records.constFind(m_session.id); it != changes.records.cend()) {
            setSession(*it);
        } else if (changes.allAdded) {
            // A whole new list: its own record, the first one of that id.
            if (const SessionInfo* own = m_store.find(m_session.id))
                setSession(SessionInfo(*own));
        }
    });
    applyTab();
}

// Lays out three rows: the name with its editor and pencil, the facts, and the actions.
// refreshHeader comes last because it writes to the title, the resume button, the pin and the
// facts row, which must all exist.
void SessionDetail::buildHeader(QWidget* header)
{
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(8);

    auto* nameRow = new QHBoxLayout;
    m_title = new TitleLabel(header);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->setCursor(Qt::IBeamCursor);
    m_title->installEventFilter(this);
    nameRow->addWidget(m_title, 1);
    // Shares the row with the title; startRenaming and finishRenaming show one and hide the other.
    m_titleEdit = new QLineEdit(header);
    m_titleEdit->setFont(TypeScale::title2());
    m_titleEdit->setAccessibleName(tr_("Nombre de la sesión"));
    m_titleEdit->hide();
    m_titleEdit->installEventFilter(this);
    nameRow->addWidget(m_titleEdit, 1);
    connect(m_titleEdit, &QLineEdit::returnPressed, this, [this] { finishRenaming(true); });
    // Also sent when the field loses focus, which keeps the typed name. After Return or Escape the
    // field is already hidden, so the check stops a second rename, or one that was cancelled.
    connect(m_titleEdit, &QLineEdit::editingFinished, this, [this] {
        if (m_titleEdit->isVisible())
            finishRenaming(true);
    });
    m_pencil = new QToolButton(header);
    m_pencil->setIcon(Symbols::icon(u"pencil"_s));
    m_pencil->setAutoRaise(true);
    m_pencil->setToolTip(tr_("Renombrar"));
    m_pencil->setAccessibleName(tr_("Renombrar"));
    connect(m_pencil, &QToolButton::clicked, this, &SessionDetail::startRenaming);
    nameRow->addWidget(m_pencil, 0, Qt::AlignTop);
    column->addLayout(nameRow);

    m_factsRow = new QWidget(header);
    auto* facts = new QHBoxLayout(m_factsRow);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(12);
    column->addWidget(m_factsRow);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_resume = new QPushButton(header);
    m_resume->setIcon(Symbols::icon(u"play.fill"_s));
    // Return on the focused button resumes, as Space does.
    m_resume->setDefault(true);
    BlueButtonStyle::apply(m_resume);
    connect(m_resume, &QPushButton::clicked, this, [this] { m_store.resume(m_session); });
    actions->addWidget(m_resume);
    // The model chip of the window's terminal area goes here.
    m_modelSlot = new QWidget(header);
    m_modelSlot->setObjectName(u"modelChipSlot"_s);
    // The slots get an empty layout right away, so that a part can be added to them later through
    // layout().
    m_modelSlot->setLayout(new QHBoxLayout);
    m_modelSlot->layout()->setContentsMargins(0, 0, 0, 0);
    actions->addWidget(m_modelSlot);
    auto* context = new QPushButton(Symbols::icon(u"doc.on.clipboard"_s), tr_("Copiar contexto"), header);
    context->setToolTip(tr_(
        "Copia un resumen (objetivo, notas, siguiente paso y todo lo que pediste) para pegarlo en una sesión nueva"));
    connect(context, &QPushButton::clicked, this,
            [this] { copy(m_store.contextSummary(m_session), tr_("No hay contexto que copiar")); });
    actions->addWidget(context);
    auto* more = new QToolButton(header);
    more->setText(tr_("Más"));
    more->setIcon(Symbols::icon(u"ellipsis.circle"_s));
    more->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setAccessibleName(tr_("Más"));
    m_more = new QMenu(more);
    more->setMenu(m_more);
    // Menus don't show tooltips by default, and the disabled terminal item explains itself with
    // one.
    m_more->setToolTipsVisible(true);
    connect(m_more, &QMenu::aboutToShow, this, &SessionDetail::rebuildMenu);
    actions->addWidget(more);
    actions->addStretch(1);
    // The split-view and editor buttons of the window go here.
    m_splitSlot = new QWidget(header);
    m_splitSlot->setObjectName(u"splitAndEditorSlot"_s);
    m_splitSlot->setLayout(new QHBoxLayout);
    m_splitSlot->layout()->setContentsMargins(0, 0, 0, 0);
    // Nothing is put in this slot for a ChatGPT session, as setWindowParts returns early for it.
    m_splitSlot->setVisible(m_session.source != Source::chatgpt);
    actions->addWidget(m_splitSlot);
    m_pin = new StyledButton(ButtonStyle::BlueIconButtonStyle, header);
    m_pin->setObjectName(u"pinButton"_s);
    m_pin->setIconSize(QSize(14, 14));
    m_pin->setCheckable(true);
    connect(m_pin, &QToolButton::clicked, this, [this] {
        // The stored record decides, not the button, whose checked state the click has already
        // flipped. Reading it afresh keeps the other fields as they are; orgChanged then leads
        // back to refreshHeader.
        Org o = m_store.orgFor(m_session.id);
        o.pinned = !o.pinned;
        m_store.setOrg(m_session.id, o);
    });
    actions->addWidget(m_pin);
    column->addLayout(actions);
    rebuildMenu();
    refreshHeader();
}

QString SessionDetail::externalTerminalMissing()
{
    return tr_("No hay ninguna aplicación de terminal instalada");
}

QString SessionDetail::resumeLabel() const
{
    // The source is tested first, so a ChatGPT session never gets a terminal label. Of the others,
    // a running terminal is gone to and the rest are resumed.
    if (m_session.source == Source::chatgpt)
        return tr_("Abrir en ChatGPT");
    if (m_store.terminalRunning(m_session.id))
        return tr_("Ir a la terminal");
    return tr_("Reanudar aquí");
}

// Brings the whole header in line with m_session and the stored Org. It can be called at any time,
// and the pin's look is set from here rather than by its click.
void SessionDetail::refreshHeader()
{
    const Org org = m_store.orgFor(m_session.id);
    // While the editor is open the title keeps its text; finishRenaming catches up afterwards. A
    // stored name wins over the session's own title, and an empty one falls back to it.
    if (!m_titleEdit->isVisible())
        m_title->setText(org.name.isEmpty() ? m_session.displayTitle() : org.name);
    m_resume->setText(resumeLabel());
    m_resume->setAccessibleName(resumeLabel());
    m_pin->setChecked(org.pinned);
    m_pin->setActive(org.pinned);
    m_pin->setIcon(Symbols::icon(org.pinned ? u"pin.fill"_s : u"pin"_s));
    const QString pinHelp = org.pinned ? tr_("Quitar de fijadas") : tr_("Fijar arriba");
    m_pin->setToolTip(pinHelp);
    m_pin->setAccessibleName(pinHelp);
    refreshFacts();
}

// Empties the row and builds it again, which is simpler than updating it since the branch and date
// may come or go.
void SessionDetail::refreshFacts()
{
    auto* row = static_cast<QHBoxLayout*>(m_factsRow->layout());
    // takeAt hands the item over to the caller, so the item and its widget each have to be deleted
    // here.
    while (QLayoutItem* item = row->takeAt(0)) {
        // Each fact is a nested layout of icon and label. Its widgets belong to m_factsRow, so
        // deleting the layout alone would leave them on screen.
        if (QLayout* pair = item->layout()) {
            while (QLayoutItem* cell = pair->takeAt(0)) {
                delete cell->widget();
                delete cell;
            }
        }
        // A nested layout is its own item.
        delete item->widget();
        delete item;
    }
    // The labels it pointed to have just been deleted.
    m_facts.clear();
    const QLocale locale;
    // The source's badge as the sidebar draws it: family symbol and name.
    const Badges::SourceBadge badge = Badges::sourceBadge(m_session.source, false);
    m_sourceBadge = new BadgeView(badge, m_factsRow);
    // Qt shows a tooltip as rich text when it looks like markup, so it is escaped; the accessible
    // name is taken as it is.
    m_sourceBadge->setToolTip(badge.tooltip.toHtmlEscaped());
    m_sourceBadge->setAccessibleName(badge.tooltip);
    row->addWidget(m_sourceBadge);

    const auto fact = [&](const QString& symbol, const QString& text) {
        auto* icon = new QLabel(m_factsRow);
        // The symbol is captured by value because the function may run again on a later theme
        // change, when the argument is gone.
        Theme::follow(icon, [icon, symbol] { icon->setPixmap(Symbols::icon(symbol).pixmap(12, 12)); });
        auto* label = new QLabel(m_factsRow);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setFont(TypeScale::caption());
        Theme::tintText(label, [](const QPalette& palette) {
            QColor c = palette.color(QPalette::WindowText);
            c.setAlphaF(0.6);
            return c;
        });
        auto* pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(icon);
        pair->addWidget(label);
        row->addLayout(pair);
        // Kept in the order shown, so positions shift when a fact is missing: without a branch,
        // the date is at 1 instead of 2.
        m_facts.append(label);
    };
    fact(u"folder"_s, m_session.projectName());
    if (!m_session.gitBranch.isEmpty())
        fact(u"arrow.triangle.branch"_s, m_session.gitBranch);
    if (m_session.start)
        fact(u"calendar"_s, locale.toString(m_session.start->toLocalTime(), QLocale::ShortFormat));
    fact(u"text.bubble"_s,
         m_session.userCount == 1 ? tr_("1 mensaje tuyo") : tr_("%1 mensajes tuyos").arg(m_session.userCount));
    fact(u"doc"_s, locale.formattedDataSize(m_session.size));
    row->addStretch(1);
}

// Runs once while the header is built and again before each opening, so the items fit the terminal
// application and the session record of that moment.
void SessionDetail::rebuildMenu()
{
    m_more->clear();
    const bool chatgpt = m_session.source == Source::chatgpt;
    if (!chatgpt) {
        const QString terminal = ExternalTerminal::app();
        if (terminal.isEmpty()) {
            // Nothing to open the session in: the item says why instead.
            QAction* none =
                m_more->addAction(tr_("Reanudar en ventana de terminal (%1)").arg(externalTerminalMissing()));
            none->setEnabled(false);
            none->setToolTip(externalTerminalMissing());
        } else {
            m_more->addAction(tr_("Reanudar en ventana de %1").arg(ExternalTerminal::displayName(terminal)), this,
                              [this] { m_store.resumeExternal(m_session); });
        }
    }
    // Both sources use resumeCommand; only the label and the notice for an empty result differ.
    m_more->addAction(
        chatgpt ? tr_("Copiar enlace de ChatGPT") : tr_("Copiar comando de reanudar"), this, [this, chatgpt] {
            copy(m_store.resumeCommand(m_session), chatgpt ? tr_("Esta conversación no tiene enlace que copiar")
                                                           : tr_("Esta sesión no se puede reanudar"));
        });
    m_more->addAction(tr_("Copiar ID de sesión"), this, [this] { copy(m_session.id, tr_("Esta sesión no tiene ID")); });
    m_more->addAction(tr_("Exportar a Markdown…"), this, [this] { m_store.exportMarkdown(m_session); });
    m_more->addAction(tr_("Mostrar archivo en el gestor de archivos"), this, [this] {
        const QString path = m_store.url(m_session);
        // Checked on the click, not when the menu is built, since the file can disappear in
        // between.
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            m_store.postWarning(tr_("El archivo de la sesión ya no existe"));
            return;
        }
        // The platform's functions may be unset, and calling an empty std::function would throw.
        if (m_store.platform().revealFile)
            m_store.platform().revealFile(path);
    });
    // Without a recorded folder the item is left out; a folder that has since gone gets a warning
    // on the click.
    if (!m_session.cwd.isEmpty()) {
        m_more->addAction(tr_("Abrir carpeta del proyecto"), this, [this] {
            if (!QFileInfo(m_session.cwd).isDir()) {
                m_store.postWarning(tr_("La carpeta del proyecto ya no existe: %1").arg(m_session.cwd));
                return;
            }
            if (m_store.platform().openUrl)
                m_store.platform().openUrl(QUrl::fromLocalFile(m_session.cwd));
        });
    }
}

void SessionDetail::copy(const QString& text, const QString& nothing)
{
    // An empty text would only empty the clipboard: say so instead.
    if (text.isEmpty()) {
        m_store.postNotice(nothing);
        return;
    }
    if (m_store.platform().copyText)
        m_store.platform().copyText(text);
}

void SessionDetail::setSession(const SessionInfo& session)
{
    // Records of other sessions are ignored, and an identical one returns early so that nothing is
    // rebuilt for no change.
    if (session.id != m_session.id || session == m_session)
        return;
    // Must come before the calls below, as refreshHeader and aimTerminalArea read m_session. The
    // signal goes last, when the whole detail already shows the new record.
    m_session = session;
    m_form->setSession(session);
    refreshHeader();
    aimTerminalArea();
    Q_EMIT sessionReplaced(m_session);
}

// Creates the window's widgets inside the slots. It can be called again: each old part is deleted
// before its successor is made. A factory that is unset, or that returns null, leaves its slot
// without that part.
void SessionDetail::setWindowParts(const WindowParts& parts)
{
    m_parts = parts;
    if (m_session.source == Source::chatgpt)
        return;
    delete m_terminalArea;
    m_terminalArea = parts.terminalArea ? parts.terminalArea(m_terminalSlot) : nullptr;
    if (m_terminalArea) {
        m_terminalSlot->layout()->addWidget(m_terminalArea);
        m_terminalArea->show();
    }
    delete m_splitButton;
    m_splitButton =
        parts.splitViewButton ? parts.splitViewButton(m_splitSlot, [this] { setTab(DetailTab::terminal); }) : nullptr;
    if (m_splitButton) {
        m_splitSlot->layout()->addWidget(m_splitButton);
        m_splitButton->show();
    }
    delete m_editorButton;
    m_editorButton = parts.editorButton ? parts.editorButton(m_splitSlot) : nullptr;
    if (m_editorButton) {
        m_splitSlot->layout()->addWidget(m_editorButton);
        m_editorButton->show();
    }
    // Needs both m_parts and the new area. The focus order follows because the new buttons have to
    // take their place in it.
    aimTerminalArea();
    orderFocus();
}

void SessionDetail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    orderFocus();
}

// Makes Tab follow the header as it is laid out, row by row and left to right, and then the tab
// bar. It has to run again whenever widgets that take Tab are added to the header.
void SessionDetail::orderFocus()
{
    QList<QWidget*> chain;
    // A std::function rather than a plain lambda, since it calls itself for nested layouts.
    // Spacers have neither widget nor layout, so they arrive as null and end the loop at once.
    const std::function<void(QLayout*)> walk = [&](QLayout* layout) {
        for (int i = 0; layout && i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* w = item->widget()) {
                // Hidden widgets count too, so the name editor already has its place when it
                // appears. What lies inside a widget that takes Tab itself is skipped.
                if (w->focusPolicy() & Qt::TabFocus) {
                    chain << w;
                    continue;
                }
                // A slot or a compound control: what inside takes Tab.
                for (QWidget* inner : w->findChildren<QWidget*>())
                    if (inner->focusPolicy() & Qt::TabFocus && !inner->isWindow())
                        chain << inner;
            } else {
                walk(item->layout());
            }
        }
    };
    walk(m_title->parentWidget()->layout());
    chain << m_segments;
    // Linked in pairs: a chain of a, b, c sets a before b and then b before c.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void SessionDetail::aimTerminalArea()
{
    // Does nothing until setWindowParts has supplied both the area and the function that aims it.
    if (!m_terminalArea || !m_parts.aimTerminalArea)
        return;
    TerminalSession* current = m_store.terminals().value(m_session.id);
    std::function<void()> resume;
    // `resume` stays empty when the store already has a terminal for the session, so the area is
    // offered a way to start one only when there is none.
    if (!m_store.hasTerminal(m_session.id))
        resume = [this] { m_store.resume(m_session); };
    m_parts.aimTerminalArea(m_terminalArea, current, m_session.cwd, resume);
}

// A stored choice wins. Without one the answer depends on whether a terminal exists, so the page
// moves by itself when the first terminal opens, until a tab is chosen.
DetailTab SessionDetail::tab() const
{
    if (const auto it = m_store.tabs().constFind(m_session.id); it != m_store.tabs().constEnd())
        return *it;
    return m_store.hasTerminal(m_session.id) ? DetailTab::terminal : DetailTab::organisation;
}

void SessionDetail::setTab(DetailTab tab)
{
    // Stored first, because applyTab reads the choice back through tab().
    m_store.setTab(m_session.id, tab);
    applyTab();
}

void SessionDetail::applyTab()
{
    DetailTab shown = tab();
    // Only what is shown changes; the stored choice is left as it is.
    if (shown == DetailTab::terminal && m_session.source == Source::chatgpt)
        shown = DetailTab::organisation;
    for (int i = 0; i < m_segments->count(); ++i) {
        if (DetailTab(m_segments->tabData(i).toInt()) == shown && m_segments->currentIndex() != i) {
            // Without the block, currentChanged would call setTab whenever the tab shown differs
            // from tab(), as in the ChatGPT fallback above, and store a choice nobody made.
            const QSignalBlocker block(m_segments);
            m_segments->setCurrentIndex(i);
        }
    }
    // These indexes follow the order in which the constructor added the pages.
    m_pages->setCurrentIndex(shown == DetailTab::organisation ? 0 : shown == DetailTab::conversation ? 1 : 2);
    loadTranscriptIfShown();
}

// Called on every applyTab, so it has to be cheap and harmless to repeat: it stops when the rules
// say no read is due for this page or when one is already running.
void SessionDetail::loadTranscriptIfShown()
{
    const int shown = m_pages->currentIndex();
    if (!TranscriptRules::startsRead(shown, m_entries.has_value()) || m_load->running())
        return;
    // The path is taken here, on the GUI thread; the file is read on the pool.
    m_load->start(m_session, m_store.url(m_session));
}

// A click on the name opens its editor; Escape in the editor leaves the name
// as it was.
bool SessionDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_title && event->type() == QEvent::MouseButtonRelease) {
        startRenaming();
        return true;
    }
    if (watched == m_titleEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The key is used up here, so Escape doesn't travel on to the widgets around the editor.
        finishRenaming(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SessionDetail::startRenaming()
{
    // Starts from the title as shown, so a session without a name of its own offers its default
    // title for editing.
    m_titleEdit->setText(m_title->text());
    m_title->hide();
    m_titleEdit->show();
    // Comes after show(), as a hidden field can't take the focus.
    m_titleEdit->setFocus();
    m_titleEdit->selectAll();
}

void SessionDetail::finishRenaming(bool keep)
{
    // Hidden before anything else, so that a later editingFinished is ignored and refreshHeader
    // may write the title again.
    m_titleEdit->hide();
    m_title->show();
    if (keep)
        m_store.rename(m_session, m_titleEdit->text());
    // Also needed after Escape: it brings in a name that changed in the store while the editor was
    // open.
    refreshHeader();
}
