// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/PDFPreview.h"

#include <QEvent>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/Theme.h"

// Shows a PDF through a document and a view that live as long as this widget; changing the path
// only closes and reloads the document, and the surround is recoloured when the palette changes.
PDFPreview::PDFPreview(const QString& path, QWidget* parent) : QWidget(parent)
{
    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setAccessibleName(tr_("Documento PDF"));
    m_view->setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
    setFocusProxy(m_view);
    paintSurround();
    setPath(path);
}

void PDFPreview::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSurround();
}

// The space around the pages, in the colour of the code surfaces.
void PDFPreview::paintSurround()
{
    // Starts from the view's own palette so that only the Dark role changes.
    QPalette surround = m_view->palette();
    surround.setColor(QPalette::Dark, Theme::gutterBackground().in(this));
    m_view->setPalette(surround);
}

void PDFPreview::setPath(const QString& path)
{
    // An empty path never counts as already shown, so the constructor's first call always goes
    // through. Closing comes before the file check: a path that is not a regular file leaves the
    // view empty instead of keeping the old pages.
    if (!m_path.isEmpty() && path == m_path)
        return;
    m_path = path;
    m_document->close();
    // Only a regular file is opened: a named pipe would block the read.
    if (QFileInfo(path).isFile())
        m_document->load(path);
}
