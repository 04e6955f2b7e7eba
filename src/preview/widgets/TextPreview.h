// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "preview/TextContent.h"

class MarkdownDocumentView;
class PlainText;
class PreviewMessageView;
class QLabel;
class QStackedLayout;
class QTabBar;

// The preview of a file that reads as text, and of a Markdown file rendered
// ("Formato") or as its source ("Texto"). At most 1,000,000 bytes are read,
// once, on the preview threads when the view is made; nothing is drawn
// until then. A cut read, or a rendered text longer than 200,000
// characters, gets the notice under the text; a file that cannot be read
// or holds binary data shows "No se pudo leer el archivo".
class TextPreview : public QWidget
{
    Q_OBJECT

public:
    TextPreview(const QString& path, bool markdown, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    const TextContent& content() const { return m_content; }
    bool isLoaded() const { return m_content.loaded; }

    // Markdown files: the source text (true) or the rendered view.
    void setSource(bool source);

    // The "Formato"/"Texto" switch; null for a file that is not Markdown.
    QTabBar* modeSwitch() const { return m_switch; }
    // Null until first shown.
    MarkdownDocumentView* rendered() const { return m_rendered; }
    PlainText* plain() const { return m_plain; }
    PreviewMessageView* message() const { return m_message; }
    QLabel* notice() const { return m_notice; }

signals:
    void loaded();

private:
    void present();

    QString m_path;
    TextContent m_content;
    QTabBar* m_switch = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_waiting = nullptr;
    MarkdownDocumentView* m_rendered = nullptr;
    PlainText* m_plain = nullptr;
    PreviewMessageView* m_message = nullptr;
    QLabel* m_notice = nullptr;
};
