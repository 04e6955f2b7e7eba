// SPDX-License-Identifier: GPL-3.0-or-later
#include "newsession/widgets/PendingDetail.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "launch/NewSessionForm.h"
#include "launch/PendingSession.h"
#include "ui/widgets/BadgeView.h"
#include "newsession/widgets/SheetLook.h"
#include "store/Store.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/Badges.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/TypeScale.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

// Shows a pending session as a header above one of three bodies: its running terminal, a "closed"
// bar over the terminal area, or an empty view with actions. rebuild() chooses the body and makes
// the page anew when the session's terminal changes or the window supplies its parts. Only the
// terminal area widget is kept from one rebuild to the next, moving from the old slot to the new
// one. The buttons change nothing here themselves: they pass the request to the store, and the
// page follows when terminalChanged comes back.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Returns the label it was given, so it can wrap plainLabel() in one expression.
QLabel* secondary(QLabel* l)
{
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// The text follows the palette through its role, while the icon gets its colour once, when the row
// is made.
QWidget* symbolLabel(const QString& symbol, const QString& text, const QFont& font, QWidget* parent, int size = 13)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    auto* icon = new QLabel(row);
    icon->setPixmap(SheetLook::tinted(symbol, row->palette().color(QPalette::PlaceholderText), size));
    line->addWidget(icon);
    QLabel* l = secondary(plainLabel(text, row));
    l->setFont(font);
    line->addWidget(l);
    return row;
}

} // namespace

// pending must not be null, as its record and signal are used at once. This first rebuild() comes
// before any call to setWindowParts(), so the page has to work without a terminal area or header
// tools.
PendingDetail::PendingDetail(Store& store, WindowModel* window, PendingSession* pending, QWidget* parent)
    : QWidget(parent), m_store(store), m_window(window), m_pending(pending), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setAccessibleName(pending->record().name);
    connect(pending, &PendingSession::terminalChanged, this, &PendingDetail::rebuild);
    rebuild();
}

PendingDetail::~PendingDetail() = default;

QString PendingDetail::toolName(const PendingSession* pending)
{
    return NewSessionForm::toolName(pending->record().source);
}

void PendingDetail::rebuild()
{
    // The terminal area outlives the rebuild; everything else is made anew.
    if (m_area) {
        // The old slot is deleted below and would take its child widgets with it, so the area is
        // first moved out to the page itself.
        m_area->hide();
        m_area->setParent(this);
    }
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A rebuild can start while a click on one of these buttons is still being handled, so
            // they must not be deleted on the spot. Hiding keeps them off the page until the event
            // loop deletes them.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller. Deleting it frees the item and not
        // the widget it held.
        delete item;
    }
    // These point to widgets now due for deletion. Each body creates only some of them again, so
    // the rest must read as null; without a pending session the page stays empty.
    m_recover = nullptr;
    m_reopen = nullptr;
    m_forget = nullptr;
    m_areaSlot = nullptr;
    m_splitButton = nullptr;
    m_editorButton = nullptr;
    if (!m_pending)
        return;

    // The session's own terminal comes first. Without it, the area is still worth showing if the
    // workspace has a tab open or a layout count of at least 2. With no tabs, a count of 2 gives
    // the bar and a count of 1 the empty view, which is also the result without a window.
    const TerminalWorkspace* workspace = m_window ? m_window->workspace() : nullptr;
    if (m_pending->terminal())
        m_content = Content::running;
    else if (workspace && (!workspace->tabs().isEmpty() || workspace->layout().count >= 2))
        m_content = Content::bar;
    else
        m_content = Content::empty;

    m_layout->addWidget(header());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    m_layout->addWidget(divider);
    switch (m_content) {
    case Content::running:
        m_layout->addWidget(terminalAreaSlot(false), 1);
        break;
    case Content::bar:
        m_layout->addWidget(bar());
        m_layout->addWidget(terminalAreaSlot(true), 1);
        break;
    case Content::empty:
        m_layout->addWidget(emptyView(), 1);
        break;
    }
}

// The existing area was made by the previous factory, so it is deleted and not reused. The pointer
// must be null before rebuild(), which would otherwise touch the deleted widget;
// terminalAreaSlot() also creates an area only when it is null.
void PendingDetail::setWindowParts(const WindowParts& parts)
{
    m_parts = parts;
    delete m_area;
    m_area = nullptr;
    rebuild();
}

QWidget* PendingDetail::header()
{
    const LaunchRecord& r = m_pending->record();
    auto* head = new QWidget(this);
    head->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(head);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(10);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel* name = plainLabel(r.name, head);
    name->setFont(TypeScale::title2());
    texts->addWidget(name);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(10);
    const Badges::SourceBadge source = Badges::sourceBadge(r.source, false);
    auto* badge = new BadgeView(source.badge, head);
    badge->setToolTip(source.tooltip);
    facts->addWidget(badge);
    facts->addWidget(symbolLabel(u"folder"_s, Paths::withTilde(r.cwd), TypeScale::caption2(), head, 12));
    facts->addStretch(1);
    texts->addLayout(facts);
    QLabel* hint = secondary(plainLabel(
        tr_("Escribe tu primer mensaje. La sesión aparecerá en la lista y quedará respaldada automáticamente."), head));
    hint->setFont(TypeScale::caption2());
    hint->setWordWrap(true);
    texts->addWidget(hint);
    line->addLayout(texts, 1);

    // Recovering context needs a live terminal, so the button exists only then and m_recover is
    // null otherwise.
    if (m_pending->terminal()) {
        m_recover = new StyledButton(ButtonStyle::EditorButtonStyle, head);
        m_recover->setText(tr_("Recuperar contexto"));
        m_recover->setIcon(Symbols::icon(u"arrow.counterclockwise.circle"_s));
        m_recover->setToolTip(
            tr_("Pide a la IA que revise los archivos y el historial de versiones para retomar el proyecto"));
        m_recover->setAccessibleName(tr_("Recuperar contexto"));
        QPointer<PendingSession> pending = m_pending;
        connect(m_recover, &StyledButton::clicked, this, [this, pending] {
            // Both are tested at the click because the session or its terminal may have gone since
            // the header was built.
            if (pending && pending->terminal())
                m_store.recoverContext(pending);
        });
        line->addWidget(m_recover, 0, Qt::AlignTop);
    }
    // The terminal area's layout button (nothing to reveal: the terminal
    // area is always in sight here) and the editor button for the folder.
    auto* tools = new QWidget(head);
    tools->setObjectName(u"headerToolsSlot"_s);
    auto* toolLine = new QHBoxLayout(tools);
    toolLine->setContentsMargins(0, 0, 0, 0);
    toolLine->setSpacing(6);
    // Each factory is optional and may also return null. The assignment inside the condition
    // stores the result, and only a real button is added to the line.
    if (m_parts.splitViewButton && (m_splitButton = m_parts.splitViewButton(tools, [] {})))
        toolLine->addWidget(m_splitButton);
    if (m_parts.editorButton && (m_editorButton = m_parts.editorButton(tools)))
        toolLine->addWidget(m_editorButton);
    line->addWidget(tools, 0, Qt::AlignTop);
    return head;
}

QWidget* PendingDetail::bar()
{
    auto* strip = new QFrame(this);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::AlternateBase);
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(10);
    line->addWidget(
        symbolLabel(u"terminal"_s, tr_("La terminal de esta sesión está cerrada"), TypeScale::callout(), strip));
    line->addStretch(1);
    m_reopen = new StyledButton(ButtonStyle::BlueButtonStyle, strip);
    m_reopen->setIcon(Symbols::icon(u"play.fill"_s));
    m_reopen->setText(tr_("Abrir %1 aquí").arg(toolName(m_pending)));
    QPointer<PendingSession> pending = m_pending;
    connect(m_reopen, &QAbstractButton::clicked, this, [this, pending] {
        if (pending)
            m_store.reopenPending(pending);
    });
    line->addWidget(m_reopen);
    return strip;
}

// The stretches at the top and bottom of the column keep the content centred vertically. Unlike
// the bar, this view also offers to remove the session from the list.
QWidget* PendingDetail::emptyView()
{
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setSpacing(10);
    column->addStretch(1);
    auto* icon = new QLabel(view);
    icon->setPixmap(SheetLook::tinted(u"terminal"_s, view->palette().color(QPalette::PlaceholderText), 44));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = plainLabel(tr_("La terminal de esta sesión está cerrada"), view);
    title->setFont(TypeScale::title3());
    column->addWidget(title, 0, Qt::AlignHCenter);
    const QString tool = toolName(m_pending);
    QLabel* text = secondary(plainLabel(tr_("Tus archivos siguen en la carpeta. Puedes verlos con el Editor o volver a "
                                            "abrir %1 aquí para seguir trabajando.")
                                            .arg(tool),
                                        view));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setFixedWidth(420);
    // At a fixed width of 420 the number of wrapped lines is known, so that height is reserved and
    // the centred label is not squeezed until lines are cut off.
    text->setMinimumHeight(text->heightForWidth(420));
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    m_reopen = new StyledButton(ButtonStyle::BlueButtonStyle, view);
    m_reopen->setIcon(Symbols::icon(u"play.fill"_s));
    m_reopen->setText(tr_("Abrir %1 en esta carpeta").arg(tool));
    actions->addWidget(m_reopen);
    m_forget = new QPushButton(tr_("Quitar de la lista"), view);
    actions->addWidget(m_forget);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);
    QPointer<PendingSession> pending = m_pending;
    connect(m_reopen, &QAbstractButton::clicked, this, [this, pending] {
        if (pending)
            m_store.reopenPending(pending);
    });
    connect(m_forget, &QPushButton::clicked, this, [this, pending] {
        if (pending)
            m_store.forgetPending(pending);
    });
    return view;
}

// Makes a new slot each time but calls the area's factory only when there is no area yet;
// otherwise the kept widget moves in. With no factory, or one that returns null, the slot stays
// empty. withResume tells the area that the session's terminal is closed.
QWidget* PendingDetail::terminalAreaSlot(bool withResume)
{
    m_areaSlot = new QWidget(this);
    m_areaSlot->setObjectName(u"terminalAreaSlot"_s);
    m_areaSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* fill = new QVBoxLayout(m_areaSlot);
    fill->setContentsMargins(0, 0, 0, 0);
    if (!m_area && m_parts.terminalArea)
        m_area = m_parts.terminalArea(m_areaSlot);
    if (!m_area)
        return m_areaSlot;
    fill->addWidget(m_area);
    // rebuild() hid the area explicitly, and that state survives a change of parent, so it has to
    // be shown again.
    m_area->show();
    if (m_parts.aimTerminalArea) {
        // The launch's terminal in front, or none with the way to reopen it.
        std::function<void()> resume;
        if (withResume) {
            QPointer<PendingSession> pending = m_pending;
            resume = [this, pending] {
                if (pending)
                    m_store.reopenPending(pending);
            };
        }
        // The area may still be aimed at what it showed before the rebuild, so this runs each
        // time. It gets either the session's terminal and an empty function, or a null terminal
        // and the function that reopens it.
        m_parts.aimTerminalArea(m_area, withResume ? nullptr : m_pending->terminal(), m_pending->record().cwd,
                                std::move(resume));
    }
    return m_areaSlot;
}
