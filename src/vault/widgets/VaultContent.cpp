// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultContent.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/Prompter.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/ToolButtons.h"
#include "vault/VaultModel.h"
#include "vault/widgets/VaultDetail.h"
#include "vault/widgets/VaultEditor.h"
#include "vault/widgets/VaultItemList.h"
#include "vault/widgets/VaultLook.h"
#include "vault/widgets/VaultSecurity.h"

namespace {

std::function<QWidget*(VaultModel&)>& agentSectionMaker()
{
    static std::function<QWidget*(VaultModel&)> maker;
    return maker;
}

QFrame* line(QFrame::Shape shape, QWidget* parent)
{
    auto* l = new QFrame(parent);
    l->setFrameShape(shape);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

// The offer's tinted band.
class Band final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor c = palette().color(QPalette::Highlight);
        c.setAlphaF(0.12f);
        p.fillRect(rect(), c);
    }
};

// The message capsule: white text on red, rounded ends.
class Capsule final : public QLabel
{
public:
    explicit Capsule(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setContentsMargins(14, 8, 14, 8);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::white);
        setPalette(p);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor red = VaultLook::red();
        red.setAlphaF(0.85f);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        const qreal radius = std::min<qreal>(height() / 2.0, 16);
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        p.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

void VaultContent::setAgentSectionMaker(std::function<QWidget*(VaultModel& model)> maker)
{
    agentSectionMaker() = std::move(maker);
}

VaultContent::VaultContent(VaultModel& model, ClipboardAccess board, std::optional<QUuid> selection, QWidget* parent)
    : QWidget(parent), m_model(model), m_board(std::move(board)), m_selection(std::move(selection))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The quick-unlock offer.
    auto* offerBox = new QWidget(this);
    auto* offerStack = new QVBoxLayout(offerBox);
    offerStack->setContentsMargins(0, 0, 0, 0);
    offerStack->setSpacing(0);
    auto* band = new Band(offerBox);
    auto* offerRow = new QHBoxLayout(band);
    offerRow->setContentsMargins(10, 10, 10, 10);
    offerRow->setSpacing(10);
    offerRow->addWidget(VaultLook::symbol(QStringLiteral("fingerprint"), 22, VaultLook::pink(), band));
    auto* offerText = new QLabel(tr_("Abre la bóveda con tu huella, sin escribir la contraseña maestra."), band);
    offerText->setTextFormat(Qt::PlainText);
    offerText->setWordWrap(true);
    offerRow->addWidget(offerText, 1);
    auto* notNow = new QPushButton(tr_("Ahora no"), band);
    notNow->setFlat(true);
    notNow->setAutoDefault(false);
    m_notNow = notNow;
    offerRow->addWidget(notNow);
    m_enable = new StyledButton(ButtonStyle::BlueButtonStyle, band);
    m_enable->setText(tr_("Activar huella"));
    m_enable->setAccessibleName(tr_("Activar huella"));
    m_enable->setFocusPolicy(Qt::StrongFocus);
    offerRow->addWidget(m_enable);
    offerStack->addWidget(band);
    offerStack->addWidget(line(QFrame::HLine, offerBox));
    m_offer = offerBox;
    stack->addWidget(offerBox);
    connect(notNow, &QPushButton::clicked, this, [this] {
        m_hideOffer = true;
        refreshOffer();
    });
    connect(m_enable, &QAbstractButton::clicked, this, [this] { m_model.setBiometrics(true); });

    // The main area.
    m_main = new QWidget(this);
    auto* mainRow = new QHBoxLayout(m_main);
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->setSpacing(0);
    auto* column = new QWidget(m_main);
    column->setFixedWidth(240);
    auto* columnStack = new QVBoxLayout(column);
    columnStack->setContentsMargins(0, 0, 0, 0);
    columnStack->setSpacing(0);
    auto* searchBox = new QWidget(column);
    auto* searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(8, 8, 8, 8);
    m_search = new QLineEdit(searchBox);
    m_search->setPlaceholderText(tr_("Buscar"));
    m_search->setAccessibleName(tr_("Buscar"));
    m_search->setClearButtonEnabled(true);
    searchLayout->addWidget(m_search);
    columnStack->addWidget(searchBox);
    m_rows = new VaultItemList(this);
    m_list = new QListView(column);
    m_list->setModel(m_rows);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setIconSize(QSize(16, 16));
    m_list->setSpacing(1);
    m_list->setAccessibleName(tr_("Elementos"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    columnStack->addWidget(m_list, 1);
    columnStack->addWidget(line(QFrame::HLine, column));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(4);
    m_add = ToolButtons::icon(QStringLiteral("plus"), tr_("Añadir"), column, 16, Qt::StrongFocus);
    m_add->setText(tr_("Añadir"));
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(m_add);
    for (VaultItem::Kind kind : VaultItem::allKinds()) {
        QAction* entry =
            addMenu->addAction(Symbols::icon(VaultItem::symbol(kind)), VaultLook::literal(VaultItem::one(kind)));
        connect(entry, &QAction::triggered, this, [this, kind] { add(kind); });
    }
    m_add->setMenu(addMenu);
    bar->addWidget(m_add);
    bar->addStretch();
    m_gear = ToolButtons::icon(QStringLiteral("gearshape"), tr_("Seguridad de la bóveda"), column, 16, Qt::StrongFocus);
    m_lock = ToolButtons::icon(QStringLiteral("lock.fill"), tr_("Bloquear ahora"), column, 16, Qt::StrongFocus);
    m_lock->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_lock->setToolTip(tr_("Bloquear ahora") + QStringLiteral(" (Ctrl+L)"));
    bar->addWidget(m_gear);
    bar->addWidget(m_lock);
    columnStack->addLayout(bar);
    mainRow->addWidget(column);
    mainRow->addWidget(line(QFrame::VLine, m_main));
    connect(m_gear, &QToolButton::clicked, this, &VaultContent::openSecurity);
    connect(m_lock, &QToolButton::clicked, &m_model, &VaultModel::lock);

    m_detailArea = new QStackedWidget(m_main);
    m_empty = new QWidget(m_detailArea);
    auto* emptyStack = new QVBoxLayout(m_empty);
    emptyStack->addStretch();
    emptyStack->addWidget(VaultLook::symbol(QStringLiteral("lock.open"), 36, VaultLook::secondary(this), m_empty), 0,
                          Qt::AlignHCenter);
    m_emptyTitle = Labels::title(QString(), m_empty);
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyStack->addWidget(m_emptyTitle);
    m_emptyText = VaultLook::caption(tr_("Usa «Añadir» para guardar una contraseña, tarjeta o dato."), m_empty);
    m_emptyText->setFont(font());
    m_emptyText->setAlignment(Qt::AlignHCenter);
    emptyStack->addWidget(m_emptyText);
    emptyStack->addStretch();
    m_detailArea->addWidget(m_empty);
    mainRow->addWidget(m_detailArea, 1);
    stack->addWidget(m_main, 1);

    m_capsule = new Capsule(m_main);
    m_capsule->hide();
    m_main->installEventFilter(this);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_rows->setQuery(text);
        syncListSelection();
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid() || m_rows->isHeader(current.row()))
            return;
        select(m_rows->idAt(current.row()));
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !m_rows->isHeader(index.row()))
            select(m_rows->idAt(index.row()));
    });
    connect(&m_model, &VaultModel::itemsChanged, this, &VaultContent::itemsChanged);
    connect(&m_model, &VaultModel::messageChanged, this, &VaultContent::refreshMessage);
    for (auto signal :
         {&VaultModel::biometricsChanged, &VaultModel::quickUnlockChanged, &VaultModel::enablingBiometricsChanged})
        connect(&m_model, signal, this, &VaultContent::refreshOffer);
    itemsChanged();
    refreshOffer();
    refreshMessage();
    setFocusProxy(m_search);
}

VaultContent::~VaultContent()
{
    // The sheets go with the screen (the vault locked).
    if (m_editor)
        delete m_editor.data();
    if (m_security)
        delete m_security.data();
}

void VaultContent::select(const std::optional<QUuid>& id)
{
    if (m_selection == id)
        return;
    m_selection = id;
    syncListSelection();
    refreshDetail();
}

void VaultContent::itemsChanged()
{
    m_rows->setItems(m_model.items());
    syncListSelection();
    refreshDetail();
}

void VaultContent::syncListSelection()
{
    const int row = m_selection ? m_rows->rowOf(*m_selection) : -1;
    QItemSelectionModel* selection = m_list->selectionModel();
    const QSignalBlocker quiet(selection);
    if (row < 0) {
        selection->clear();
    } else {
        const QModelIndex index = m_rows->index(row);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    m_list->viewport()->update();
}

void VaultContent::refreshDetail()
{
    // Looked up among all elements, not the listed ones: a search never
    // hides the detail of the selected element.
    const VaultItem* shown = nullptr;
    if (m_selection) {
        for (const VaultItem& item : m_model.items()) {
            if (item.id == *m_selection) {
                shown = &item;
                break;
            }
        }
    }
    if (!shown) {
        if (m_detail) {
            m_detailArea->removeWidget(m_detail);
            m_detail->deleteLater();
            m_detail = nullptr;
        }
        m_emptyTitle->setText(m_model.items().isEmpty() ? tr_("La bóveda está vacía") : tr_("Elige un elemento"));
        m_detailArea->setCurrentWidget(m_empty);
        return;
    }
    if (m_detail && m_detail->item().id == shown->id) {
        if (!(m_detail->item() == *shown))
            m_detail->setItem(*shown); // saved: same element, same reveal and copy state
        m_detailArea->setCurrentWidget(m_detail);
        return;
    }
    if (m_detail) {
        m_detailArea->removeWidget(m_detail);
        m_detail->deleteLater();
    }
    const VaultItem item = *shown;
    m_detail = new VaultDetail(
        item,
        [this, id = item.id] {
            for (const VaultItem& i : m_model.items())
                if (i.id == id)
                    edit(i);
        },
        [this, id = item.id] {
            for (const VaultItem& i : m_model.items())
                if (i.id == id)
                    askToDelete(i);
        },
        m_board, m_detailArea);
    m_detailArea->addWidget(m_detail);
    m_detailArea->setCurrentWidget(m_detail);
}

void VaultContent::refreshOffer()
{
    m_offer->setVisible(m_model.quickUnlockUsable() && !m_model.biometrics() && !m_hideOffer);
    m_enable->setEnabled(!m_model.enablingBiometrics());
}

void VaultContent::refreshMessage()
{
    const QString text = m_model.message().value_or(QString());
    m_capsule->setText(text);
    m_capsule->setAccessibleName(text);
    m_capsule->setVisible(!text.isEmpty());
    placeCapsule();
}

void VaultContent::placeCapsule()
{
    if (!m_capsule->isVisibleTo(m_main))
        return;
    const int margin = 16;
    const int maxWidth = std::max(120, m_main->width() - 2 * margin);
    const int width = std::min(maxWidth, m_capsule->fontMetrics().horizontalAdvance(m_capsule->text()) + 30);
    const int height = m_capsule->heightForWidth(width);
    m_capsule->setGeometry((m_main->width() - width) / 2, m_main->height() - height - margin, width,
                           std::max(height, m_capsule->fontMetrics().height() + 16));
    m_capsule->raise();
}

void VaultContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCapsule();
}

bool VaultContent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_main && event->type() == QEvent::Resize)
        placeCapsule();
    return QWidget::eventFilter(watched, event);
}

void VaultContent::add(VaultItem::Kind kind)
{
    // Nothing is stored until the editor saves.
    edit(VaultItem(kind));
}

void VaultContent::edit(const VaultItem& item)
{
    if (m_editor)
        return;
    m_editor = new VaultEditor(
        item,
        [this](const VaultItem& finished) {
            if (!m_model.put(finished))
                return; // the editor stays open; the message says why
            closeEditor();
            select(finished.id);
        },
        [this] { closeEditor(); }, window());
    m_editor->open();
}

void VaultContent::closeEditor()
{
    if (!m_editor)
        return;
    VaultEditor* editor = m_editor;
    m_editor = nullptr;
    editor->hide();
    editor->deleteLater();
}

void VaultContent::openSecurity()
{
    if (m_security)
        return;
    m_security = new VaultSecurity(
        m_model, [this] { closeSecurity(); }, window());
    if (const auto& maker = agentSectionMaker())
        m_security->setAgentSection(maker(m_model));
    m_model.refreshQuickUnlock();
    m_security->open();
}

void VaultContent::closeSecurity()
{
    if (!m_security)
        return;
    VaultSecurity* sheet = m_security;
    m_security = nullptr;
    sheet->hide();
    sheet->deleteLater();
}

void VaultContent::askToDelete(const VaultItem& item)
{
    QPointer<VaultContent> self(this);
    Prompter::ask(window(), tr_("¿Eliminar este elemento?"), tr_("«%1» se quitará de la bóveda.").arg(item.title),
                  {tr_("Eliminar"), tr_("Cancelar")}, [self, item](int button) {
                      if (!self || button != 0)
                          return;
                      self->m_model.deleteItem(item);
                      self->select(std::nullopt);
                  });
}
