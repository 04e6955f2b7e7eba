// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QPdfDocument;
class QPdfView;

// A PDF document, all pages one below the other, scaled to the width of the
// view. Showing the same file again reloads nothing, so zoom and position
// stay; a file that is not a PDF leaves the view empty, without a message.
// Links inside the document are not followed: a click on one does nothing.
class PDFPreview : public QWidget
{
    Q_OBJECT

public:
    explicit PDFPreview(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // Shows `path`; the file already shown is not opened again.
    void setPath(const QString& path);

    QPdfView* view() const { return m_view; }
    QPdfDocument* document() const { return m_document; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSurround();

    QString m_path;
    QPdfDocument* m_document = nullptr;
    QPdfView* m_view = nullptr;
};
