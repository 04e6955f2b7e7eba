// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/widgets/SmartSessionView.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "smart/SmartRunner.h"
#include "smart/SmartViewRules.h"
#include "smart/widgets/EngineLabel.h"
#include "smart/widgets/MiniSwitch.h"
#include "smart/widgets/SmartConversation.h"
#include "smart/widgets/SmartLook.h"
#include "ui/widgets/BlueButtonStyle.h"
#include "ui/widgets/Prompter.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

// Builds the session's page once and afterwards only refills it from the runner. A session or
// running change goes to refresh(), which redraws the header and conversation and ends in
// refreshComposer(); typing and the route picker reach refreshComposer() directly, so the preview
// and buttons follow the draft without touching the rest. The button, the shortcuts and the
// editor's key filter all meet in send(), which does the checking. The runner is held through a
// guarded pointer, and what uses it after construction tests it first, because the view does not
// own it.
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// The editor's rounded field: the text background, a one-pixel separator
// border inside the same shape.
class DraftField final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel pen on the outermost pixels, so the border is
        // not cut in half at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, palette().color(QPalette::Base));
        QColor border = SystemColours::secondary(palette());
        border.setAlphaF(0.35f);
        p.setPen(QPen(border, 1));
        p.drawPath(path);
    }
};

// Least and greatest height of the whole draft field, its margins included; fitDraft() clamps to
// them, and a longer draft scrolls inside the editor.
constexpr int draftMin = 44;
constexpr int draftMax = 120;

} // namespace

// The order matters: the widget members have no value until they are built here, so signals that
// lead to refreshComposer() are connected only where nothing fires before the buttons exist, and
// fitDraft() and refresh() run last to give the first content.
SmartSessionView::SmartSessionView(SmartRunner& runner, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_runner(&runner), m_hooks(std::move(hooks))
{
    setAccessibleName(tr_("Sesión inteligente"));
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    // ---- header ----
    auto* header = new QWidget(this);
    auto* headerLines = new QVBoxLayout(header);
    headerLines->setContentsMargins(12, 12, 12, 12);
    headerLines->setSpacing(8);
    auto* row1 = new QHBoxLayout;
    m_mode = new Capsule(header);
    row1->addWidget(m_mode);
    m_name = new TintLabel(QString(), TypeScale::title2(), u"primary"_s, header);
    m_name->setAccessibleName(tr_("Nombre"));
    row1->addWidget(m_name, 1);
    m_counts = new TintLabel(QString(), TypeScale::caption2(), u"secondary"_s, header);
    row1->addWidget(m_counts);
    m_cost = new TintLabel(QString(), TypeScale::caption2(), u"secondary"_s, header);
    row1->addWidget(m_cost);
    m_editorSlot = new QWidget(header);
    auto* slotLine = new QHBoxLayout(m_editorSlot);
    slotLine->setContentsMargins(0, 0, 0, 0);
    // Asked once, with the folder the session has now. With no hook, or a hook that returns null,
    // the slot stays in the row but empty.
    if (m_hooks.editorButton)
        if (QWidget* button = m_hooks.editorButton(runner.session().cwd, m_editorSlot))
            slotLine->addWidget(button);
    row1->addWidget(m_editorSlot);
    headerLines->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    row2->setSpacing(16);
    // The label comes in as a reference to the member pointer, so one helper builds both groups
    // and still leaves m_complex and m_simple set for refresh().
    auto engineGroup = [&](const QString& title, const QString& colour, EngineLabel*& label, const Engine& e) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(new TintLabel(title, TypeScale::caption2(), colour, header));
        label = new EngineLabel(e, header);
        line->addWidget(label);
        row2->addLayout(line);
    };
    engineGroup(tr_("Complejas:"), u"purple"_s, m_complex, runner.session().complex);
    engineGroup(tr_("Simples:"), u"green"_s, m_simple, runner.session().simple);
    row2->addStretch(1);
    m_folder = new TintLabel(QString(), TypeScale::caption2(), u"secondary"_s, header);
    m_folder->setSymbol(u"folder"_s, 12);
    row2->addWidget(m_folder);
    m_autonomous = new MiniSwitch(tr_("Autónomo"), header);
    m_autonomous->setToolTip(
        tr_("Permite que la IA ejecute comandos sin pedir permiso. Úsalo solo en carpetas de prueba."));
    connect(m_autonomous, &MiniSwitch::clicked, this, &SmartSessionView::autonomousClicked);
    row2->addWidget(m_autonomous);
    headerLines->addLayout(row2);
    body->addWidget(header);
    body->addWidget(divider(this));

    // ---- conversation ----
    m_conversation = new SmartConversation(this);
    m_conversation->setRetry([this] {
        if (m_runner)
            m_runner->retryStronger();
    });
    body->addWidget(m_conversation, 1);
    body->addWidget(divider(this));

    // ---- composer ----
    auto* composer = new QWidget(this);
    auto* composerLines = new QVBoxLayout(composer);
    composerLines->setContentsMargins(10, 10, 10, 10);
    composerLines->setSpacing(6);
    m_preview = new QWidget(composer);
    auto* previewLine = new QHBoxLayout(m_preview);
    previewLine->setContentsMargins(0, 0, 0, 0);
    previewLine->setSpacing(6);
    QFont bold = TypeScale::caption2();
    bold.setBold(true);
    m_previewRoute = new TintLabel(QString(), bold, u"green"_s, m_preview);
    previewLine->addWidget(m_previewRoute);
    m_previewReason = new TintLabel(QString(), TypeScale::caption2(), u"secondary"_s, m_preview);
    previewLine->addWidget(m_previewReason);
    m_previewEngine = new EngineLabel(runner.session().simple, m_preview);
    previewLine->addWidget(m_previewEngine);
    m_previewContext = new TintLabel(tr_("se le pasará el contexto"), TypeScale::caption2(), u"secondary"_s, m_preview);
    m_previewContext->setSymbol(u"arrow.right.doc.on.clipboard"_s, 12);
    previewLine->addWidget(m_previewContext);
    previewLine->addStretch(1);
    composerLines->addWidget(m_preview);

    auto* inputLine = new QHBoxLayout;
    inputLine->setSpacing(8);
    auto* field = new DraftField(composer);
    auto* fieldLine = new QVBoxLayout(field);
    fieldLine->setContentsMargins(6, 6, 6, 6);
    m_draft = new QPlainTextEdit(field);
    m_draft->setFrameShape(QFrame::NoFrame);
    // Both the viewport and the editor must stop filling their background, or their square corners
    // would cover the rounded shape that DraftField paints beneath.
    m_draft->viewport()->setAutoFillBackground(false);
    m_draft->setAutoFillBackground(false);
    m_draft->setFont(TypeScale::body());
    // Tab leaves the editor for the next control instead of typing a tab character, so the
    // keyboard can reach the route picker and the buttons.
    m_draft->setTabChangesFocus(true);
    m_draft->setAccessibleName(tr_("Petición"));
    m_draft->setPlaceholderText(QString());
    fieldLine->addWidget(m_draft);
    // Held to the bottom of the line, so a field shorter than the controls beside it sits level
    // with their lower edge.
    inputLine->addWidget(field, 1, Qt::AlignBottom);
    connect(m_draft, &QPlainTextEdit::textChanged, this, [this] {
        fitDraft();
        refreshComposer();
    });

    auto* controls = new QVBoxLayout;
    controls->setSpacing(6);
    m_force = new QComboBox(composer);
    // The automatic entry carries no data, which is how forced() tells it from the two routes. It
    // must also stay first, as send() returns to index 0.
    m_force->addItem(tr_("Auto"));
    m_force->addItem(tr_("Simple"), int(Route::simple));
    m_force->addItem(tr_("Compleja"), int(Route::complex));
    m_force->setFixedWidth(110);
    m_force->setAccessibleName(tr_("Tipo de tarea"));
    // Connected after the items are added: the first addItem() moves the index from -1 to 0 and
    // would emit the signal, and refreshComposer() would then use m_send and m_stop before they
    // are built.
    connect(m_force, &QComboBox::currentIndexChanged, this, &SmartSessionView::refreshComposer);
    controls->addWidget(m_force);
    m_send = new QPushButton(Symbols::icon(u"paperplane.fill"_s), tr_("Enviar"), composer);
    m_send->setAccessibleName(tr_("Enviar"));
    m_send->setToolTip(tr_("Enviar (Ctrl+Intro)"));
    BlueButtonStyle::apply(m_send);
    connect(m_send, &QPushButton::clicked, this, &SmartSessionView::send);
    controls->addWidget(m_send, 0, Qt::AlignRight);
    m_stop = new QPushButton(Symbols::icon(u"stop.fill"_s), tr_("Detener"), composer);
    m_stop->setAccessibleName(tr_("Detener"));
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_runner)
            m_runner->stop();
    });
    controls->addWidget(m_stop, 0, Qt::AlignRight);
    inputLine->addLayout(controls);
    composerLines->addLayout(inputLine);
    body->addWidget(composer);

    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut. The
    // context limits them to the time when the focus is inside this view.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &SmartSessionView::send);
    }

    m_draft->installEventFilter(this);

    connect(&runner, &SmartRunner::sessionChanged, this, &SmartSessionView::refresh);
    connect(&runner, &SmartRunner::runningChanged, this, &SmartSessionView::refresh);
    fitDraft();
    refresh();
}

SmartSessionView::~SmartSessionView() = default;

bool SmartSessionView::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Return in the editor sends, also while the window is not the
    // active one (the shortcut needs that).
    if (watched == m_draft && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            send();
            // The key is consumed even when send() declines, so the editor never handles it as
            // well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<Route> SmartSessionView::forced() const
{
    const QVariant v = m_force->currentData();
    // Validity is tested and not the number, so a route is recognised whatever its numeric value;
    // no value leaves the choice of route open.
    if (!v.isValid())
        return std::nullopt;
    return Route(v.toInt());
}

void SmartSessionView::send()
{
    // Checked here as well as on the button, because the shortcuts and the key filter arrive
    // without regard to whether the button is hidden or disabled.
    if (!m_runner || m_runner->running() || !SmartViewRules::canSend(m_draft->toPlainText()))
        return;
    // When the runner refuses, the draft and the chosen route stay as they are, ready for another
    // try.
    if (!m_runner->send(m_draft->toPlainText(), forced()))
        return;
    // Clearing emits textChanged, which shrinks the field back to its least height and updates the
    // preview and the send button.
    m_draft->clear();
    m_force->setCurrentIndex(0);
}

void SmartSessionView::refresh()
{
    if (!m_runner)
        return;
    const SmartSession& s = m_runner->session();
    QFont capsuleFont = TypeScale::caption2();
    capsuleFont.setBold(true);
    m_mode->set(smartModeLabel(s.mode), SmartViewRules::modeSymbol(s.mode), SmartViewRules::modeColour(s.mode), 0.2,
                u"primary"_s, capsuleFont, QMargins(8, 3, 8, 3));
    m_name->setText(s.name);
    const SmartTurns::Stats stats = m_runner->stats();
    m_counts->setText(SmartViewRules::counts(stats));
    const std::optional<QString> cost = SmartViewRules::headerCost(stats);
    // A session without a cost to show hides the label and also empties it, so no earlier amount
    // is left behind in the hidden text.
    m_cost->setVisible(cost.has_value());
    m_cost->setText(cost.value_or(QString()));
    m_complex->setEngine(s.complex);
    m_simple->setEngine(s.simple);
    m_folder->setText(Paths::withTilde(s.cwd));
    // Tooltips guess at rich text: the path goes in escaped.
    m_folder->setToolTip(u"<p style='white-space:pre'>"_s + s.cwd.toHtmlEscaped() + u"</p>"_s);
    m_autonomous->setChecked(s.autonomous);
    m_conversation->setSession(s, m_runner->running());
    // The preview depends on the session's engines as well as the draft, so it is worked out again
    // even when the draft has not changed.
    refreshComposer();
}

void SmartSessionView::refreshComposer()
{
    if (!m_runner)
        return;
    const QString draft = m_draft->toPlainText();
    const std::optional<SmartViewRules::Preview> p = SmartViewRules::preview(m_runner->session(), draft, forced());
    // Without a preview the row is hidden and its labels keep their last content; they are filled
    // again before it is next of use.
    m_preview->setVisible(p.has_value());
    if (p) {
        m_previewRoute->setText(routeLabel(p->route));
        m_previewRoute->setColourName(SmartViewRules::routeColour(p->route));
        m_previewReason->setText(SmartViewRules::previewReason(p->reason));
        m_previewEngine->setEngine(p->engine);
        m_previewContext->setVisible(p->context);
    }
    const bool running = m_runner->running();
    // Send and stop share one place: exactly one of them is meant to be shown, by whether a turn
    // is running.
    m_send->setVisible(!running);
    m_stop->setVisible(running);
    m_send->setEnabled(SmartViewRules::canSend(draft));
}

void SmartSessionView::fitDraft()
{
    // A plain text document reports its height in lines, wrapped ones included, not in pixels,
    // hence the multiplication below.
    const int lines = int(m_draft->document()->size().height());
    const int line = m_draft->fontMetrics().lineSpacing();
    // The 12 is the field layout's margins of 6 above and below. With line spacing 17 and document
    // margin 4, one line wants 37 and gets 44, three lines get 71, and seven want 139 and get 120.
    const int wanted = lines * line + 2 * int(m_draft->document()->documentMargin()) + 12;
    // The height goes on the surrounding DraftField and the editor fills it through the layout.
    m_draft->parentWidget()->setFixedHeight(std::clamp(wanted, draftMin, draftMax));
}

void SmartSessionView::autonomousClicked(bool on)
{
    if (!m_runner)
        return;
    // Switching off needs no question: a copy of the session is changed, handed back and saved at
    // once.
    if (!on) {
        SmartSession s = m_runner->session();
        s.autonomous = false;
        m_runner->setSession(s);
        m_runner->saveChanges();
        return;
    }
    // On only after the question; until then the switch stays off.
    m_autonomous->setChecked(false);
    // The callback captures this guarded pointer and not the view, so an answer that comes after
    // the view is gone still works, and one that comes after the runner is gone does nothing.
    QPointer<SmartRunner> runner = m_runner;
    Prompter::ask(this, tr_("¿Activar el modo autónomo?"),
                  tr_("La IA podrá ejecutar comandos y cambiar archivos sin pedirte permiso. Actívalo solo en "
                      "carpetas de prueba o de las que tengas copia."),
                  {tr_("Activar"), tr_("Cancelar")}, [runner](int button) {
                      // Buttons are numbered in the order of the list above: 0 is the one that
                      // activates, and any other answer leaves the mode off.
                      if (button != 0 || !runner)
                          return;
                      // The session is read again after the answer, so changes made while the
                      // question was open are not overwritten by an older copy.
                      SmartSession s = runner->session();
                      s.autonomous = true;
                      runner->setSession(s);
                      runner->saveChanges();
                  });
}
