// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/widgets/LicensesView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "settings/Licenses.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/TypeScale.h"

// Shows a long text read-only in a fixed-size dialog with one closing button. present() is the
// usual way in: it creates the dialog, makes it delete itself on closing and opens it without
// blocking. The constructor alone leaves lifetime and opening to the caller.
LicensesView::LicensesView(QWidget* parent, const QString& text) : QDialog(parent)
{
    setWindowTitle(tr_("Licencias de código abierto"));
    setAccessibleName(tr_("Licencias de código abierto"));
    setFixedSize(620, 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(Labels::heading(tr_("Licencias de código abierto"), 1.25, this));

    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    // Keyboard selection is kept beside the mouse, so the text can be selected and copied without
    // a pointer.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(TypeScale::monoCaption());
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->document()->setDocumentMargin(8);
    // A null string selects the built-in notices; an empty but non-null string is shown as empty.
    m_text->setPlainText(text.isNull() ? Licenses::text() : text);
    m_text->setAccessibleName(tr_("Licencias de código abierto"));
    layout->addWidget(m_text, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_close = new QPushButton(tr_("Cerrar"), this);
    m_close->setDefault(true);
    m_close->setAutoDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(m_close);
    layout->addLayout(row);
    // The focus starts on the button rather than in the text, so the keyboard can close the sheet
    // at once.
    m_close->setFocus();
}

LicensesView* LicensesView::present(QWidget* parent)
{
    auto* sheet = new LicensesView(parent);
    // The returned pointer is valid until the sheet closes; a caller that keeps it longer needs a
    // QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once, unlike exec(), so the caller goes on while the sheet is up.
    sheet->open();
    return sheet;
}
