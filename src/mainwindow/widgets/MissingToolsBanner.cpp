// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/widgets/MissingToolsBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QtConcurrent>

#include "base/Futures.h"
#include "base/L10n.h"
#include "catalogue/DemoData.h"
#include "store/Store.h"
#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

namespace {
// Turns the store's tool status into a warning strip whose wording, links and buttons follow from
// one advice value. Store signals and both button handlers lead to sync(), which computes the
// advice again and derives the widgets' state from it, the two busy flags and the presence of the
// examples. The slow work runs on the thread pool; its completion callback clears the flag before
// syncing, so the button comes back.
const QColor kOrange(255, 149, 0);
} // namespace

// Maps an advice to wording without touching any widget. The two kinds for which sync() hides the
// banner fall through to empty strings and no install links.
MissingToolsBanner::Texts MissingToolsBanner::texts(const ToolAdvice& advice)
{
    Texts t;
    switch (advice.kind) {
    case ToolAdvice::Kind::missingTools:
        t.title = advice.folderExists
                      ? tr_("Claude Code y Codex no están instalados: solo puedes ver tus sesiones antiguas")
                      : tr_("No encontramos Claude Code ni Codex (ChatGPT) en este equipo");
        t.detail = tr_("Para crear o continuar sesiones necesitas instalar al menos uno. Tus copias de seguridad y "
                       "las sesiones importadas de ChatGPT siguen disponibles.");
        t.installLinks = true;
        break;
    case ToolAdvice::Kind::needsSignIn: {
        // Both flags set gives the joint text, and codex alone the Codex one. Anything else, even
        // an empty tool set, gets the Claude Code text: with only codex in the set, claude is
        // false and the second branch is taken.
        const bool claude = advice.tools.contains(Source::claude);
        const bool codex = advice.tools.contains(Source::codex);
        if (claude && codex) {
            t.title = tr_("Claude Code y Codex están instalados, pero no has iniciado sesión");
            t.detail = tr_("Abre una terminal y escribe «claude» o «codex login» para entrar con tu cuenta; luego "
                           "pulsa Buscar de nuevo.");
        } else if (codex) {
            t.title = tr_("%1 está instalado, pero no has iniciado sesión").arg(u"Codex"_s);
            t.detail = tr_("Abre una terminal, escribe «codex login» y entra con tu cuenta; luego pulsa Buscar de "
                           "nuevo.");
        } else {
            t.title = tr_("%1 está instalado, pero no has iniciado sesión").arg(u"Claude Code"_s);
            t.detail = tr_("Abre una terminal, escribe «claude» y entra con tu cuenta; luego pulsa Buscar de nuevo.");
        }
        break;
    }
    case ToolAdvice::Kind::ready:
    case ToolAdvice::Kind::needsFolderAccess:
        break;
    }
    return t;
}

// Builds the row once and later changes only text, visibility and enabled state. The closing
// sync() is needed because the signals report changes, not the state the store already has.
MissingToolsBanner::MissingToolsBanner(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_title(new QLabel(this)), m_detail(new QLabel(this)),
      m_links(new QWidget(this)), m_check(new QPushButton(tr_("Buscar de nuevo"), this)),
      m_examples(new QPushButton(tr_("Probar con sesiones de ejemplo"), this))
{
    setAccessibleName(tr_("Herramientas de IA"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(Symbols::icon(u"exclamationmark.triangle.fill"_s).pixmap(20, 20));
    row->addWidget(symbol);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title->setTextFormat(Qt::PlainText);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    QFont tf = m_title->font();
    tf.setWeight(QFont::DemiBold);
    m_title->setFont(tf);
    QFont df = m_detail->font();
    df.setPointSizeF(df.pointSizeF() - 2);
    m_detail->setFont(df);
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    // The stretch of 1 gives the spare width to the texts, which keeps the buttons at the right
    // edge and lets the detail wrap.
    row->addLayout(column, 1);

    auto* links = new QHBoxLayout(m_links);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(12);
    auto addLink = [&](const QString& text, const QUrl& url) {
        auto* b = new QPushButton(text, m_links);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setAccessibleName(text);
        b->setStyleSheet(u"QPushButton { color: palette(link); border: none; text-decoration: underline; }"_s);
        // The address is captured by value because the click comes long after addLink returns. The
        // hook is looked up at each click, so one set after construction works, and an unset one
        // makes the click do nothing.
        connect(b, &QPushButton::clicked, this, [this, url] {
            if (m_store.platform().openUrl)
                m_store.platform().openUrl(url);
        });
        links->addWidget(b);
    };
    addLink(tr_("Instalar Claude Code"), ToolCheck::claudeInstallURL());
    addLink(tr_("Instalar Codex"), ToolCheck::codexInstallURL());
    row->addWidget(m_links);
    m_examples->setAccessibleName(tr_("Probar con sesiones de ejemplo"));
    row->addWidget(m_examples);
    m_check->setAccessibleName(tr_("Buscar de nuevo"));
    row->addWidget(m_check);
    connect(m_check, &QPushButton::clicked, this, &MissingToolsBanner::checkAgain);
    connect(m_examples, &QPushButton::clicked, this, &MissingToolsBanner::installExamples);
    connect(&store, &Store::toolsChanged, this, &MissingToolsBanner::sync);
    // The examples may come and go (the settings remove them); each rescan
    // tells.
    connect(&store, &Store::sessionsChanged, this, &MissingToolsBanner::sync);
    sync();
}

MissingToolsBanner::~MissingToolsBanner() = default;

void MissingToolsBanner::checkAgain()
{
    // A second call during a running check is dropped, so at most one check per banner is in
    // flight.
    if (m_checking)
        return;
    m_checking = true;
    sync();
    Futures::whenDone(QtConcurrent::run([] { return ToolCheck::check(true); }), this,
                      [this](const ToolCheck::Status& tools) {
                          // Cleared before setTools(), so a sync() triggered by the store's signal
                          // already sees the check as finished. The explicit sync() below restores
                          // the button even if the store signals nothing.
                          m_checking = false;
                          m_store.setTools(tools);
                          sync();
                      });
}

void MissingToolsBanner::installExamples()
{
    if (m_installing)
        return;
    m_installing = true;
    sync();
    // The callback is tied to the store and may outlive this banner, so it must not use `this`;
    // the guarded pointer turns null when the banner is deleted.
    QPointer<MissingToolsBanner> self(this);
    Store* store = &m_store;
    // The rescan follows on the store, also when this window went meanwhile.
    Futures::whenDone(QtConcurrent::run([] { DemoData::install(); }), store, [self, store] {
        store->refreshWhenIdle();
        if (self) {
            self->m_installing = false;
            self->sync();
        }
    });
}

// Safe to repeat at any time, since it keeps no state of its own. While hidden, the labels and
// buttons may be stale; the next advice that is not ready sets them all again before returning.
void MissingToolsBanner::sync()
{
    const ToolAdvice advice = ToolAdvice::compute(m_store.tools(), false);
    const bool ready = advice.kind == ToolAdvice::Kind::ready || advice.kind == ToolAdvice::Kind::needsFolderAccess;
    setVisible(!ready);
    if (ready)
        return;
    const Texts t = texts(advice);
    m_title->setText(t.title);
    m_detail->setText(t.detail);
    m_links->setVisible(t.installLinks);
    m_check->setText(m_checking ? tr_("Buscando…") : tr_("Buscar de nuevo"));
    m_check->setEnabled(!m_checking);
    m_examples->setVisible(!DemoData::isInstalled());
    m_examples->setEnabled(!m_installing);
}

void MissingToolsBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A copy, as the shared colour is constant. At 0.12 opacity the parent's background shows
    // through, so the tint suits light and dark palettes.
    QColor fill = kOrange;
    fill.setAlphaF(0.12f);
    p.fillRect(rect(), fill);
}
