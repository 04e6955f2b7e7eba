// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/Symbols.h"

#include <QFile>

static void loadSymbolResources()
{
    Q_INIT_RESOURCE(Symbols);
}

QIcon Symbols::icon(const QString& name)
{
    static const bool loaded = (loadSymbolResources(), true);
    Q_UNUSED(loaded);
    const QString path = QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
    if (!QFile::exists(path))
        return {};
    return QIcon(path);
}
