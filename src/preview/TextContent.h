// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QFuture>
#include <QString>

#include "preview/FileText.h"
#include "preview/PreviewMessage.h"

// What the text preview shows of a file that reads as text, and of a
// Markdown file rendered or as its source: at most 1,000,000 bytes are read,
// and the rendered view gets at most the first 200,000 characters. load()
// blocks for that one bounded read and keeps no state, so the view may run
// it on a worker thread and hand the value back.
struct TextContent
{
    static constexpr qint64 readLimit = 1000000;
    static constexpr int renderedCharacters = 200000;

    // What the preview's body shows.
    enum class Display {
        nothing,  // still loading: nothing is drawn
        message,  // the file cannot be opened or holds binary data
        rendered, // the Markdown renderer, of renderedText()
        plain,    // the plain read-only view, of the whole text
    };

    bool markdown = false; // the file is Markdown: the rendered view and the switch are offered
    std::optional<FileText::Content> content;
    bool loaded = false;
    // A Markdown file is shown as its source text. Switching never reads the
    // file again.
    bool source = false;
    // The first 200,000 characters of a Markdown file's text, and whether
    // that cut anything; filled by load() so that drawing never counts.
    QString rendered;
    bool renderedCut = false;

    friend bool operator==(const TextContent&, const TextContent&) = default;

    static TextContent load(const QString& path, bool markdown);
    // load() on the preview threads. The view attaches its continuation
    // with QFuture::then(view, ...), so the value arrives on the GUI thread
    // and is dropped when the view is gone first.
    static QFuture<TextContent> loadInBackground(const QString& path, bool markdown);

    Display display() const;
    // The text the current display shows: the whole loaded text for the
    // plain view, its first 200,000 characters for the rendered one.
    QString shownText() const;
    // Whether the notice goes below the text: the read was cut, or the
    // rendered view does not hold the whole text. The source view of a
    // Markdown file gets it only for a cut read.
    bool showsNotice() const;

    static PreviewMessage message(const QString& path);
    static QString notice();
    // The segments of the Markdown switch: rendered, then source.
    static QString renderedLabel();
    static QString sourceLabel();
};
