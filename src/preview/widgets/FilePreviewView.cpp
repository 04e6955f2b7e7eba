// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/FilePreviewView.h"

#include <QFileInfo>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "preview/MediaFile.h"
#include "preview/PreviewMessage.h"
#include "preview/widgets/ImagePreview.h"
#include "preview/widgets/MediaPreview.h"
#include "preview/widgets/PDFPreview.h"
#include "preview/widgets/PreviewMessageView.h"
#include "preview/widgets/TablePreview.h"
#include "preview/widgets/TextPreview.h"

// Chooses the one child widget that can show a path and fills the view with it. The kind is worked
// out in the initialiser list and never asked again, so a path whose kind changes needs a new
// view. Every branch of the switch sets m_preview, and the layout and focus proxy after it rely on
// that.
FilePreviewView::FilePreviewView(const QString& path, QWidget* parent)
    : QWidget(parent), m_path(path), m_kind(PreviewType::of(path))
{
    switch (m_kind) {
    case PreviewType::image:
        m_preview = new ImagePreview(path, this);
        break;
    case PreviewType::pdf:
        m_preview = new PDFPreview(path, this);
        break;
    case PreviewType::markdown:
        // Markdown and plain text share one widget; the flag is what separates this case from the
        // text case.
        m_preview = new TextPreview(path, true, this);
        break;
    case PreviewType::table:
        m_preview = new TablePreview(path, this);
        break;
    case PreviewType::text:
        m_preview = new TextPreview(path, false, this);
        break;
    // The isFile() test sends a folder or a missing path to the message even when isMedia()
    // accepts it.
    case PreviewType::systemViewer:
        // Audio and video play here; office files and document packages
        // have no viewer and get the message (the header offers the
        // default application).
        if (MediaFile::isMedia(path) && QFileInfo(path).isFile())
            m_preview = new MediaPreview(path, this);
        else
            m_preview = new PreviewMessageView(PreviewMessage::unsupportedKind(path), this);
        break;
    case PreviewType::folder:
        m_preview = new PreviewMessageView(PreviewMessage{path, tr_("Es una carpeta"), QStringLiteral("folder")}, this);
        break;
    case PreviewType::unsupported:
        m_preview = new PreviewMessageView(PreviewMessage::unsupportedKind(path), this);
        break;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_preview);
    // An owner can focus the view without knowing which preview was made.
    setFocusProxy(m_preview);
}
