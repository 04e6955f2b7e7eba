// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/widgets/AgentApprovalView.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "agent/AgentRules.h"
#include "base/L10n.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"

using namespace Qt::StringLiterals;

namespace {

int g_autoAllowMs = 600;

QLabel* symbol(const QString& name, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(Symbols::icon(name).pixmap(size, size));
    label->setAccessibleName(name);
    return label;
}

QString tilde(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return u"~"_s;
    if (path.startsWith(home + u'/'))
        return u"~"_s + path.mid(home.size());
    return path;
}

} // namespace

int AgentApprovalView::autoAllowMs()
{
    return g_autoAllowMs;
}

void AgentApprovalView::setAutoAllowMs(int ms)
{
    g_autoAllowMs = ms;
}

QString AgentApprovalView::commandText(const QStringList& argv)
{
    QStringList words;
    for (const QString& word : argv) {
        const bool quote = word.isEmpty() || word.contains(u' ') || word.contains(u'\n') || word.contains(u'\'')
                           || word.contains(u'"');
        if (!quote) {
            words << word;
            continue;
        }
        QString inner = word;
        inner.replace(u"'"_s, u"'\\''"_s);
        words << u"'"_s + inner + u"'"_s;
    }
    return words.join(u' ');
}

AgentApprovalView::AgentApprovalView(AgentRequest request, std::optional<QString> executable,
                                     std::function<void(bool)> answer, QWidget* parent)
    : QWidget(parent), m_answer(std::move(answer))
{
    const bool list = request.command == u"list"_s;
    m_risky = !list && executable && AgentRules::isRisky(*executable);
    setFixedSize(560, 460);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* headRow = new QHBoxLayout;
    headRow->setSpacing(8);
    headRow->addWidget(symbol(u"lock.shield.fill"_s, 20, this));
    m_heading = Labels::heading(list ? tr_("Un agente quiere ver los nombres de tus secretos")
                                     : tr_("Un agente quiere usar un secreto de tu bóveda"),
                                1.1, this);
    headRow->addWidget(m_heading, 1);
    column->addLayout(headRow);

    if (list) {
        m_notice = Labels::secondary(
            tr_("Solo verá los nombres de los elementos que marcaste para agentes. Ningún valor."), this);
        column->addWidget(m_notice);
        column->addStretch(1);
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        QString secretText = request.item;
        if (request.field)
            secretText += u" · "_s + *request.field;
        m_secret = Labels::plain(secretText, this, Labels::Wrap::none);
        QFont bold = m_secret->font();
        bold.setBold(true);
        m_secret->setFont(bold);
        m_delivery = Labels::plain(request.envName ? u"$"_s + *request.envName : u"stdin"_s, this, Labels::Wrap::none);
        m_program = Labels::plain(executable ? *executable : u"—"_s, this, Labels::Wrap::none);
        m_program->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_folder = Labels::plain(tilde(request.cwd), this, Labels::Wrap::none);
        const std::pair<QString, QLabel*> rows[] = {
            {tr_("Secreto"), m_secret},
            {tr_("Se entrega"), m_delivery},
            {tr_("Programa"), m_program},
            {tr_("Carpeta"), m_folder},
        };
        int r = 0;
        for (const auto& [label, value] : rows) {
            grid->addWidget(Labels::secondary(label, this, Labels::Wrap::none), r, 0, Qt::AlignLeft | Qt::AlignTop);
            value->setWordWrap(true);
            // A screen reader announces the caption with its value.
            value->setAccessibleName(label + u": "_s + value->text());
            grid->addWidget(value, r, 1);
            ++r;
        }
        grid->setColumnStretch(1, 1);
        column->addLayout(grid);

        QLabel* caption = Labels::secondary(tr_("Comando completo"), this, Labels::Wrap::none);
        QFont small = caption->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        caption->setFont(small);
        column->addWidget(caption);

        // Read-only plain text: long words wrap anywhere and scroll, so
        // nothing of the command can hide behind the rest.
        m_command = new QPlainTextEdit(this);
        m_command->setReadOnly(true);
        m_command->setPlainText(commandText(request.argv));
        m_command->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QFont mono(Theme::monospacedFamily());
        mono.setPointSize(12);
        m_command->setFont(mono);
        m_command->setAccessibleName(tr_("Comando completo"));
        m_command->setFrameShape(QFrame::NoFrame);
        m_command->document()->setDocumentMargin(8);
        tintCommand();
        m_command->setStyleSheet(u"QPlainTextEdit { border-radius: 8px; }"_s);
        column->addWidget(m_command, 1);

        if (m_risky) {
            auto* warnRow = new QHBoxLayout;
            warnRow->setSpacing(6);
            warnRow->addWidget(symbol(u"exclamationmark.triangle.fill"_s, 16, this), 0, Qt::AlignTop);
            m_notice = Labels::plain(
                tr_("Cuidado: este programa puede mostrar, guardar o enviar el secreto. Léelo todo antes de permitir."),
                this);
            QFont semi = m_notice->font();
            semi.setWeight(QFont::DemiBold);
            m_notice->setFont(semi);
            QPalette red = m_notice->palette();
            red.setColor(QPalette::WindowText, QColor(0xff, 0x3b, 0x30));
            m_notice->setPalette(red);
            warnRow->addWidget(m_notice, 1);
            column->addLayout(warnRow);
        } else {
            m_notice =
                Labels::secondary(tr_("El programa recibirá el secreto. Permite solo comandos que entiendas."), this);
            m_notice->setFont(small);
            column->addWidget(m_notice);
        }
    }

    auto* buttons = new QHBoxLayout;
    m_refuse = new QPushButton(tr_("Rechazar"), this);
    m_refuse->setAccessibleName(tr_("Rechazar"));
    connect(m_refuse, &QPushButton::clicked, this, [this] { m_answer(false); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { m_answer(false); });
    buttons->addWidget(m_refuse);
    buttons->addStretch(1);
    if (m_risky) {
        auto* allow = new StyledButton(ButtonStyle::BlueButtonStyle, this);
        allow->setText(tr_("Permitir con huella"));
        allow->setIcon(Symbols::icon(u"fingerprint"_s));
        allow->setAccessibleName(tr_("Permitir con huella"));
        allow->setFocusPolicy(Qt::StrongFocus);
        connect(allow, &QAbstractButton::clicked, this, [this] { m_answer(true); });
        m_allow = allow;
        buttons->addWidget(allow);
    } else {
        m_waiting = new QWidget(this);
        auto* row = new QHBoxLayout(m_waiting);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* spinner = new QProgressBar(m_waiting);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(40, 8);
        spinner->setAccessibleName(tr_("Esperando la huella"));
        row->addWidget(spinner);
        QLabel* finger = symbol(u"fingerprint"_s, 16, m_waiting);
        row->addWidget(finger);
        QLabel* wait = Labels::plain(tr_("Confirma con tu huella en el lector…"), m_waiting, Labels::Wrap::none);
        row->addWidget(wait);
        buttons->addWidget(m_waiting);
    }
    column->addLayout(buttons);
}

// The command's ground: the text colour at 6 % over the window's.
void AgentApprovalView::tintCommand()
{
    if (!m_command)
        return;
    const QColor tint = palette().color(QPalette::WindowText);
    const QColor base = palette().color(QPalette::Window);
    const double a = 0.06;
    QPalette pal = palette();
    pal.setColor(QPalette::Base,
                 QColor::fromRgbF(base.redF() * (1 - a) + tint.redF() * a, base.greenF() * (1 - a) + tint.greenF() * a,
                                  base.blueF() * (1 - a) + tint.blueF() * a));
    m_command->setPalette(pal);
}

void AgentApprovalView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        tintCommand();
}

void AgentApprovalView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_risky || m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(g_autoAllowMs, this, [this] { m_answer(true); });
}
