// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/MediaFile.h"

#include "preview/PreviewType.h"

const QSet<QString>& MediaFile::extensions()
{
    static const QSet<QString> set{
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),  QStringLiteral("mp3"),
        QStringLiteral("m4a"), QStringLiteral("wav"), QStringLiteral("aiff"), QStringLiteral("aac"),
    };
    return set;
}

bool MediaFile::isMedia(const QString& path)
{
    return extensions().contains(PreviewType::extension(path));
}
