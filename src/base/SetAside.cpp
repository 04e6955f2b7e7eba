// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/SetAside.h"

#include <QDateTime>
#include <QFile>

QString SetAside::move(const QString& path)
{
    const QString base =
        path + QLatin1String(".ilegible-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFile::exists(target) && n < 1000; ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (QFile::exists(target) || !QFile::rename(path, target))
        return {};
    return target;
}
