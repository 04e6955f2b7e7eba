// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/PathComponent.h"

#include <QStringList>

// Judges names as plain text, without touching the disk; a relative path passes only if each of
// its parts does.
bool PathComponent::isSafe(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(QChar(u'\0'));
}

bool PathComponent::isSafeRelative(const QString& relPath)
{
    if (relPath.isEmpty())
        return false;
    // The split keeps empty parts, so "/a", "a//b" and "a/" are all refused.
    const QStringList parts = relPath.split(u'/');
    for (const QString& part : parts)
        if (!isSafe(part))
            return false;
    return true;
}
