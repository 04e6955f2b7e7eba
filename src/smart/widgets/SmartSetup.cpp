// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/widgets/SmartSetup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include "base/L10n.h"
#include "smart/widgets/ModelPicker.h"
#include "smart/widgets/SmartLook.h"
#include "ui/Badges.h"
#include "ui/widgets/BadgeView.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

// Lays out the tool, model and warning rows as a two-column form and keeps them in step with
// engines that live outside it. The constructor only builds; titles, checked choices and visible
// rows come from sync(), so setMode() has to be called before the form means anything. A click or
// a model pick takes one path: write through the binding, sync() from what the binding then
// returns, and emit changed(). Both binding functions must be filled, since they are called
// without a test.
SmartSetup::SmartSetup(Binding binding, QWidget* parent)
    : QWidget(parent), m_binding(std::move(binding)), m_form(new QGridLayout(this))
{
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setHorizontalSpacing(12);
    m_form->setVerticalSpacing(10);
    m_form->setColumnStretch(1, 1);
    int row = 0;
    // A titled row: the title right-aligned before its field.
    auto addRow = [&](QLabel* title, QWidget* field) {
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        title->setBuddy(field);
        m_form->addWidget(title, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_form->addWidget(field, row, 1);
        ++row;
    };
    // Spans both columns; the row counter is shared with addRow, so calls to the two helpers stack
    // in the order they are written.
    auto addWide = [&](QWidget* field) { m_form->addWidget(field, row++, 0, 1, 2); };

    auto* tools = new QWidget(this);
    auto* toolLines = new QVBoxLayout(tools);
    toolLines->setContentsMargins(0, 0, 0, 0);
    toolLines->setSpacing(6);
    m_tools = new QButtonGroup(this);
    auto choice = [&](Family family, Source source) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* radio = new QRadioButton(tools);
        const Badges::FamilyBadge badge = Badges::familyBadge(family, false);
        // The radio button has no text of its own, as the badge beside it shows the name, so a
        // screen reader needs the name set here.
        radio->setAccessibleName(badge.text);
        line->addWidget(radio);
        line->addWidget(new BadgeView(badge, tools));
        line->addStretch(1);
        toolLines->addLayout(line);
        // The source's number serves as the button's id, which lets the click handler turn the id
        // straight back into a Source.
        m_tools->addButton(radio, int(source));
        return radio;
    };
    m_claude = choice(Family::claude, Source::claude);
    m_openai = choice(Family::openai, Source::codex);
    // idClicked comes from clicks and not from setChecked(), so sync() can set the choices without
    // calling chooseTool() again.
    connect(m_tools, &QButtonGroup::idClicked, this, [this](int id) { chooseTool(Source(id)); });
    m_toolTitle = new QLabel(this);
    addRow(m_toolTitle, tools);

    m_simpleRow = new QWidget(this);
    auto* simpleLine = new QHBoxLayout(m_simpleRow);
    simpleLine->setContentsMargins(0, 0, 0, 0);
    // Starts with the same family as m_simpleFamily, because sync() builds another badge only when
    // the family differs from that field.
    m_simpleBadge = new BadgeView(Badges::familyBadge(Family::claude, false), m_simpleRow);
    simpleLine->addWidget(m_simpleBadge);
    simpleLine->addStretch(1);
    m_simpleTitle = new QLabel(tr_("Tareas simples con"), this);
    addRow(m_simpleTitle, m_simpleRow);

    m_note = new TintLabel(SmartSetupRules::handOverNote(), TypeScale::caption2(), u"secondary"_s, this);
    m_note->setWordWrap(true);
    m_note->setSymbol(u"info.circle"_s, 12);
    addWide(m_note);

    m_complexPicker = new ModelPicker(tr_("Modelo para tareas complejas"), this);
    m_complexTitle = new QLabel(tr_("Modelo para tareas complejas"), this);
    addRow(m_complexTitle, m_complexPicker);
    m_complexPicker->onPick([this](const QString& m) { pickModel(true, m); });
    m_simplePicker = new ModelPicker(tr_("Modelo para tareas simples"), this);
    m_simplePickerTitle = new QLabel(tr_("Modelo para tareas simples"), this);
    addRow(m_simplePickerTitle, m_simplePicker);
    m_simplePicker->onPick([this](const QString& m) { pickModel(false, m); });

    m_warning = new TintLabel(SmartSetupRules::missingToolWarning(), TypeScale::callout(), u"orange"_s, this);
    m_warning->setSymbol(u"exclamationmark.triangle.fill"_s, 13);
    m_warning->setWordWrap(true);
    addWide(m_warning);
}

SmartSetup::~SmartSetup() = default;

void SmartSetup::setMode(SmartMode mode, const SmartSetupRules::Installed& installed)
{
    // Both values are stored before sync(), which reads the mode for the titles and rows and the
    // installed tools for the warning.
    m_mode = mode;
    m_installed = installed;
    sync();
}

void SmartSetup::sync()
{
    const SmartSetupRules::Engines e = m_binding.get();
    const bool mixed = m_mode == SmartMode::mixto;
    m_toolTitle->setText(SmartSetupRules::toolGroupTitle(m_mode));
    m_claude->parentWidget()->setAccessibleName(SmartSetupRules::toolGroupTitle(m_mode));
    const std::optional<Source> chosen = SmartSetupRules::chosenTool(e.complex);
    {
        // A ChatGPT engine selects neither choice.
        m_tools->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, so an old choice would
        // stay marked when neither applies. An empty `chosen` equals neither source and clears
        // both.
        m_claude->setChecked(chosen == Source::claude);
        m_openai->setChecked(chosen == Source::codex);
        m_tools->setExclusive(true);
    }
    // The separate tool for simple tasks and its note belong to the mixed mode; in the other mode
    // these rows disappear while both model pickers stay.
    m_simpleTitle->setVisible(mixed);
    m_simpleRow->setVisible(mixed);
    m_note->setVisible(mixed);
    const Family family = SmartSetupRules::simpleFamily(e.simple);
    if (family != m_simpleFamily) {
        m_simpleFamily = family;
        auto* badge = new BadgeView(Badges::familyBadge(family, false), m_simpleRow);
        m_simpleRow->layout()->replaceWidget(m_simpleBadge, badge);
        delete m_simpleBadge;
        m_simpleBadge = badge;
    }
    m_simpleRow->setAccessibleName(Badges::familyBadge(family, false).text);
    m_complexPicker->showModels(e.complex.source, e.complex.model);
    m_simplePicker->showModels(e.simple.source, e.simple.model);
    m_warning->setVisible(SmartSetupRules::showsWarning(m_installed, e.complex, e.simple));
}

void SmartSetup::chooseTool(Source source)
{
    // Both engines are replaced by what the rules give for this mode and tool, so models picked
    // earlier last only if the rules return them.
    m_binding.set(SmartSetupRules::chooseTool(m_mode, source));
    sync();
    // Emitted last, so a listener that reads the engines or this form finds the new choice already
    // in place.
    Q_EMIT changed();
}

void SmartSetup::pickModel(bool complex, const QString& model)
{
    // Works on a copy of both engines and changes one model in it: with `complex` true only
    // e.complex.model differs, and the other engine and both sources go back as they were read.
    SmartSetupRules::Engines e = m_binding.get();
    (complex ? e.complex : e.simple).model = model;
    m_binding.set(e);
    sync();
    Q_EMIT changed();
}
