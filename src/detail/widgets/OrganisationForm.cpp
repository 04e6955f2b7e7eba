// SPDX-License-Identifier: GPL-3.0-or-later
#include "detail/widgets/OrganisationForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "detail/widgets/PromptList.h"
#include "store/Store.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/TagChip.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

// Edits one session's record in the store (status, next step, tags, notes) and lists the session's
// prompts below it. A control's change goes through edit, which alters a copy of the stored record
// and writes it back; the store's orgChanged runs refresh, which puts the record into the controls
// again. While refresh does so, m_showing keeps the text handlers from storing what it fills in.
// The prompts come from the session, not the store, so they are rebuilt apart, when setSession
// brings a different list.
constexpr Status statuses[] = {Status::pendiente, Status::enCurso, Status::bloqueada, Status::terminada,
                               Status::archivada};

QString statusSymbol(Status status)
{
    switch (status) {
    case Status::pendiente:
        return u"circle"_s;
    case Status::enCurso:
        return u"circle.lefthalf.filled"_s;
    case Status::bloqueada:
        return u"exclamationmark.octagon"_s;
    case Status::terminada:
        return u"checkmark.circle.fill"_s;
    case Status::archivada:
        return u"archivebox"_s;
    }
    return QString();
}

// A text field that grows with its lines.
void growWithText(QPlainTextEdit* edit, int minimum)
{
    const auto fit = [edit, minimum] {
        const QFontMetrics metrics(edit->font());
        // A plain text edit's document gives its height in lines, not pixels, hence the product
        // with the line spacing. At a spacing of 16, three lines take 3 * 16 + 12 = 60; a single
        // one would take 28 and gets the minimum of 30 that the next step asks for.
        const int lines = std::max(1, int(edit->document()->size().height()));
        edit->setFixedHeight(std::max(minimum, lines * metrics.lineSpacing() + 12));
    };
    QObject::connect(edit->document(), &QTextDocument::contentsChanged, edit, fit);
    // The signal comes only with a change, so the first height is set by hand.
    fit();
}

// Replaces the text of an editor only when it differs, so cursor, selection
// and focus stay while the user types.
void showText(QPlainTextEdit* edit, const QString& text)
{
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}

} // namespace

OrganisationForm::OrganisationForm(Store& store, const SessionInfo& session, QWidget* parent)
    : QWidget(parent), m_store(store), m_session(session)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);

    m_status = new QComboBox(this);
    // The array's order is the list's order. Each item carries its status as a number, which the
    // pick and refresh both go by, so reordering the array breaks neither.
    for (Status status : statuses)
        m_status->addItem(Symbols::icon(statusSymbol(status)), statusLabel(status), int(status));
    m_status->setAccessibleName(tr_("Estado"));
    // Activated comes from the user's pick alone, not from setCurrentIndex, so this handler needs
    // no m_showing check.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        const auto status = Status(m_status->itemData(index).toInt());
        edit([status](Org& o) {
            o.status = status;
            o.statusSet = true;
        });
    });
    form->addRow(tr_("Estado"), m_status);

    m_nextStep = new QPlainTextEdit(this);
    m_nextStep->setPlaceholderText(tr_("¿Qué falta por hacer en esta tarea?"));
    m_nextStep->setAccessibleName(tr_("Siguiente paso"));
    m_nextStep->setTabChangesFocus(true);
    m_nextStep->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    growWithText(m_nextStep, 30);
    connect(m_nextStep, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing)
            return;
        const QString text = m_nextStep->toPlainText();
        // The text can be captured by reference because edit calls the change before it returns.
        edit([&text](Org& o) { o.nextStep = text; }, Typed::yes);
    });
    form->addRow(tr_("Siguiente paso"), m_nextStep);

    auto* tags = new QWidget(this);
    auto* tagsColumn = new QVBoxLayout(tags);
    tagsColumn->setContentsMargins(0, 0, 0, 0);
    m_tagRow = new QWidget(tags);
    m_tagLayout = new QHBoxLayout(m_tagRow);
    m_tagLayout->setContentsMargins(0, 0, 0, 0);
    m_tagLayout->setSpacing(6);
    // This stretch stays the last item: it holds the chips to the left, and rebuildTags counts on
    // it.
    m_tagLayout->addStretch(1);
    tagsColumn->addWidget(m_tagRow);
    m_newTag = new QLineEdit(tags);
    m_newTag->setPlaceholderText(tr_("Añadir etiqueta y Enter"));
    m_newTag->setAccessibleName(tr_("Añadir etiqueta"));
    m_newTag->setMaximumWidth(220);
    connect(m_newTag, &QLineEdit::returnPressed, this, &OrganisationForm::submitTag);
    tagsColumn->addWidget(m_newTag);
    form->addRow(tr_("Etiquetas"), tags);
    column->addLayout(form);

    auto* notesHeading = new QLabel(tr_("Notas"), this);
    notesHeading->setFont(TypeScale::body(QFont::Bold));
    column->addWidget(notesHeading);
    m_notes = new QPlainTextEdit(this);
    m_notes->setMinimumHeight(120);
    m_notes->setAccessibleName(tr_("Notas"));
    m_notes->setTabChangesFocus(true);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing)
            return;
        const QString text = m_notes->toPlainText();
        edit([&text](Org& o) { o.notes = text; }, Typed::yes);
    });
    column->addWidget(m_notes);

    m_promptsHeading = new QLabel(this);
    m_promptsHeading->setTextFormat(Qt::PlainText);
    m_promptsHeading->setFont(TypeScale::body(QFont::Bold));
    column->addWidget(m_promptsHeading);
    m_prompts = new PromptListView(this);
    if (m_store.platform().copyText)
        m_prompts->copyText = m_store.platform().copyText;
    column->addWidget(m_prompts);
    column->addStretch(1);

    connect(&m_store, &Store::orgChanged, this, &OrganisationForm::refresh);
    refresh();
    rebuildPrompts();
}

template <typename Change>
void OrganisationForm::edit(Change change, Typed typed)
{
    // Read anew for each change and written back whole, so a change to one field keeps what the
    // others hold in the store by then.
    Org o = m_store.orgFor(m_session.id);
    change(o);
    // Keystrokes are written off the GUI thread; picks and tags at once.
    if (typed == Typed::yes)
        m_store.setOrgTyped(m_session.id, o);
    else
        m_store.setOrg(m_session.id, o);
}

void OrganisationForm::setSession(const SessionInfo& session)
{
    // Compared before m_session is replaced; afterwards the two lists would always be equal.
    const bool promptsChanged = session.prompts != m_session.prompts;
    m_session = session;
    refresh();
    if (promptsChanged)
        rebuildPrompts();
}

void OrganisationForm::refresh()
{
    m_showing = true;
    const Org org = m_store.orgFor(m_session.id);
    // The status shown is the store's effective one for the session, which need not be the status
    // field of the record. One that is not in the list would give index -1 and leave the box
    // without a choice.
    const Status shown = m_store.effectiveStatus(m_session);
    m_status->setCurrentIndex(m_status->findData(int(shown)));
    showText(m_nextStep, org.nextStep);
    showText(m_notes, org.notes);
    // Chips are rebuilt only for a changed list, so typing in the notes does not recreate them at
    // each refresh.
    if (org.tags != m_shownTags)
        rebuildTags(org.tags);
    m_showing = false;
}

void OrganisationForm::rebuildTags(const QStringList& tags)
{
    m_shownTags = tags;
    // Stops at one item, the stretch. Taking an item from the layout does not delete its widget,
    // so the chip and its item are deleted separately.
    while (m_tagLayout->count() > 1) {
        QLayoutItem* item = m_tagLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (const QString& tag : tags) {
        auto* chip = new TagChip(
            tag, [this, tag] { removeTag(tag); }, m_tagRow);
        // Inserted just before the stretch, which keeps the tags' order: the first chip goes to
        // index 0, the second to 1.
        m_tagLayout->insertWidget(m_tagLayout->count() - 1, chip);
    }
    m_tagRow->setVisible(!tags.isEmpty());
}

void OrganisationForm::submitTag()
{
    QStringView typed(m_newTag->text());
    while (!typed.isEmpty() && (typed.front() == u' ' || typed.front() == u'\t'))
        typed = typed.sliced(1);
    while (!typed.isEmpty() && (typed.back() == u' ' || typed.back() == u'\t'))
        typed.chop(1);
    const QString tag = typed.toString();
    // Only spaces and tabs at the ends are cut, so blank input adds nothing. A tag already there
    // is not added twice; the comparison minds case. The field is emptied in either case.
    if (!tag.isEmpty() && !m_store.orgFor(m_session.id).tags.contains(tag))
        edit([&tag](Org& o) { o.tags.append(tag); });
    m_newTag->clear();
}

void OrganisationForm::removeTag(const QString& tag)
{
    edit([&tag](Org& o) { o.tags.removeAll(tag); });
}

void OrganisationForm::rebuildPrompts()
{
    // The count in the heading and the list are set together from the same session, so they agree.
    m_promptsHeading->setText(tr_("Lo que pediste en esta sesión (%1)").arg(m_session.prompts.size()));
    m_prompts->setPrompts(m_session.prompts);
}
