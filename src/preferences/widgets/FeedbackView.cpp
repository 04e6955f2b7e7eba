// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/widgets/FeedbackView.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateTime>
#include <QFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Futures.h"
#include "base/AppInfo.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "settings/Feedback.h"
#include "ui/widgets/Labels.h"

// Collects a message, checks it, sends it and reports the outcome in a status line beside the
// buttons. Each edit goes through messageChanged, which enforces the upper length and re-evaluates
// the send button; a click or Ctrl+Return goes to submit, which stops at the first failed check or
// starts the send. m_sending blocks a second send while one runs. m_done says that the last one
// was accepted and picks the icon and colour in setStatus, so it has to be set before that call.
FeedbackView::FeedbackView(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(520);
    setAccessibleName(tr_("Enviar comentarios"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    layout->addWidget(Labels::heading(tr_("Reportar un fallo o sugerir una mejora"), 1.35, this));
    layout->addWidget(
        Labels::secondary(tr_("Cuéntanos qué falló o qué te gustaría que hiciera mejor. Lo leemos nosotros."), this));

    // The kind: one segment each, side by side, one of them always checked.
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(0);
    m_kinds = new QButtonGroup(this);
    m_kinds->setExclusive(true);
    for (const FeedbackKind k : FeedbackKinds::all()) {
        auto* b = new QToolButton(this);
        b->setText(FeedbackKinds::label(k));
        b->setAccessibleName(FeedbackKinds::label(k));
        b->setCheckable(true);
        // Set before the button joins the group and before the connection, so the initial choice
        // simply mirrors m_kind.
        b->setChecked(k == m_kind);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::StrongFocus);
        Labels::segment(b);
        // The enum value serves as the button's id; idClicked and kindButton rely on that. It must
        // not be -1, which would make the group pick an id of its own.
        m_kinds->addButton(b, int(k));
        kinds->addWidget(b);
    }
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { m_kind = FeedbackKind(id); });
    layout->addLayout(kinds);

    m_message = new QPlainTextEdit(this);
    m_message->setMinimumHeight(150);
    // Tab moves on to the next field instead of inserting a tab character.
    m_message->setTabChangesFocus(true);
    m_message->setAccessibleName(tr_("Mensaje"));
    connect(m_message, &QPlainTextEdit::textChanged, this, &FeedbackView::messageChanged);
    layout->addWidget(m_message, 1);

    m_email = new QLineEdit(this);
    m_email->setPlaceholderText(tr_("Tu correo (opcional, solo para responderte)"));
    m_email->setAccessibleName(tr_("Tu correo (opcional, solo para responderte)"));
    layout->addWidget(m_email);

    layout->addWidget(Labels::caption(notice(), this));

    auto* row = new QHBoxLayout;
    m_statusLine = new QWidget(this);
    auto* statusRow = new QHBoxLayout(m_statusLine);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    m_statusIcon = new QLabel(m_statusLine);
    m_statusText = new QLabel(m_statusLine);
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setWordWrap(true);
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    statusRow->addWidget(m_statusText, 1);
    m_statusLine->setVisible(false);
    row->addWidget(m_statusLine, 1);
    row->addStretch(0);
    m_spinner = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    m_spinner->setAccessibleName(tr_("Enviando…"));
    m_spinner->setVisible(false);
    row->addWidget(m_spinner);
    // Closes the form's window; whatever was typed goes with it.
    auto* cancel = new QPushButton(tr_("Cancelar"), this);
    cancel->setAccessibleName(tr_("Cancelar"));
    connect(cancel, &QPushButton::clicked, this, [this] { window()->close(); });
    row->addWidget(cancel);
    m_send = new QPushButton(tr_("Enviar"), this);
    m_send->setDefault(true);
    // This names the main Return key; the event filter also accepts the keypad's Enter while the
    // editor has the focus.
    m_send->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_send->setToolTip(tr_("Enviar (Ctrl+Intro)"));
    m_send->setAccessibleName(tr_("Enviar"));
    connect(m_send, &QPushButton::clicked, this, &FeedbackView::submit);
    // The editor takes Ctrl+Return as a line break of its own; in it, as
    // everywhere in the form, the key sends.
    m_message->installEventFilter(this);
    row->addWidget(m_send);
    layout->addLayout(row);

    updateSendButton();
}

bool FeedbackView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_message && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ControlModifier) {
            // One press can arrive first as ShortcutOverride and then as KeyPress. Accepting the
            // first keeps the button's shortcut from firing, and sending on the second alone
            // avoids submitting twice.
            if (event->type() == QEvent::KeyPress)
                submit();
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QAbstractButton* FeedbackView::kindButton(FeedbackKind kind) const
{
    // Null when no button was made for the kind.
    return m_kinds->button(int(kind));
}

QString FeedbackView::notice()
{
    return tr_("Se envía lo que escribas, tu correo si lo pones, la versión de la app (%1), la de Linux (%2) y tu "
               "idioma. Nunca tus sesiones ni archivos. No pegues contraseñas ni claves.")
        .arg(AppInfo::version(), Feedback::systemVersion());
}

void FeedbackView::messageChanged()
{
    const QString text = m_message->toPlainText();
    if (Text::longerThan(text, maxMessage)) {
        const QString cut = Text::graphemePrefix(text, maxMessage);
        // Replacing the text comes back here once more, with the cut text.
        m_message->setPlainText(cut);
        // setPlainText puts the cursor at the start, so it is moved back to the end for further
        // typing. The nested call has already updated the send button, hence the early return.
        m_message->moveCursor(QTextCursor::End);
        return;
    }
    // The thank-you line stays while the editor is empty and goes with the first new character.
    // Emptying the editor after a send therefore does not remove it.
    if (m_done && !text.isEmpty()) {
        m_done = false;
        setStatus(QString());
    }
    updateSendButton();
}

// m_done chooses between the green tick and the orange warning. An empty text hides the whole
// line, icon included.
void FeedbackView::setStatus(const QString& text)
{
    m_status = text;
    m_statusText->setText(text);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const QIcon icon =
        style()->standardIcon(m_done ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxWarning, nullptr, this);
    m_statusIcon->setPixmap(icon.pixmap(size, size));
    QPalette p = m_statusText->palette();
    p.setColor(QPalette::WindowText, m_done ? QColor(0x28, 0xa7, 0x45) : QColor(0xe0, 0x80, 0x00));
    m_statusText->setPalette(p);
    m_statusLine->setAccessibleName(text);
    m_statusLine->setVisible(!text.isEmpty());
}

void FeedbackView::setSending(bool on)
{
    m_sending = on;
    m_spinner->setVisible(on);
    updateSendButton();
}

void FeedbackView::updateSendButton()
{
    // Surrounding blanks do not count: "  hola  " has 4 characters and keeps the button disabled,
    // while "fallo aquí" has exactly 10 and enables it.
    const bool enough = Text::graphemeCount(m_message->toPlainText().trimmed()) >= minMessage;
    m_send->setEnabled(!m_sending && enough);
}

void FeedbackView::submit()
{
    // The event filter calls this directly, past the disabled button, so the same conditions are
    // tested again here.
    if (m_sending || !m_send->isEnabled())
        return;
    // Cleared first, so that a failed check after an earlier success is shown as a warning.
    m_done = false;
    const QString email = m_email->text().trimmed();
    if (!Feedback::validEmail(email)) {
        setStatus(tr_("Revisa el correo: no parece válido."));
        return;
    }
    // A returned text means that the sender has to wait; it is shown as it is and nothing is sent.
    if (const auto reason = Feedback::waitReason(Feedback::history(), QDateTime::currentDateTimeUtc())) {
        setStatus(*reason);
        return;
    }
    setSending(true);
    setStatus(QString());
    Futures::whenDone(Feedback::send(m_kind, m_message->toPlainText().trimmed(), email), this,
                      [this](const std::optional<QString>& failure) {
                          setSending(false);
                          // A value is the reason for the failure, and the message stays in the
                          // editor for another try. No value means that the message was accepted.
                          if (failure) {
                              setStatus(*failure);
                              return;
                          }
                          // Clearing runs messageChanged, which disables the send button again
                          // after setSending(false) had enabled it. m_done follows, ahead of the
                          // status that depends on it.
                          m_message->clear();
                          m_done = true;
                          setStatus(tr_("Enviado. ¡Gracias!"));
                      });
}
