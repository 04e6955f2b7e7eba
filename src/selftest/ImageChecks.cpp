// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageChecks.h"

#include <QFileInfo>

#include "preview/ImageFile.h"
#include "selftest/SelfTestRun.h"

namespace {

bool isImage(const QString& path)
{
    return ImageFile::extensions().contains(QFileInfo(path).suffix().toLower());
}

} // namespace

void ImageChecks::extensions(const SelfTestRun& run)
{
    run.check(QStringLiteral("imágenes: extensiones"), isImage(QStringLiteral("/a/images.jpeg"))
                                                           && isImage(QStringLiteral("/a/X.PNG"))
                                                           && !isImage(QStringLiteral("/a/x.json")));
}
