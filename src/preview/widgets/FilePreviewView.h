// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "preview/PreviewType.h"

// The preview a file's kind calls for (PreviewType::of, asked once when the
// view is made): the image viewer, the PDF, text, Markdown, table or media
// preview, or a message for a folder, an office file or a file that cannot
// be shown. Embedded by the preview window and by the code workspace.
class FilePreviewView : public QWidget
{
    Q_OBJECT

public:
    explicit FilePreviewView(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    PreviewType::Kind kind() const { return m_kind; }
    // The preview inside (a TextPreview, an ImagePreview, a
    // PreviewMessageView, ...).
    QWidget* preview() const { return m_preview; }

private:
    QString m_path;
    PreviewType::Kind m_kind = PreviewType::unsupported;
    QWidget* m_preview = nullptr;
};
