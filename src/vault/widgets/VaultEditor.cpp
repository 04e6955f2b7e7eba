// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultEditor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/ToolButtons.h"
#include "vault/VaultPassword.h"
#include "vault/widgets/PrivateWindow.h"
#include "vault/widgets/VaultLook.h"

namespace {

// Builds the form for one element and writes each edit straight into a working copy, m_item, so
// that saving only has to trim the title and hand over a copy. Fields are found by id: the hashes
// lead from an id to its input and buttons, and field() to the data behind them. refreshInput()
// sets the look of a secret input from m_shown, which toggleShown() and generate() change. Nothing
// here closes the dialog; saving and cancelling end in the host's callbacks.
constexpr int kGeneratedLength = 20;

QToolButton* borderless(const QString& symbol, const QString& help, QWidget* parent)
{
    QToolButton* button = ToolButtons::icon(symbol, help, parent, 0, Qt::StrongFocus);
    button->setProperty("symbol", symbol);
    return button;
}

// Decides two things: whether secret fields get the generator button, and whether the form has the
// agent checkbox. For other kinds m_agent stays null.
bool offersGenerator(VaultItem::Kind kind)
{
    return kind == VaultItem::Kind::login || kind == VaultItem::Kind::credential;
}

} // namespace

VaultEditor::VaultEditor(const VaultItem& item, std::function<void(const VaultItem&)> save,
                         std::function<void()> cancel, QWidget* parent)
    : QDialog(parent), m_item(item), m_onSave(std::move(save)), m_onCancel(std::move(cancel))
{
    setWindowTitle(VaultItem::one(item.kind));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("vault-editor"));
    resize(480, 480);
    setMinimumSize(420, 400);
    PrivateWindow::protect(this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    // Not a Tab stop of its own: Tab goes to what it holds, which it
    // scrolls into sight.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* formHost = new QWidget;
    m_form = new QFormLayout(formHost);
    m_form->setContentsMargins(16, 16, 16, 12);
    m_form->setSpacing(10);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    scroll->setWidget(formHost);
    stack->addWidget(scroll, 1);

    // Made before the field rows, since addRow() takes their parent widget from it. The text goes
    // in before the signal is connected, so filling the form triggers no handler.
    m_title = new QLineEdit(m_item.title, formHost);
    m_title->setAccessibleName(tr_("Nombre"));
    m_form->addRow(tr_("Nombre"), m_title);
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_item.title = text;
        // Uses m_save, which is null until the button bar is built, so code in this constructor
        // must not change the title before then.
        refreshSave();
    });

    // Has to run while m_addField is still null: by that addRow() tells the first filling from
    // fields added later.
    for (const VaultField& f : m_item.fields)
        addRow(f);

    auto* adders = new QHBoxLayout;
    m_addField = new QPushButton(tr_("Añadir campo"), formHost);
    m_addSecret = new QPushButton(tr_("Añadir campo secreto"), formHost);
    adders->addWidget(m_addField);
    adders->addWidget(m_addSecret);
    adders->addStretch();
    m_form->addRow(QString(), adders);
    connect(m_addField, &QPushButton::clicked, this, [this] { addField(false); });
    connect(m_addSecret, &QPushButton::clicked, this, [this] { addField(true); });

    m_notes = new QPlainTextEdit(m_item.notes, formHost);
    m_notes->setAccessibleName(tr_("Notas"));
    // Tab moves on to the next control instead of putting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    const int line = m_notes->fontMetrics().lineSpacing();
    // With a line spacing of 16 pixels the box is at least 60 and at most 140 pixels high; longer
    // notes scroll inside it.
    m_notes->setMinimumHeight(3 * line + 12);
    m_notes->setMaximumHeight(8 * line + 12);
    m_notes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_form->addRow(tr_("Notas"), m_notes);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_item.notes = m_notes->toPlainText(); });

    if (offersGenerator(m_item.kind)) {
        m_agent = new QCheckBox(tr_("Disponible para Claude y Codex (usar sin ver)"), formHost);
        // No choice and a stored false both show as unchecked. This comes before the connection,
        // so a stored false stays as it is until the box is toggled.
        m_agent->setChecked(m_item.agentAccess.value_or(false));
        auto* agentBox = new QVBoxLayout;
        agentBox->setSpacing(2);
        agentBox->addWidget(m_agent);
        agentBox->addWidget(
            VaultLook::caption(tr_("Actívalo también en los ajustes de la bóveda (el engranaje)."), formHost));
        m_form->addRow(QString(), agentBox);
        connect(m_agent, &QCheckBox::toggled, this, [this](bool on) {
            // Off clears the mark: the stored element then has no choice.
            m_item.agentAccess = on ? std::optional<bool>(true) : std::nullopt;
        });
    }

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    bar->addStretch();
    m_cancel = new QPushButton(tr_("Cancelar"), this);
    m_save = new QPushButton(tr_("Guardar"), this);
    m_save->setDefault(true);
    m_save->setAutoDefault(true);
    // Keeps Cancelar from becoming the default button when it gets the focus, so that Guardar
    // stays the default.
    m_cancel->setAutoDefault(false);
    bar->addWidget(m_cancel);
    bar->addWidget(m_save);
    stack->addLayout(bar);
    connect(m_cancel, &QPushButton::clicked, this, &VaultEditor::reject);
    connect(m_save, &QPushButton::clicked, this, &VaultEditor::doSave);
    // No signal has reported the initial title, so the button's first state is worked out here:
    // with a blank title it starts disabled.
    refreshSave();
    m_title->setFocus();
}

// Moves two indexes inwards: for a tab, a space, "My bank" and a space (10 characters) start ends
// at 2 and end at 9, which leaves 7. For three spaces start reaches 3, the second loop does not
// run and the result is empty. Other white space, such as a no-break space, stays and counts as
// text.
QString VaultEditor::trimmedTitle(const QString& title)
{
    qsizetype start = 0;
    qsizetype end = title.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(title.at(start)))
        ++start;
    while (end > start && blank(title.at(end - 1)))
        --end;
    return title.mid(start, end - start);
}

// Null for an unknown id. The pointer leads into m_item.fields and must not be kept, since
// appending a field can move the elements; the handlers therefore capture the id and look the
// field up each time.
VaultField* VaultEditor::field(const QUuid& id)
{
    for (VaultField& f : m_item.fields)
        if (f.id == id)
            return &f;
    return nullptr;
}

void VaultEditor::addRow(const VaultField& f)
{
    QWidget* host = m_title->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    auto* input = new QLineEdit(f.value, host);
    input->setAccessibleName(f.label);
    if (f.secret)
        VaultLook::makeSecret(input);
    else
        input->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    row->addWidget(input, 1);
    m_inputs.insert(f.id, input);
    // A copy for the lambdas, which outlive `f`: it may be a local of addField() or an element of
    // a list that changes later.
    const QUuid id = f.id;
    // Every change counts, typed or set through the accessibility interface;
    // the editor itself only ever sets the field's own value.
    connect(input, &QLineEdit::textChanged, this, [this, id](const QString& text) {
        if (VaultField* target = field(id))
            target->value = text;
    });
    if (f.secret) {
        auto* reveal = borderless(QStringLiteral("eye"), tr_("Mostrar"), host);
        connect(reveal, &QToolButton::clicked, this, [this, id] { toggleShown(id); });
        row->addWidget(reveal);
        m_reveals.insert(id, reveal);
        if (offersGenerator(m_item.kind)) {
            auto* wand = borderless(QStringLiteral("wand.and.stars"), tr_("Generar una contraseña segura"), host);
            connect(wand, &QToolButton::clicked, this, [this, id] { generate(id); });
            row->addWidget(wand);
            m_generators.insert(id, wand);
        }
    }
    auto* label = new QLabel(f.label, host);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(input);
    if (m_addField) {
        // Added fields go after the existing ones, before the add buttons.
        m_form->insertRow(m_addRowIndex++, label, row);
    } else {
        m_form->addRow(label, row);
        // With the title in row 0 and two fields in rows 1 and 2 this ends at 3, the row the add
        // buttons then take. The first added field goes in at 3, moves them to 4 and leaves the
        // index at 4.
        m_addRowIndex = m_form->rowCount();
    }
    // Works only once the input and the reveal button are in the hashes and the field is in
    // m_item.
    refreshInput(id);
}

void VaultEditor::addField(bool secret)
{
    VaultField f;
    f.label = secret ? tr_("Otro secreto") : tr_("Otro dato");
    f.secret = secret;
    // Appended before its row is made, because refreshInput(), called by addRow(), looks the field
    // up in m_item and would otherwise leave the button unset.
    m_item.fields.append(f);
    addRow(f);
    m_inputs.value(f.id)->setFocus();
}

void VaultEditor::refreshInput(const QUuid& id)
{
    const VaultField* f = field(id);
    QLineEdit* input = m_inputs.value(id);
    // Plain fields have neither mask nor reveal button, so there is nothing to refresh.
    if (!f || !input || !f->secret)
        return;
    const bool shown = m_shown.contains(id);
    // Shown or not, the input stays a secret one for input methods.
    VaultLook::makeSecret(input, shown);
    if (QToolButton* reveal = m_reveals.value(id)) {
        reveal->setIcon(Symbols::icon(shown ? QStringLiteral("eye.slash") : QStringLiteral("eye")));
        reveal->setProperty("symbol", shown ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
        reveal->setToolTip(shown ? tr_("Ocultar") : tr_("Mostrar"));
        reveal->setAccessibleName(reveal->toolTip());
    }
}

void VaultEditor::toggleShown(const QUuid& id)
{
    if (!m_shown.remove(id))
        m_shown.insert(id);
    refreshInput(id);
}

void VaultEditor::generate(const QUuid& id)
{
    VaultField* f = field(id);
    if (!f)
        return;
    f->value = VaultPassword::generate(kGeneratedLength);
    // setText() emits textChanged, whose handler writes the same text back into the field, so
    // input and working copy agree.
    m_inputs.value(id)->setText(f->value);
    // A generated password is shown at once, even if the field was masked, so that the user sees
    // what replaced the old value.
    m_shown.insert(id);
    refreshInput(id);
}

void VaultEditor::refreshSave()
{
    // Tests the trimmed title but leaves m_item.title as typed, so that spaces are not removed
    // under the cursor while the user is still writing.
    m_save->setEnabled(!trimmedTitle(m_item.title).isEmpty());
}

void VaultEditor::doSave()
{
    if (!m_save->isEnabled())
        return;
    // Only this copy gets the trimmed title; if the host keeps the sheet open after a save, the
    // input and the working copy still match.
    VaultItem finished = m_item;
    finished.title = trimmedTitle(finished.title);
    if (m_onSave)
        m_onSave(finished);
}

// QDialog sends Escape and the window's close button here too. The base version is not called, so
// the sheet stays visible until the host hides it, and without a callback nothing happens.
void VaultEditor::reject()
{
    if (m_onCancel)
        m_onCancel();
}
