// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How the code workspace shows its selected file.
struct FileKind
{
    enum class Kind {
        unsupported, // cannot be shown here; `message` says why
        text,        // in the code editor, editable
        image,       // in the image viewer
        preview,     // in the preview chooser (PDF documents, system-viewer files)
    };

    Kind kind = Kind::text;
    QString message; // the localised reason, for `unsupported` only

    static FileKind unsupported(const QString& why) { return {Kind::unsupported, why}; }
    static FileKind text() { return {Kind::text, {}}; }
    static FileKind image() { return {Kind::image, {}}; }
    static FileKind preview() { return {Kind::preview, {}}; }

    friend bool operator==(const FileKind&, const FileKind&) = default;
};
