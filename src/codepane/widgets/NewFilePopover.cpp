// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/NewFilePopover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/CodeWorkspaceModel.h"
#include "workspace/FileOps.h"

// Field and model are bound both ways: typing writes newFileName at once, and sync() brings the
// model's value back. The buttons only act on the model, and nothing here hides the widget itself
// on Cancel or success; that is left to whoever follows showNewFile.
NewFilePopover::NewFilePopover(CodeWorkspaceModel& model, QWidget* parent) : QFrame(parent, Qt::Popup), m_model(model)
{
    setObjectName(QStringLiteral("newFilePopover"));
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(tr_("Nuevo archivo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* title = new QLabel(tr_("Nuevo archivo"), this);
    title->setFont(TypeScale::headline());
    layout->addWidget(title);
    m_name = new QLineEdit(this);
    m_name->setFixedWidth(280);
    m_name->setPlaceholderText(tr_("nombre.ext o carpeta/nombre.ext"));
    m_name->setAccessibleName(tr_("Nombre del archivo"));
    layout->addWidget(m_name);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(tr_("Cancelar"), this);
    m_create = new QPushButton(tr_("Crear"), this);
    m_create->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_create);
    layout->addLayout(row);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Ends the round trip: when sync() sets the text from the model, the two are already equal
        // and nothing is written back.
        if (text != m_model.newFileName())
            m_model.setNewFileName(text);
    });
    connect(m_name, &QLineEdit::returnPressed, this, &NewFilePopover::create);
    connect(m_create, &QPushButton::clicked, this, &NewFilePopover::create);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.setShowNewFile(false); });
}

void NewFilePopover::sync()
{
    // Setting the text moves the cursor to the end, so it is done only on a real difference;
    // otherwise typing in the middle of a name would be disturbed.
    if (m_name->text() != m_model.newFileName())
        m_name->setText(m_model.newFileName());
    // A name that is empty once trimmed turns the button off. Return is connected to create()
    // directly and does not depend on this.
    m_create->setEnabled(!FileOps::trimBlanks(m_model.newFileName()).isEmpty());
}

void NewFilePopover::create()
{
    const QString name = m_model.newFileName();
    // Stays false unless the callback runs and createItem reports success, so in any other case
    // the popover stays open.
    bool created = false;
    m_model.withFiles([&](ProjectFiles& files) { created = files.createItem(name, files.root, false); });
    if (created)
        m_model.setShowNewFile(false);
}

void NewFilePopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // A click outside or Escape dismisses the popover.
    if (m_model.showNewFile())
        m_model.setShowNewFile(false);
}
