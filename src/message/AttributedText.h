// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

// Text whose character ranges carry attributes, the form in which message
// prose and code reach the views: a widget lays `text` out and applies each
// run's attributes (a QTextCharFormat per run). Three kinds of attribute
// exist: the inline styles of the Markdown reader, a link address, and a
// foreground colour named by the palette ("text", or a syntax colour such as
// "keyword"), which the views resolve to the current light or dark value.
struct AttributedText
{
    // One range of UTF-16 code units and everything that applies to it.
    struct Run
    {
        qsizetype start = 0;
        qsizetype length = 0;
        bool emphasis = false;
        bool strong = false;
        bool code = false; // inline code: a monospaced span
        bool strikethrough = false;
        std::optional<QString> link;   // the address a click opens
        std::optional<QString> colour; // a palette colour name

        // Whether anything at all applies to the run.
        bool plain() const;
        // The same attributes (the range aside).
        bool sameAttributes(const Run& other) const;

        friend bool operator==(const Run&, const Run&) = default;
    };

    QString text;
    // In text order, without overlaps, never empty; neighbouring runs differ
    // in their attributes. Characters outside every run carry none.
    QList<Run> runs;

    // The text without any attribute.
    static AttributedText plainText(const QString& text);

    // The link addresses of the runs, in text order (one per run).
    QList<QString> links() const;

    // Appends `piece` with the attributes of `attributes` (its range is
    // ignored), joining it to the last run when they agree. Plain pieces
    // give no run.
    void append(const QString& piece, const Run& attributes);

    friend bool operator==(const AttributedText&, const AttributedText&) = default;
};
