// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartDefaults.h"

#include "launch/Models.h"

QString SmartDefaults::simpleModel(Source source)
{
    if (source == Source::claude)
        return QStringLiteral("claude-haiku-5-5");
    const QList<Models::Option> options = Models::codex();
    for (const Models::Option& o : options) {
        const QString detail = o.detail.toLower();
        if (detail.contains(QLatin1String("easier")) || detail.contains(QLatin1String("fast")))
            return o.id;
    }
    return {};
}
