// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/PreviewMessage.h"

#include "base/L10n.h"

QString PreviewMessage::description() const
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

PreviewMessage PreviewMessage::unsupportedKind(const QString& path)
{
    return {path, tr_("Este tipo de archivo no se puede mostrar"), QStringLiteral("doc.questionmark")};
}
