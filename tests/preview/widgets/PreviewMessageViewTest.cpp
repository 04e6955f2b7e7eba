// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "Palettes.h"
#include "PictureChecks.h"
#include "ViewFixture.h"
#include "preview/PreviewMessage.h"
#include "preview/widgets/PreviewMessageView.h"

// Checks the message shown in place of a preview: its texts, its button and its colours. A
// `PreviewMessage` carries path, title and symbol, and the view derives the file name from the
// path. Names may contain markup characters, so the labels must be plain text and show them
// unchanged. The last test renders the view in both themes and counts pixels in the area of each
// part.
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
    // One click must run the new action exactly once. The button's text and its accessible name
    // change together.
    view.actionButton()->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(view.actionButton()->accessibleName(), QStringLiteral("Abrir con la app predeterminada"));
}

// The picture shows each part in its palette colour on the window colour:
// the symbol, the title in the text colour, the name dimmed, the button.
TEST(PreviewMessageView, RendersEachPartInItsColour)
{
    using namespace PictureChecks;
    for (const bool dark : {false, true}) {
        PreviewMessageView view(PreviewMessage::unsupportedKind(QStringLiteral("/tmp/Presupuesto 2027.xlsx")));
        view.resize(820, 500);
        const QImage image = renderPng(view, QStringLiteral("preview-unsupported"), dark);
        ASSERT_FALSE(image.isNull());
        const QPalette palette = dark ? Palettes::dark() : Palettes::light();
        const QColor window = palette.color(QPalette::Window);
        const QColor text = palette.color(QPalette::WindowText);
        // The picture covers the whole view, so each part's corner is mapped to view coordinates
        // before pixels are counted.
        const auto area = [&view](const QWidget* part) { return QRect(part->mapTo(&view, QPoint()), part->size()); };
        const QLabel* symbol = nullptr;
        // The symbol is found as the label that carries a pixmap; the title and name labels have
        // text instead.
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                symbol = label;
        ASSERT_NE(symbol, nullptr);

        EXPECT_EQ(image.pixelColor(4, 4).rgb(), window.rgb());
        // Nothing may be drawn above the symbol, across the full width.
        EXPECT_EQ(pixelsOtherThan(image, QRect(0, 0, view.width(), area(symbol).top()), window), 0);
        EXPECT_GT(pixelsOtherThan(image, area(symbol), window), 100);
        EXPECT_GT(pixelsNear(image, area(view.titleLabel()), text, 32), 150);
        // The name is the placeholder colour: text at half strength.
        const QColor dimmed((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                            (text.blue() + window.blue()) / 2);
        EXPECT_GT(pixelsNear(image, area(view.nameLabel()), dimmed, 24), 40);
        // No pixel near the full text colour may appear, which tells a dimmed name from one drawn
        // like the title.
        EXPECT_EQ(pixelsNear(image, area(view.nameLabel()), text, 24), 0);
        EXPECT_GT(pixelsOtherThan(image, area(view.actionButton()), window), 300);
    }
}
