// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "ViewFixture.h"
#include "preview/PreviewMessage.h"
#include "preview/widgets/PreviewMessageView.h"

TEST(PreviewMessageView, ShowsTitleAndTheFileNameVerbatim)
{
    const PreviewMessage message{QStringLiteral("/tmp/x/<img src=a.png> &amp; más.docx"),
                                 QStringLiteral("Este tipo de archivo no se puede mostrar"),
                                 QStringLiteral("doc.questionmark")};
    PreviewMessageView view(message);
    EXPECT_EQ(view.titleLabel()->text(), message.title);
    EXPECT_EQ(view.nameLabel()->text(), QStringLiteral("<img src=a.png> &amp; más.docx"));
    EXPECT_EQ(view.nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.actionButton()->text(), QStringLiteral("Mostrar en el gestor de archivos"));
    EXPECT_EQ(view.accessibleName(), message.title);
}

TEST(PreviewMessageView, TheActionCanBeReplaced)
{
    PreviewMessageView view(PreviewMessage::unsupportedKind(QStringLiteral("/tmp/a.pages")));
    EXPECT_EQ(view.message().title, QStringLiteral("Este tipo de archivo no se puede mostrar"));
    EXPECT_EQ(view.message().symbol, QStringLiteral("doc.questionmark"));
    int clicks = 0;
    view.setAction(QStringLiteral("Abrir con la app predeterminada"), [&clicks] { ++clicks; });
    view.actionButton()->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(view.actionButton()->accessibleName(), QStringLiteral("Abrir con la app predeterminada"));
}

TEST(PreviewMessageView, Renders)
{
    for (const bool dark : {false, true}) {
        PreviewMessageView view(PreviewMessage::unsupportedKind(QStringLiteral("/tmp/Presupuesto 2027.xlsx")));
        view.resize(820, 500);
        renderPng(view, QStringLiteral("preview-unsupported"), dark);
    }
}
