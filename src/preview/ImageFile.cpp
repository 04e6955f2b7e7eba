// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/ImageFile.h"

const QSet<QString>& ImageFile::extensions()
{
    static const QSet<QString> set{
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("bmp"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("ico"),  QStringLiteral("icns"),
        QStringLiteral("avif"),
    };
    return set;
}
