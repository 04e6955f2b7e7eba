// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QPdfDocument>
#include <QPdfView>
#include <QScrollBar>
#include <QTest>

#include "PictureChecks.h"
#include "ViewFixture.h"
#include "preview/widgets/PDFPreview.h"
#include "ui/widgets/Theme.h"

namespace {

const QStringList links{
    QStringLiteral("https://example.org/informe"), QStringLiteral("mailto:ana@example.org"),
    QStringLiteral("HTTP://example.org/"),         QStringLiteral("file:///etc/passwd"),
    QStringLiteral("quorvantel://abrir"),          QStringLiteral("notas/leeme.txt"),
};

} // namespace

TEST(PDFPreview, ShowsEveryPageScaledToTheWidth)
{
    Files files;
    PDFPreview view(files.write(QStringLiteral("Hoja de Vida (v2).pdf"), pdfWithLinks(links, 3)));
    EXPECT_EQ(view.document()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(view.document()->pageCount(), 3);
    EXPECT_EQ(view.view()->pageMode(), QPdfView::PageMode::MultiPage);
    EXPECT_EQ(view.view()->zoomMode(), QPdfView::ZoomMode::FitToWidth);
}

TEST(PDFPreview, TheSameFileKeepsZoomAndPosition)
{
    Files files;
    const QString path = files.write(QStringLiteral("a.pdf"), pdfWithLinks(links, 4));
    PDFPreview view(path);
    view.resize(600, 500);
    view.show();
    view.view()->setZoomMode(QPdfView::ZoomMode::Custom);
    view.view()->setZoomFactor(1.5);
    QApplication::processEvents();
    QScrollBar* bar = view.view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(300);

    view.setPath(path);
    QApplication::processEvents();
    EXPECT_EQ(view.view()->zoomFactor(), 1.5);
    EXPECT_EQ(bar->value(), 300);
    EXPECT_EQ(view.document()->status(), QPdfDocument::Status::Ready);

    view.setPath(files.write(QStringLiteral("b.pdf"), pdfWithLinks(links, 1)));
    EXPECT_EQ(view.document()->pageCount(), 1);
}

TEST(PDFPreview, WhatIsNotAPdfGivesAnEmptyViewAtOnce)
{
    Files files;
    for (const QString& path :
         {files.write(QStringLiteral("falso.pdf"), "esto no es un PDF"), files.fifo(QStringLiteral("tubo.pdf")),
          QStringLiteral("/dev/zero"), files.path(QStringLiteral("nada.pdf"))}) {
        PDFPreview view(path);
        EXPECT_EQ(view.document()->pageCount(), 0) << path.toStdString();
    }
}

// Links inside a document are not followed: clicks all over the first page
// open nothing, whatever the link's scheme.
TEST(PDFPreview, ClicksOnLinksOpenNothing)
{
    Files files;
    UrlRecorder recorder({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                          QStringLiteral("file"), QStringLiteral("quorvantel")});
    PDFPreview view(files.write(QStringLiteral("enlaces.pdf"), pdfWithLinks(links, 1)));
    view.resize(600, 800);
    view.show();
    QApplication::processEvents();
    QWidget* viewport = view.view()->viewport();
    for (int y = 10; y < viewport->height(); y += 12)
        for (int x = 10; x < viewport->width(); x += 40)
            QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x, y));
    QApplication::processEvents();
    EXPECT_TRUE(recorder.opened.isEmpty());
}

// The picture: the first page fills the width as a white sheet with the
// document's dark text on it, in the code surfaces' colour around it.
TEST(PDFPreview, RendersTheFirstPageWithItsTextInTheSurround)
{
    using namespace PictureChecks;
    Files files;
    const QString path = files.write(QStringLiteral("informe.pdf"), pdfWithLinks(links, 2));
    for (const bool dark : {false, true}) {
        PDFPreview view(path);
        view.resize(820, 660);
        // The pages are drawn on a worker: the picture counts once the top
        // of the sheet holds ink.
        const QRect top(40, 40, 740, 200);
        const QImage image = renderPng(view, QStringLiteral("preview-pdf"), dark,
                                       [&](const QImage& shot) { return pixelsNear(shot, top, Qt::black, 96) > 200; });
        ASSERT_FALSE(image.isNull());
        const QColor surround = Theme::gutterBackground().in(&view);
        EXPECT_GT(pixelsNear(image, top, Qt::white, 8), top.width() * top.height() / 2);
        EXPECT_GT(pixelsNear(image, top, Qt::black, 96), 200);
        // The sheet spans the width but for a margin in the surround colour
        // (a row below the text).
        const int blank = view.height() - 60;
        EXPECT_TRUE(near(image.pixelColor(1, blank), surround, 4));
        EXPECT_TRUE(near(image.pixelColor(view.width() / 2, blank), Qt::white, 8));
        EXPECT_GT(pixelsNear(image, QRect(0, blank, view.width(), 1), Qt::white, 8), view.width() * 9 / 10);
    }
}
