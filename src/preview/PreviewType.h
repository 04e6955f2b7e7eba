// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

// What kind of preview a local path gets. Every place that shows a file (the
// preview window, the code workspace, file links clicked in a terminal) asks
// of() first. Classification never blocks and never runs or renders what it
// inspects: it opens nothing that is not a regular file and reads at most
// 4,097 bytes of a file whose kind the extension does not settle.
struct PreviewType
{
    // In declared order.
    enum Kind {
        image,        // a raster image (the image viewer)
        pdf,          // a PDF document
        markdown,     // a Markdown text file
        table,        // a comma- or tab-separated text file
        systemViewer, // an office, audio or video file, or a document package folder (the system viewer)
        text,         // any other file that reads as text
        folder,       // a plain folder: never previewed, revealed in the file manager
        unsupported,  // missing, not a regular file, or not readable as text
    };

    // The kind of the file at `path` (symbolic links followed). Safe to call
    // from any thread.
    static Kind of(const QString& path);
    // The same for a URL: anything but a local file URL is unsupported.
    static Kind of(const QUrl& url);

    // Whether a preview may offer to open the file with its default
    // application: a regular file (a link is followed; a named pipe, a
    // socket or a device never is) whose extension is on an allow-list, so
    // anything that could run when opened (scripts, programs, installers,
    // disk images, HTML, SVG, files without an extension) is never offered.
    // Reads the file's attributes only, never its content.
    static bool canOpenOutside(const QString& path);
    // False for anything but a local file URL.
    static bool canOpenOutside(const QUrl& url);

    // The lower-cased text after the last dot of the last path component;
    // empty when there is none.
    static QString extension(const QString& path);

    // Lower-case extensions without the dot, built once on first use.
    static const QSet<QString>& systemExtensions();
    static const QSet<QString>& markdownExtensions();
    static const QSet<QString>& tableExtensions();

    // The case name ("image", "systemViewer", ...), for logs and tests.
    static QString name(Kind kind);
};
