// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The full-size message a preview shows instead of a file it cannot show:
// a symbol, a title and, as description, the file's name. The view (in the
// widgets library) adds one action that reveals the file in the file
// manager.
struct PreviewMessage
{
    QString path;   // the file
    QString title;  // already localised
    QString symbol; // the name of the symbol image ("tablecells", "folder", ...)

    friend bool operator==(const PreviewMessage&, const PreviewMessage&) = default;

    // The last path component of `path`, verbatim (never localised).
    QString description() const;

    // What a file of a kind the preview has no viewer for shows (an office
    // file, a document package): "Este tipo de archivo no se puede mostrar".
    static PreviewMessage unsupportedKind(const QString& path);
};
