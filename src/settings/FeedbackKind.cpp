// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FeedbackKind.h"

#include "base/L10n.h"

QList<FeedbackKind> FeedbackKinds::all()
{
    return {FeedbackKind::bug, FeedbackKind::idea, FeedbackKind::other};
}

QString FeedbackKinds::rawValue(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::bug:
        return QStringLiteral("bug");
    case FeedbackKind::idea:
        return QStringLiteral("idea");
    case FeedbackKind::other:
        break;
    }
    return QStringLiteral("other");
}

std::optional<FeedbackKind> FeedbackKinds::fromRawValue(const QString& raw)
{
    const QList<FeedbackKind> kinds = all();
    for (FeedbackKind k : kinds) {
        if (rawValue(k) == raw)
            return k;
    }
    return std::nullopt;
}

QString FeedbackKinds::label(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::bug:
        return tr_("Un fallo");
    case FeedbackKind::idea:
        return tr_("Una idea de mejora");
    case FeedbackKind::other:
        break;
    }
    return tr_("Otra cosa");
}
