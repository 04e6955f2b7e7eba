// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/Symbols.h"

#include <QHash>

namespace {

using namespace Qt::StringLiterals;

// Symbol names whose freedesktop icon says the same thing.
const QHash<QString, QString>& themeNames()
{
    static const QHash<QString, QString> names{
        {u"doc.on.doc"_s, u"edit-copy"_s},
        {u"doc.text"_s, u"text-x-generic"_s},
        {u"folder"_s, u"folder"_s},
        {u"gearshape"_s, u"preferences-system"_s},
        {u"power"_s, u"application-exit"_s},
        {u"arrow.clockwise"_s, u"view-refresh"_s},
        {u"square.and.arrow.down"_s, u"document-import"_s},
        {u"questionmark.circle"_s, u"help-about"_s},
        {u"envelope"_s, u"mail-send"_s},
        {u"plus.rectangle.on.rectangle"_s, u"window-new"_s},
    };
    return names;
}

} // namespace

QString Symbols::themeName(const QString& name)
{
    return themeNames().value(name);
}

QString Symbols::bundledPath(const QString& name)
{
    return u":/symbols/"_s + name + u".svg"_s;
}

QIcon Symbols::icon(const QString& name)
{
    const QIcon bundled(bundledPath(name));
    const QString standard = themeName(name);
    if (standard.isEmpty())
        return bundled;
    // The theme's icon when it has one; the drawn one otherwise.
    return QIcon::fromTheme(standard, bundled);
}
