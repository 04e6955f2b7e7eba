// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultDetail.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/ToolButtons.h"
#include "ui/widgets/TypeScale.h"
#include "vault/widgets/VaultLook.h"

namespace {

// Builds the page that shows one vault element and keeps its buttons in step with two pieces of
// state: the set of revealed field ids and the id last copied. rebuild() makes the widgets from
// the item and files them in hashes by field id; refreshField() then sets a field's text and
// symbols from that state. toggleReveal() and copy() change the state first and refresh
// afterwards, without building anything anew. setItem() replaces the item and rebuilds; the state
// is kept by id and not in the widgets, so it outlives them.
constexpr double kClearAfterSeconds = 30.0;

// The symbol's name is kept as a property beside the icon, because a QIcon cannot be asked which
// symbol it was made from. setSymbol() has to change both together.
QToolButton* borderless(const QString& symbol, const QString& help, QWidget* parent)
{
    QToolButton* button = ToolButtons::icon(symbol, help, parent, 16, Qt::StrongFocus);
    button->setProperty("symbol", symbol);
    return button;
}

void setSymbol(QToolButton* button, const QString& symbol, const QString& help)
{
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setProperty("symbol", symbol);
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

VaultDetail::VaultDetail(const VaultItem& item, std::function<void()> edit, std::function<void()> remove,
                         ClipboardAccess board, QWidget* parent)
    : QWidget(parent), m_item(item), m_edit(std::move(edit)), m_remove(std::move(remove)), m_board(std::move(board))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Not a Tab stop of its own: Tab goes to what it holds, which it
    // scrolls into sight.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    // Made without a parent, since the scroll area takes ownership in setWidget(). With the
    // horizontal bar off and the widget resizable, the body follows the viewport's width and long
    // values wrap.
    m_body = new QWidget;
    scroll->setWidget(m_body);
    m_stack = new QVBoxLayout(m_body);
    m_stack->setContentsMargins(20, 20, 20, 20);
    m_stack->setSpacing(14);
    rebuild();
}

// Ten bullets whatever the length of the secret: a value of 4 characters and one of 40 look the
// same.
QString VaultDetail::mask()
{
    return QString(10, QChar(0x2022));
}

void VaultDetail::setItem(const VaultItem& item)
{
    m_item = item;
    rebuild();
}

// Null for a field without a row, such as one with an empty value. The label is good only until
// the next rebuild().
QLabel* VaultDetail::valueLabel(const QUuid& field) const
{
    return m_values.value(field);
}

QToolButton* VaultDetail::revealButton(const QUuid& field) const
{
    return m_reveals.value(field);
}

QToolButton* VaultDetail::copyButton(const QUuid& field) const
{
    return m_copies.value(field);
}

namespace {

// A word-wrapped label whose natural width is its text on one line and
// whose height follows the width it is given.
class WrappedTitle final : public QLabel
{
public:
    using QLabel::QLabel;

    // The text on one line, both margins and 4 pixels to spare: a text 100 pixels wide with no
    // margin asks for 104, and for the height it takes at 104.
    QSize sizeHint() const override
    {
        const int natural = fontMetrics().horizontalAdvance(text()) + 2 * margin() + 4;
        return {natural, heightForWidth(natural)};
    }
    // Lets a crowded row squeeze the title to six average characters, or to its natural width if
    // that is less: with characters of 8 pixels the limit is 48, so 104 becomes 48 and 30 stays
    // 30.
    QSize minimumSizeHint() const override
    {
        const int narrow = std::min(sizeHint().width(), 6 * fontMetrics().averageCharWidth());
        return {narrow, heightForWidth(narrow)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Room for every line at this width.
        const int needed = heightForWidth(width());
        // Set only on a change, as a new minimum makes the layout run again, which may lead back
        // here.
        if (minimumHeight() != needed)
            setMinimumHeight(needed);
    }
};

} // namespace

void VaultDetail::rebuild()
{
    // takeAt(0) hands over the layout item but not the widget it wraps, so both are disposed of.
    // Widgets go through deleteLater(), because the host's edit callback may call setItem() while
    // the clicked button is still sending its signal.
    while (QLayoutItem* child = m_stack->takeAt(0)) {
        if (QWidget* w = child->widget())
            w->deleteLater();
        else if (QLayout* l = child->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (inner->widget())
                    inner->widget()->deleteLater();
                delete inner;
            }
        }
        // Frees the item itself. For the stretch at the end, which is neither widget nor layout,
        // this is all there is to do.
        delete child;
    }
    // These point at widgets now due for deletion; a field that gets no new row would otherwise
    // keep its old entry.
    m_values.clear();
    m_reveals.clear();
    m_copies.clear();
    m_agent = nullptr;
    m_notesHeading = nullptr;

    auto* header = new QWidget(m_body);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    // The title with the kind's symbol right after it: as wide as its text
    // while there is room, wrapped into as many lines as it needs when the
    // row is crowded, never cut.
    auto* title = new WrappedTitle(header);
    title->setText(m_item.title);
    // Shown as typed: a title holding HTML tags would otherwise be taken for rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(TypeScale::title2());
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    headerRow->addWidget(title, 0, Qt::AlignVCenter);
    headerRow->addWidget(
        VaultLook::symbol(VaultItem::symbol(m_item.kind), 18, palette().color(QPalette::Highlight), header), 0,
        Qt::AlignVCenter);
    headerRow->addStretch(1);
    if (m_item.availableToAgents()) {
        m_agent = VaultLook::symbol(QStringLiteral("terminal"), 16, VaultLook::secondary(this), header);
        const QString help = tr_("Disponible para Claude y Codex (usar sin ver)");
        m_agent->setToolTip(help);
        m_agent->setAccessibleName(help);
        headerRow->addWidget(m_agent);
    }
    auto* edit = new QPushButton(tr_("Editar"), header);
    auto* remove = new QPushButton(tr_("Eliminar"), header);
    QPalette danger = remove->palette();
    danger.setColor(QPalette::ButtonText, VaultLook::red());
    remove->setPalette(danger);
    connect(edit, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a host without an edit action may pass
        // none.
        if (m_edit)
            m_edit();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_remove)
            m_remove();
    });
    headerRow->addWidget(edit);
    headerRow->addWidget(remove);
    m_stack->addWidget(header);

    for (const VaultField& field : m_item.fields) {
        // No row also means no entry in the hashes, which is how refreshField() and toggleReveal()
        // recognise such a field.
        if (field.value.isEmpty())
            continue;
        auto* block = new QWidget(m_body);
        auto* blockStack = new QVBoxLayout(block);
        blockStack->setContentsMargins(0, 0, 0, 0);
        blockStack->setSpacing(2);
        blockStack->addWidget(VaultLook::caption(field.label, block));
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        // Gets its text only from refreshField() below, so a secret is masked from the start.
        // Unlike the title and the notes, it is not made selectable.
        auto* value = new QLabel(block);
        value->setTextFormat(Qt::PlainText);
        value->setFont(TypeScale::monoBody());
        value->setWordWrap(true);
        value->setAccessibleName(field.label);
        row->addWidget(value, 1);
        m_values.insert(field.id, value);
        if (field.secret) {
            auto* reveal = borderless(QStringLiteral("eye"), tr_("Mostrar"), block);
            connect(reveal, &QToolButton::clicked, this, [this, id = field.id] { toggleReveal(id); });
            row->addWidget(reveal);
            m_reveals.insert(field.id, reveal);
        }
        auto* copy =
            borderless(QStringLiteral("doc.on.doc"), tr_("Copiar (se borra del portapapeles en 30 segundos)"), block);
        // `this->` is needed because the local button `copy` hides the method of that name. The id
        // is captured by value, as setItem() replaces the list `field` refers into.
        connect(copy, &QToolButton::clicked, this, [this, id = field.id] { this->copy(id); });
        row->addWidget(copy);
        m_copies.insert(field.id, copy);
        blockStack->addLayout(row);
        blockStack->addWidget(divider(block));
        m_stack->addWidget(block);
        // Comes after the inserts, because refreshField() finds the widgets through the hashes.
        refreshField(field);
    }

    if (!m_item.notes.isEmpty()) {
        m_notesHeading = VaultLook::caption(tr_("Notas"), m_body);
        m_stack->addWidget(m_notesHeading);
        auto* notes = new QLabel(m_item.notes, m_body);
        notes->setTextFormat(Qt::PlainText);
        notes->setWordWrap(true);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_stack->addWidget(notes);
    }
    m_copiedLine = VaultLook::caption(tr_("Copiado. Se borrará del portapapeles en 30 segundos."), m_body);
    m_copiedLine->setVisible(m_copied.has_value());
    m_stack->addWidget(m_copiedLine);
    m_stack->addStretch();
}

void VaultDetail::refreshField(const VaultField& field)
{
    QLabel* value = m_values.value(field.id);
    if (!value)
        return;
    const bool shown = !field.secret || m_revealed.contains(field.id);
    value->setText(shown ? field.value : mask());
    if (QToolButton* reveal = m_reveals.value(field.id)) {
        if (shown)
            setSymbol(reveal, QStringLiteral("eye.slash"), tr_("Ocultar"));
        else
            setSymbol(reveal, QStringLiteral("eye"), tr_("Mostrar"));
    }
    // An empty m_copied equals no id, so before the first copy the button shows doc.on.doc.
    if (QToolButton* copy = m_copies.value(field.id))
        setSymbol(copy, m_copied == field.id ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                  tr_("Copiar (se borra del portapapeles en 30 segundos)"));
}

void VaultDetail::toggleReveal(const QUuid& id)
{
    // Only fields with a reveal button can be toggled, so ids of plain, empty or unknown fields
    // never enter m_revealed.
    if (!m_reveals.contains(id))
        return;
    // remove() tells whether the id was there: if so it is now hidden, if not it is added and
    // shown.
    if (!m_revealed.remove(id))
        m_revealed.insert(id);
    for (const VaultField& field : m_item.fields)
        if (field.id == id)
            refreshField(field);
}

void VaultDetail::copy(const QUuid& id)
{
    for (const VaultField& field : m_item.fields) {
        if (field.id != id || field.value.isEmpty())
            continue;
        // The 30 seconds are also spelled out in the copy tooltip, set in two places, and in the
        // copied line; a change of the constant needs those texts changed too.
        SecretClipboard::copy(field.value, m_board, kClearAfterSeconds);
        m_copied = id;
        // Goes over all fields, because the one copied before has to lose its checkmark.
        for (const VaultField& f : m_item.fields)
            refreshField(f);
        m_copiedLine->show();
        return;
    }
}
