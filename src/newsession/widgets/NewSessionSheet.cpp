// SPDX-License-Identifier: GPL-3.0-or-later
#include "newsession/widgets/NewSessionSheet.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "newsession/DefaultModelLoad.h"
#include "ui/widgets/BadgeView.h"
#include "newsession/widgets/SheetLook.h"
#include "settings/Settings.h"
#include "smart/SmartDefaults.h"
#include "smart/widgets/SmartSetup.h"
#include "store/Store.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/Badges.h"
#include "ui/widgets/Prompter.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/TypeScale.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

// Builds the sheet for a new session and keeps it in step with m_form, which holds the name,
// folder, mode, engines and model. A handler writes the user's change into the form, and those
// that affect other rows then call refresh(), which copies the form and the store's state back to
// the widgets. Because that copying can set off the same signals, handlers and setters compare
// values first, which ends the loop. create() asks the form once more whether the request is
// allowed, passes it to the store and closes the sheet.
constexpr int sheetWidth = 560;

// The form has an Engine type of its own; the store's calls and the smart rows take the global
// one.
Engine engineOf(const NewSessionForm::Engine& e)
{
    return Engine{e.source, e.model};
}

} // namespace

// The order matters: the widgets are built first, then connected, and only then is the form given
// its starting values. refresh() touches nearly every widget, so it must not run before all of
// them exist.
NewSessionSheet::NewSessionSheet(Store& store, WindowModel* model, QWidget* parent)
    : QDialog(parent), m_store(store), m_window(model), m_form(&SmartDefaults::simpleModel),
      m_defaults(new DefaultModelLoad(this))
{
    setWindowTitle(tr_("Nueva sesión"));
    setAccessibleName(tr_("Nueva sesión"));
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself when it closes, so it has to be created on the heap, and callbacks
    // that may outlive it need a guarded pointer, as in chooseFolder().
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(sheetWidth);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(16);

    auto* title = new QLabel(tr_("Nueva sesión"), this);
    title->setFont(TypeScale::title2());
    outer->addWidget(title);

    auto* group = new QFrame(this);
    group->setObjectName(u"newSessionForm"_s);
    group->setFrameShape(QFrame::StyledPanel);
    auto* form = new QFormLayout(group);
    form->setContentsMargins(14, 12, 14, 12);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    outer->addWidget(group);

    m_name = new QLineEdit(group);
    m_name->setPlaceholderText(tr_("Ej.: Página de mi tienda"));
    m_name->setAccessibleName(tr_("Nombre"));
    form->addRow(tr_("Nombre"), m_name);

    auto* folderRow = new QWidget(group);
    auto* folderLine = new QHBoxLayout(folderRow);
    folderLine->setContentsMargins(0, 0, 0, 0);
    folderLine->setSpacing(8);
    m_folder = new QLabel(folderRow);
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folder->setForegroundRole(QPalette::PlaceholderText);
    // With the Ignored policy the length of the path has no say in the row's width; the label
    // takes whatever space the button beside it leaves.
    m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_folder->setAccessibleDescription(tr_("Carpeta"));
    folderLine->addWidget(m_folder, 1);
    m_choose = new QToolButton(folderRow);
    m_choose->setText(tr_("Cambiar…"));
    m_choose->setAccessibleName(tr_("Cambiar carpeta"));
    m_choose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    folderLine->addWidget(m_choose);
    m_resetFolder = new QToolButton(folderRow);
    m_resetFolder->setAutoRaise(true);
    m_resetFolder->setToolTip(tr_("Volver a la carpeta predeterminada"));
    m_resetFolder->setAccessibleName(tr_("Volver a la carpeta predeterminada"));
    folderLine->addWidget(m_resetFolder);
    form->addRow(tr_("Carpeta"), folderRow);

    m_hint = new QWidget(group);
    auto* hintLine = new QHBoxLayout(m_hint);
    hintLine->setContentsMargins(0, 0, 0, 0);
    hintLine->setSpacing(5);
    m_hintIcon = new QLabel(m_hint);
    hintLine->addWidget(m_hintIcon);
    m_hintText = new QLabel(m_hint);
    m_hintText->setTextFormat(Qt::PlainText);
    m_hintText->setWordWrap(true);
    m_hintText->setFont(TypeScale::caption());
    m_hintText->setForegroundRole(QPalette::PlaceholderText);
    hintLine->addWidget(m_hintText, 1);
    form->addRow(QString(), m_hint);

    auto* modeRow = new QWidget(group);
    auto* modeLine = new QHBoxLayout(modeRow);
    modeLine->setContentsMargins(0, 0, 0, 0);
    modeLine->setSpacing(0);
    m_modes = new QButtonGroup(this);
    // The numeric value of each mode becomes its button's id in the group. The toggle handler
    // casts the id back to a mode, and refresh() finds the button by it. One of the modes must
    // have the value 0, since button(0) is used below without a null check.
    const struct
    {
        const char* text;
        const char* symbol;
        NewSessionForm::Mode mode;
    } modes[] = {
        {"Normal", "terminal", NewSessionForm::Mode::normal},
        {"Modo ahorro (beta)", "leaf.fill", NewSessionForm::Mode::saving},
        {"Modo mixto (beta)", "arrow.triangle.swap", NewSessionForm::Mode::mixed},
    };
    for (const auto& m : modes) {
        auto* b = new QToolButton(modeRow);
        b->setText(tr_(m.text));
        b->setAccessibleName(tr_(m.text));
        // The symbol's name stays with the button so that tintSymbols() can draw the icon again in
        // another colour.
        b->setProperty("symbol", QString::fromLatin1(m.symbol));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_modes->addButton(b, int(m.mode));
        modeLine->addWidget(b);
    }
    m_modes->button(0)->setChecked(true);
    tintSymbols();
    form->addRow(tr_("Modo"), modeRow);

    m_modeDescription = new QLabel(group);
    m_modeDescription->setTextFormat(Qt::PlainText);
    m_modeDescription->setWordWrap(true);
    m_modeDescription->setFont(TypeScale::caption());
    m_modeDescription->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(QString(), m_modeDescription);

    // The engine rows of the smart modes are a view of their own.
    m_smartSlot = new QWidget(group);
    m_smartSlot->setObjectName(u"smartSetupSlot"_s);
    auto* smartLayout = new QVBoxLayout(m_smartSlot);
    smartLayout->setContentsMargins(0, 0, 0, 0);
    // The smart rows keep no engines for the sheet to collect: the first function reads both from
    // m_form and the second writes both back. create() can therefore take them straight from the
    // form.
    m_smartSetup =
        new SmartSetup({[this] {
                            return SmartSetupRules::Engines{engineOf(m_form.complex), engineOf(m_form.simple)};
                        },
                        [this](const SmartSetupRules::Engines& e) {
                            m_form.complex = NewSessionForm::Engine{e.complex.source, e.complex.model};
                            m_form.simple = NewSessionForm::Engine{e.simple.source, e.simple.model};
                        }},
                       m_smartSlot);
    smartLayout->addWidget(m_smartSetup);
    connect(m_smartSetup, &SmartSetup::changed, this, &NewSessionSheet::refresh);
    form->addRow(m_smartSlot);

    m_normalRows = new QWidget(group);
    auto* normalForm = new QFormLayout(m_normalRows);
    normalForm->setContentsMargins(0, 0, 0, 0);
    normalForm->setHorizontalSpacing(12);
    normalForm->setVerticalSpacing(10);
    normalForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* tools = new QWidget(m_normalRows);
    auto* toolLines = new QVBoxLayout(tools);
    toolLines->setContentsMargins(0, 0, 0, 0);
    toolLines->setSpacing(6);
    // Builds one tool row and hands its radio button and "not installed" label back through the
    // reference parameters. Both radio buttons have the same parent, which makes them exclusive
    // without a button group.
    auto toolChoice = [&](Family family, Source source, QRadioButton*& radio, QLabel*& missing) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        radio = new QRadioButton(tools);
        radio->setAccessibleName(NewSessionForm::toolName(source));
        line->addWidget(radio);
        auto* badge = new BadgeView(Badges::familyBadge(family, false), tools);
        line->addWidget(badge);
        missing = new QLabel(tr_("(no instalado)"), tools);
        missing->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(missing);
        line->addStretch(1);
        toolLines->addLayout(line);
        connect(radio, &QRadioButton::toggled, this, [this, source](bool on) {
            // Changing tool toggles two buttons, one off and one on, and only the second counts.
            // The source check also ignores the setChecked() made by refresh() when the form
            // already has this source.
            if (on && m_form.source != source) {
                m_form.setSource(source);
                refresh();
            }
        });
    };
    toolChoice(Family::claude, Source::claude, m_claude, m_claudeMissing);
    toolChoice(Family::openai, Source::codex, m_codex, m_codexMissing);
    normalForm->addRow(tr_("Iniciar con"), tools);
    m_model = new QComboBox(m_normalRows);
    m_model->setAccessibleName(tr_("Modelo"));
    m_model->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_model->setMinimumContentsLength(24);
    normalForm->addRow(tr_("Modelo"), m_model);
    form->addRow(m_normalRows);

    // Returns the whole row and sets the label through the reference, so refresh() can hide icon
    // and text together while the message is changed on its own.
    auto warningLine = [this](QLabel*& text) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* icon = new QLabel(row);
        icon->setPixmap(SheetLook::tinted(u"exclamationmark.triangle.fill"_s, SheetLook::orange(), 14));
        line->addWidget(icon, 0, Qt::AlignTop);
        text = new QLabel(row);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(TypeScale::callout());
        QPalette p = text->palette();
        p.setColor(QPalette::WindowText, SheetLook::orange());
        text->setPalette(p);
        line->addWidget(text, 1);
        return row;
    };
    m_problem = warningLine(m_problemText);
    outer->addWidget(m_problem);
    m_full = warningLine(m_fullText);
    m_fullText->setText(NewSessionForm::terminalsFullMessage());
    outer->addWidget(m_full);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr_("Cancelar"), this);
    // Push buttons in a dialog are auto-default, so with focus on this one Enter would cancel.
    // Turning that off leaves Enter to the create button.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_create = new QPushButton(tr_("Crear y abrir"), this);
    m_create->setDefault(true);
    buttons->addWidget(m_create);
    outer->addLayout(buttons);

    // Typed or set through the accessibility interface; the sheet's own
    // setText of the form's name changes nothing.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == m_form.name)
            return;
        m_form.name = text;
        refresh();
    });
    connect(m_choose, &QToolButton::clicked, this, &NewSessionSheet::chooseFolder);
    connect(m_resetFolder, &QToolButton::clicked, this, [this] {
        m_form.useDefaultFolder();
        refresh();
    });
    connect(m_modes, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // The group reports the button going off as well as the one coming on. From normal to
        // saving, the first report is dropped because on is false, and the second changes the
        // form. When refresh() checks a button to match the form, the ids are equal and nothing
        // more happens.
        if (on && int(m_form.mode()) != id) {
            m_form.setMode(NewSessionForm::Mode(id));
            refresh();
        }
    });
    // activated comes only from a choice by the user, so the setCurrentIndex() in rebuildModels()
    // never writes to the form.
    connect(m_model, &QComboBox::activated, this,
            [this](int row) { m_form.model = m_model->itemData(row).toString(); });
    connect(m_defaults, &DefaultModelLoad::arrived, this, [this](Source source) {
        // Sources are compared only as claude or not claude. If codex arrives while the form is on
        // claude, the test is false == true and the list stays; a result for the tool on show
        // rebuilds it.
        if ((source == Source::claude) == (m_form.source == Source::claude))
            rebuildModels();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewSessionSheet::create);
    connect(&m_store, &Store::toolsChanged, this, &NewSessionSheet::refresh);
    connect(&m_store, &Store::terminalsChanged, this, &NewSessionSheet::refresh);
    connect(&Settings::shared(), &Settings::changed, this, [this](SettingKey key) {
        if (key == SettingKey::newSessionBase)
            refresh();
    });
    // Opening or closing a tab changes the count behind the "terminals full" warning and the
    // create button, so both are worked out again.
    if (WindowModel* active = m_store.active())
        connect(active->workspace(), &TerminalWorkspace::tabsChanged, this, &NewSessionSheet::refresh);
    if (m_window)
        connect(m_window, &WindowModel::newSessionFolderChanged, this, &NewSessionSheet::useHandedFolder);
    // However the sheet goes, the window may show another one later.
    connect(this, &QDialog::finished, this, [this] {
        if (m_window)
            m_window->setShowNewSession(false);
    });

    // Appearing: the default tool, then any folder handed over.
    m_form.appear(m_store.tools());
    useHandedFolder();
    // useHandedFolder() refreshes only when there is a folder to take, so the first fill of the
    // widgets depends on this call.
    refresh();
    m_name->setFocus();
}

NewSessionSheet::~NewSessionSheet() = default;

// The tint is part of each pixmap and does not follow the palette, so the icons have to be made
// again after a palette change. The mode buttons and m_resetFolder must exist before this is
// called.
void NewSessionSheet::tintSymbols()
{
    // The symbols take the text colour of the look in use.
    const QColor ink = palette().color(QPalette::ButtonText);
    for (QAbstractButton* b : m_modes->buttons())
        b->setIcon(SheetLook::tinted(b->property("symbol").toString(), ink, 14));
    m_resetFolder->setIcon(SheetLook::tinted(u"arrow.uturn.backward"_s, ink, 14));
}

void NewSessionSheet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A palette change can arrive while the constructor is still running. m_modes starts as null
    // and is created after m_resetFolder, so testing it covers both of the things tintSymbols()
    // needs.
    if (event->type() == QEvent::PaletteChange && m_modes)
        tintSymbols();
}

// Takes the folder waiting in the window model, if there is one, and clears it there so that it is
// used once. The path is copied before the clearing because the optional that holds it is emptied.
// If clearing signals a change, this slot runs again and returns at the first test.
void NewSessionSheet::useHandedFolder()
{
    if (!m_window || !m_window->newSessionFolder())
        return;
    const QString folder = *m_window->newSessionFolder();
    m_form.takeHandedFolder(folder);
    m_window->setNewSessionFolder(std::nullopt);
    refresh();
}

// Counts the tabs of the window the store calls active, which is asked for anew on each call.
// Without an active window the count is 0.
int NewSessionSheet::terminalsInWindow() const
{
    WindowModel* active = m_store.active();
    return active ? int(active->workspace()->tabs().size()) : 0;
}

// The answer comes through a callback, and the sheet may have been deleted by then, hence the
// guarded pointer. No path or an empty one leaves the form's folder as it was.
void NewSessionSheet::chooseFolder()
{
    QPointer<NewSessionSheet> self(this);
    Prompter::folder(
        this, tr_("Elige la carpeta de la sesión (puedes crear una nueva)"), tr_("Elegir"),
        [self](const std::optional<QString>& path) {
            if (!self || !path || path->isEmpty())
                return;
            self->m_form.chooseFolder(*path);
            self->refresh();
        },
        m_form.chooserStart());
}

// The check is repeated here because the method is public and can be called without the button,
// whose enabled state only reflects the last refresh(). When it fails, the sheet stays open and
// nothing is created.
void NewSessionSheet::create()
{
    if (!m_form.canCreate(m_store.tools(), terminalsInWindow()))
        return;
    const QString name = m_form.trimmedName();
    const QString folder = m_form.folder();
    const bool versioning = m_form.versioning();
    if (m_form.mode() == NewSessionForm::Mode::normal) {
        m_store.createSession(name, folder, m_form.source, m_form.model, versioning);
    } else {
        // Normal was handled above, so whatever is not saving is the mixed mode.
        const SmartMode mode = m_form.mode() == NewSessionForm::Mode::saving ? SmartMode::ahorro : SmartMode::mixto;
        m_store.createSmartSession(name, folder, mode, engineOf(m_form.complex), engineOf(m_form.simple), versioning);
    }
    accept();
}

// Fills the picker with the default option, then a bold heading and the options of each section,
// and selects the form's model again. Sections of 2 and 3 options give 1 + 3 + 4 = 8 rows, with
// headings at rows 1 and 4. The id travels in UserRole, where both the search below and the
// activated handler read it.
void NewSessionSheet::rebuildModels()
{
    m_rebuilding = true;
    // Having the combo box as parent is what makes setModel() delete this model when the next one
    // replaces it.
    auto* rows = new QStandardItemModel(m_model);
    const Models::Option first = m_defaults->option(m_form.source);
    auto* top = new QStandardItem(first.label());
    top->setData(first.id, Qt::UserRole);
    rows->appendRow(top);
    for (const NewSessionForm::Section& section : m_form.modelSections()) {
        auto* head = new QStandardItem(section.title);
        // Without flags a heading cannot be picked, and the search below skips it because it is
        // not selectable.
        head->setFlags(Qt::NoItemFlags);
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
        rows->appendRow(head);
        for (const Models::Option& o : section.options) {
            auto* item = new QStandardItem(o.label());
            item->setData(o.id, Qt::UserRole);
            rows->appendRow(item);
        }
    }
    // The combo box deletes the rows it owned before.
    m_model->setModel(rows);
    // Row 0, the default option, stays selected when no row carries the form's model id. If an id
    // is listed twice, the first row wins.
    int current = 0;
    for (int i = 0; i < rows->rowCount(); ++i) {
        if ((rows->item(i)->flags() & Qt::ItemIsSelectable)
            && rows->item(i)->data(Qt::UserRole).toString() == m_form.model) {
            current = i;
            break;
        }
    }
    m_model->setCurrentIndex(current);
    m_rebuilding = false;
}

// Runs after nearly every change, whether it comes from the user, the store or the settings, and
// sets all rows again instead of tracking what changed. It reads from the form and writes to the
// widgets, so a new row needs its update here and its input handled in a signal.
void NewSessionSheet::refresh()
{
    const ToolCheck::Status& tools = m_store.tools();
    const int terminals = terminalsInWindow();
    const bool normal = m_form.mode() == NewSessionForm::Mode::normal;

    // setText() moves the cursor to the end even when the text is the same. While the user types,
    // the form already has the text, so the call is skipped and the cursor stays in place.
    if (m_name->text() != m_form.name)
        m_name->setText(m_form.name);
    m_folderPath = m_form.folderText();
    m_folder->setToolTip(m_folderPath);
    // Read as the whole path, never the elided text.
    m_folder->setAccessibleName(m_folderPath.isEmpty() ? tr_("Carpeta") : m_folderPath);
    // Cutting in the middle keeps both the start of the path and its last folder readable within
    // 330 pixels.
    m_folder->setText(m_folder->fontMetrics().elidedText(m_folderPath, Qt::ElideMiddle, 330));
    m_resetFolder->setVisible(m_form.customFolder.has_value());

    const std::optional<NewSessionForm::Hint> hint = m_form.hint();
    m_hint->setVisible(hint.has_value());
    if (hint) {
        m_hintText->setText(hint->text);
        // Other kinds of hint show their text without an icon. The pixmap is made on each pass, so
        // it takes the palette's current colour.
        m_hintIcon->setVisible(hint->symbol == NewSessionForm::HintSymbol::info);
        m_hintIcon->setPixmap(
            SheetLook::tinted(u"info.circle"_s, m_hintText->palette().color(QPalette::PlaceholderText), 12));
    }

    // button() returns null for an id that is not in the group, so that is tested before the
    // checked state.
    if (QAbstractButton* b = m_modes->button(int(m_form.mode())); b && !b->isChecked())
        b->setChecked(true);
    m_modeDescription->setText(m_form.modeDescription());
    m_modeDescription->setVisible(!normal);
    m_smartSlot->setVisible(!normal);
    m_normalRows->setVisible(normal);

    const NewSessionForm::Installed have = NewSessionForm::installed(tools);
    m_claudeMissing->setVisible(!have.claude);
    m_codexMissing->setVisible(!have.codex);
    // The smart rows are told the mode and the installed tools only while they are on show; in
    // normal mode they keep their last state until a smart mode is chosen.
    if (!normal)
        m_smartSetup->setMode(m_form.mode() == NewSessionForm::Mode::saving ? SmartMode::ahorro : SmartMode::mixto,
                              SmartSetupRules::Installed{have.claude, have.codex});
    // Each source other than claude is shown by the codex button.
    QRadioButton* chosen = m_form.source == Source::claude ? m_claude : m_codex;
    if (!chosen->isChecked())
        chosen->setChecked(true);
    // The options depend on the form's source, which may have just changed, so the list is rebuilt
    // before the checks below.
    rebuildModels();

    const std::optional<QString> problem = m_form.toolProblem(tools);
    m_problem->setVisible(problem.has_value());
    // The text is emptied along with hiding the row, so problemLabel() does not go on giving an
    // old message.
    m_problemText->setText(problem.value_or(QString()));
    m_full->setVisible(m_form.terminalsFull(terminals));
    // This is the same test that create() makes, with the same two inputs; the two should be
    // changed together.
    m_create->setEnabled(m_form.canCreate(tools, terminals));
    // The height follows the rows shown; the width stays fixed.
    if (QLayout* l = layout()) {
        // Rows just shown or hidden: the hints are worked out afresh.
        l->invalidate();
        l->activate();
        // Wrapped labels make the height depend on the width, so it is asked for at the sheet's
        // fixed width. heightForWidth() gives -1 when nothing in the layout has such a dependency,
        // and the size hint is used instead.
        setFixedHeight(l->heightForWidth(sheetWidth) > 0 ? l->heightForWidth(sheetWidth) : l->sizeHint().height());
    }
}
