// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/widgets/ContentView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "base/L10n.h"
#include "mainwindow/widgets/MissingToolsBanner.h"
#include "mainwindow/widgets/WindowBinding.h"
#include "settings/Settings.h"
#include "sidebar/widgets/SidebarView.h"
#include "store/Store.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/widgets/BlueButtonStyle.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

QWidget* placeholder(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(u"placeholder"_s);
    auto* l = new QVBoxLayout(w);
    l->addStretch(1);
    auto* symbol = new QLabel(w);
    Theme::follow(
        symbol, [symbol] { symbol->setPixmap(Symbols::icon(u"bubble.left.and.text.bubble.right"_s).pixmap(44, 44)); });
    symbol->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(ContentView::placeholderTitle(), w);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() + 5);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    auto* text = new QLabel(ContentView::placeholderText(), w);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setForegroundRole(QPalette::PlaceholderText);
    l->addWidget(symbol);
    l->addSpacing(6);
    l->addWidget(title);
    l->addWidget(text);
    l->addStretch(1);
    w->setAccessibleName(ContentView::placeholderTitle());
    return w;
}

QToolButton* toolButton(const QString& text, const QString& symbol, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setIcon(Symbols::icon(symbol));
    b->setToolTip(tip.toHtmlEscaped());
    b->setAccessibleName(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(QSize(18, 18));
    return b;
}

} // namespace

QString ContentView::placeholderTitle()
{
    return tr_("Elige una sesión");
}

QString ContentView::placeholderText()
{
    return tr_("Tus sesiones de Claude Code, Codex y ChatGPT se guardan aquí automáticamente.");
}

ContentView::ContentView(Store& store, WindowModel* model, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_store(store), m_model(model), m_hooks(std::move(hooks))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    m_banner = new MissingToolsBanner(store, this);
    column->addWidget(m_banner);

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setChildrenCollapsible(false);
    m_sidebar = new SidebarView(store, m_split);
    m_sidebar->setMinimumWidth(260);
    m_split->addWidget(m_sidebar);
    m_detailHost = new QWidget(m_split);
    m_detailHost->setMinimumWidth(380);
    auto* dl = new QVBoxLayout(m_detailHost);
    dl->setContentsMargins(0, 0, 0, 0);
    m_split->addWidget(m_detailHost);
    m_editorSlot = new QWidget(m_split);
    m_editorSlot->setObjectName(u"editorSlot"_s);
    m_editorSlot->setMinimumWidth(520);
    auto* el = new QVBoxLayout(m_editorSlot);
    el->setContentsMargins(0, 0, 0, 0);
    m_split->addWidget(m_editorSlot);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setStretchFactor(2, 1);
    m_split->setSizes({330, 800, 640});
    column->addWidget(m_split, 1);

    connect(m_sidebar, &SidebarView::selectionChanged, this, &ContentView::syncDetail);
    connect(m_search, &QLineEdit::textChanged, m_sidebar, &SidebarView::setSearch);
    connect(&store, &Store::sessionsChanged, this, &ContentView::syncDetail);
    connect(&store, &Store::pendingChanged, this, &ContentView::syncDetail);
    connect(&store, &Store::smartChanged, this, &ContentView::syncDetail);
    connect(&store, &Store::loadingChanged, this, &ContentView::syncToolbar);
    connect(&store, &Store::progressChanged, this, &ContentView::syncToolbar);
    connect(&store, &Store::selectRequestChanged, this, &ContentView::applyRequest);
    connect(&store, &Store::tabsChanged, this, &ContentView::syncEditorInputs);
    connect(&store, &Store::terminalsChanged, this, &ContentView::syncEditorInputs);
    connect(model, &WindowModel::editorOpenChanged, this, [this] { syncEditor(true); });
    connect(model, &WindowModel::showNewSessionChanged, this, &ContentView::syncNewSession);
    syncDetail();
    syncToolbar();
    syncEditor(false);
}

ContentView::~ContentView() = default;

QWidget* ContentView::makeToolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(u"toolbar"_s);
    bar->setAccessibleName(tr_("Barra de herramientas"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);

    m_newSession = new QPushButton(Symbols::icon(u"plus"_s), tr_("Nueva sesión"), bar);
    m_newSession->setToolTip(tr_("Crear una sesión nueva con Claude o ChatGPT · Codex (Ctrl+N)").toHtmlEscaped());
    m_newSession->setAccessibleName(tr_("Nueva sesión"));
    BlueButtonStyle::apply(m_newSession);
    connect(m_newSession, &QPushButton::clicked, this, [this] { m_store.active()->setShowNewSession(true); });
    row->addWidget(m_newSession);
    row->addStretch(1);

    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(tr_("Buscar en títulos, notas y lo que pediste"));
    m_search->setAccessibleName(tr_("Buscar"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(Symbols::icon(u"magnifyingglass"_s), QLineEdit::LeadingPosition);
    m_search->setMinimumWidth(260);
    m_search->setMaximumWidth(360);
    row->addWidget(m_search);

    m_newWindow = toolButton(tr_("Nueva ventana"), u"macwindow.badge.plus"_s,
                             tr_("Abrir otra ventana (una por pantalla) con sus propias terminales"), bar);
    connect(m_newWindow, &QToolButton::clicked, this, [this] {
        if (m_hooks.newWindow)
            m_hooks.newWindow();
    });
    row->addWidget(m_newWindow);

    m_loadingBox = new QWidget(bar);
    auto* lb = new QHBoxLayout(m_loadingBox);
    lb->setContentsMargins(0, 0, 0, 0);
    lb->setSpacing(6);
    auto* spinner = new QProgressBar(m_loadingBox);
    spinner->setRange(0, 0);
    spinner->setFixedSize(16, 16);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(tr_("Buscando sesiones"));
    m_progress = new QLabel(m_loadingBox);
    m_progress->setTextFormat(Qt::PlainText);
    QFont pf = m_progress->font();
    pf.setPointSizeF(pf.pointSizeF() - 2);
    m_progress->setFont(pf);
    m_progress->setForegroundRole(QPalette::PlaceholderText);
    lb->addWidget(spinner);
    lb->addWidget(m_progress);
    row->addWidget(m_loadingBox);

    m_refresh = toolButton(tr_("Actualizar"), u"arrow.clockwise"_s, tr_("Buscar sesiones nuevas y respaldarlas"), bar);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_store.refresh(); });
    row->addWidget(m_refresh);

    if (m_hooks.openVault) {
        auto* vault = toolButton(tr_("Bóveda segura"), u"lock.shield"_s,
                                 tr_("Contraseñas, tarjetas y datos sensibles, cifrados en este equipo"), bar);
        connect(vault, &QToolButton::clicked, this, [this] { m_hooks.openVault(); });
        row->addWidget(vault);
    }
    if (m_hooks.usageButton)
        if (QWidget* usage = m_hooks.usageButton())
            row->addWidget(usage);
    return bar;
}

std::optional<QString> ContentView::selection() const
{
    return m_sidebar->state().selection;
}

void ContentView::setSelection(const std::optional<QString>& selection)
{
    m_sidebar->setSelection(selection);
    syncDetail();
}

std::optional<QString> ContentView::editorCwd() const
{
    return ContentRules::editorCwd(m_store, selection(), QDir::homePath());
}

bool ContentView::sidebarCollapsed() const
{
    return m_sidebarHidden;
}

void ContentView::syncDetail()
{
    const ContentRules::Detail d = ContentRules::detail(m_store, selection());
    if (m_detailBuilt && d == m_shown) {
        syncEditorInputs();
        return;
    }
    m_shown = d;
    m_detailBuilt = true;
    if (m_detail) {
        m_detail->hide();
        m_detail->deleteLater();
    }
    QWidget* view = nullptr;
    if (d.kind != ContentRules::Detail::Kind::placeholder) {
        if (m_hooks.detail)
            view = m_hooks.detail(d, m_model);
        if (!view) {
            // The detail views of this kind are not part of this build yet.
            view = new QWidget;
            view->setObjectName(u"detailSlot"_s);
        }
    } else {
        view = placeholder(nullptr);
    }
    m_detail = view;
    m_detailHost->layout()->addWidget(view);
    if (m_detailHost->isVisible()) {
        // Shown now, at its place: shown from the event loop (what the
        // layout does), it would come after the frame that paints it was
        // asked for, and every part of it would be painted a second time.
        view->setGeometry(m_detailHost->contentsRect());
        view->show();
    }
    syncEditorInputs();
}

// What the code pane follows: the selection's folder, and whether the
// detail shows the terminal area (then the focused terminal's folder wins).
void ContentView::syncEditorInputs()
{
    if (!m_editor)
        return;
    if (m_hooks.editorFolder)
        m_hooks.editorFolder(m_editor, editorCwd());
    if (m_hooks.editorTerminalActive)
        m_hooks.editorTerminalActive(m_editor, m_store.terminalTabActive(selection()));
}

void ContentView::syncToolbar()
{
    m_loadingBox->setVisible(m_store.loading());
    m_refresh->setVisible(!m_store.loading());
    m_progress->setText(m_store.progress());
}

void ContentView::syncEditor(bool animate)
{
    const bool open = m_model->editorOpen();
    if (open && !m_editor) {
        if (m_hooks.editor)
            m_editor = m_hooks.editor(m_model);
        if (!m_editor) {
            m_editor = new QWidget;
            m_editor->setObjectName(u"editorPaneSlot"_s);
        }
        m_editorSlot->layout()->addWidget(m_editor);
        syncEditorInputs();
    }
    m_editorSlot->setVisible(open);
    if (!animate || !Settings::shared().autoHideSidebarWithEditor())
        return;
    // The sidebar steps aside while the code pane is open, over 0.2 s.
    const bool hide = open;
    if (hide == m_sidebarHidden)
        return;
    m_sidebarHidden = hide;
    const QList<int> sizes = m_split->sizes();
    if (hide && sizes.value(0) > 0)
        m_sidebarWidth = sizes.value(0);
    auto* anim = new QVariantAnimation(this);
    anim->setDuration(200);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(hide ? m_sidebarWidth : 0);
    anim->setEndValue(hide ? 0 : m_sidebarWidth);
    if (!hide) {
        m_sidebar->setMinimumWidth(0);
        m_sidebar->show();
    } else {
        m_sidebar->setMinimumWidth(0);
    }
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        QList<int> s = m_split->sizes();
        if (s.size() == 3) {
            const int delta = s[0] - v.toInt();
            s[0] = v.toInt();
            s[1] += delta;
            m_split->setSizes(s);
        }
    });
    connect(anim, &QVariantAnimation::finished, this, [this, hide] {
        m_sidebar->setVisible(!hide);
        if (!hide)
            m_sidebar->setMinimumWidth(260);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void ContentView::applyRequest()
{
    const bool active = m_store.active() == m_model;
    const ContentRules::RequestOutcome out = ContentRules::selectRequest(active, selection(), m_store.selectRequest());
    if (!out.clearRequest)
        return;
    setSelection(out.selection);
    m_store.setSelectRequest(std::nullopt);
}

void ContentView::syncNewSession()
{
    if (!m_model->showNewSession()) {
        // The flag went down some other way: the sheet goes with it.
        if (m_sheet)
            m_sheet->close();
        return;
    }
    if (m_sheet)
        return;
    QWidget* sheet = m_hooks.newSessionSheet ? m_hooks.newSessionSheet(m_model, window()) : nullptr;
    if (!sheet) {
        // Nothing can show it here; a raised flag would only block the
        // next request.
        m_model->setShowNewSession(false);
        return;
    }
    m_sheet = sheet;
    // However the sheet ends (its buttons, Escape, its window closed, or
    // deleted with its window), the window may show another one later.
    WindowModel* model = m_model;
    connect(sheet, &QObject::destroyed, model, [model] { model->setShowNewSession(false); });
    if (auto* dialog = qobject_cast<QDialog*>(sheet)) {
        connect(dialog, &QDialog::finished, model, [model] { model->setShowNewSession(false); });
        // The keyboard goes back to this window (to what has the focus in
        // it, the new launch's terminal after "Crear y abrir"), also where
        // no window manager hands it back.
        connect(dialog, &QDialog::finished, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (QWidget* w = window(); w->isVisible() && !QApplication::activeModalWidget())
                    w->activateWindow();
            });
        });
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
    } else {
        sheet->show();
    }
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The platform window this content lives in is bound to its model.
    if (QWidget* w = window(); w && w != this)
        WindowBinding::attach(w, m_model, m_store);
    if (!m_shotStarted) {
        m_shotStarted = true;
        startScreenshot();
    }
}

void ContentView::startScreenshot()
{
    if (!qEnvironmentVariableIsSet("QUORVANTEL_SHOT") || m_model->number() != 1)
        return;
    // A session a later rescan brings is taken as soon as it is listed,
    // besides the looks at their fixed times.
    connect(&m_store, &Store::changedSessions, this, [this] {
        if (!m_shotTaken)
            m_shotTaken = screenshotTake();
    });
    screenshotLook(0);
}

void ContentView::screenshotLook(int look)
{
    if (m_shotTaken)
        return;
    if (screenshotTake()) {
        m_shotTaken = true;
        return;
    }
    if (look + 1 >= ContentRules::shotLooks)
        return;
    QTimer::singleShot(ContentRules::shotIntervalMs, this, [this, look] { screenshotLook(look + 1); });
}

bool ContentView::screenshotTake()
{
    const QString wanted = qEnvironmentVariable("QUORVANTEL_SHOT");
    for (const SessionInfo& s : m_store.sessions()) {
        if (!s.displayTitle().contains(wanted))
            continue;
        setSelection(s.id);
        if (QWidget* w = window(); w && w->isVisible()) {
            const std::optional<QSize> frame = ContentRules::shotFrame(qEnvironmentVariable("QUORVANTEL_SHOT_FRAME"));
            if (frame) {
                const QRect g = w->frameGeometry();
                w->resize(*frame - (w->frameGeometry().size() - w->size()));
                w->move(g.topLeft());
            } else {
                w->resize(ContentRules::defaultShotSize());
            }
        }
        if (const auto tab = ContentRules::shotTab(qEnvironmentVariable("QUORVANTEL_SHOT_TAB")))
            m_store.setTab(s.id, DetailTab(qBound(0, *tab, 2)));
        const QString term = qEnvironmentVariable("QUORVANTEL_SHOT_TERM");
        if (!term.isEmpty()) {
            auto* t = new TerminalSession(s.id);
            t->start(s.cwd, ContentRules::shotTerminalCommand(term));
            m_store.setTerminal(s.id, t);
            m_model->workspace()->add(t);
            m_store.setTab(s.id, DetailTab::terminal);
        }
        if (qEnvironmentVariableIsSet("QUORVANTEL_SHOT_FILE"))
            m_model->setEditorOpen(true);
        return true;
    }
    return false;
}
