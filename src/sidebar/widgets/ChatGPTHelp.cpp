// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/widgets/ChatGPTHelp.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "store/Store.h"
#include "base/L10n.h"
#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

// Builds a fixed block of headline, numbered steps and an import button, stacked from top to
// bottom. The button's click goes straight to the store, and the widget keeps no state or result
// of its own; the static functions supply the texts to the constructor.
ChatGPTHelp::ChatGPTHelp(Store& store, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* head = new QLabel(headline(), this);
    head->setTextFormat(Qt::PlainText);
    // Without wrapping, the text's longest line would set the least width of the block.
    head->setWordWrap(true);
    layout->addWidget(head);

    auto* list = new QLabel(steps(), this);
    list->setTextFormat(Qt::PlainText);
    list->setWordWrap(true);
    list->setForegroundRole(QPalette::PlaceholderText);
    QFont small = list->font();
    // A base font of 10 points gives 9 here.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    list->setFont(small);
    layout->addWidget(list);

    auto* button = new QPushButton(Symbols::icon(u"square.and.arrow.down"_s), buttonText(), this);
    button->setAccessibleName(buttonText());
    // Qt drops this connection when either the button or the store is destroyed.
    connect(button, &QPushButton::clicked, &store, &Store::importChatGPT);
    layout->addWidget(button, 0, Qt::AlignLeft);
    // Given more room, the block stays together at the top.
    layout->addStretch(1);
}

QString ChatGPTHelp::headline()
{
    return tr_("ChatGPT no guarda tus chats en el equipo. Para traerlos:");
}

QString ChatGPTHelp::steps()
{
    return tr_("1. En ChatGPT: Ajustes → Controles de datos → Exportar datos.\n"
               "2. Te llega un correo con un enlace para descargar un .zip.\n"
               "3. Impórtalo aquí. Puedes repetirlo cuando quieras para actualizar.");
}

QString ChatGPTHelp::buttonText()
{
    return tr_("Importar exportación de ChatGPT…");
}
