// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchemeHandler.h"

#include "base/Spawn.h"

namespace SchemeHandler {

Outcome claimIfUnset(int timeoutMs)
{
    const QString type = QString::fromUtf16(scheme);
    Spawn::Options query;
    query.program = QStringLiteral("xdg-mime");
    query.arguments = {QStringLiteral("query"), QStringLiteral("default"), type};
    query.timeoutMs = timeoutMs;
    query.output = Spawn::Output::StdoutOnly;
    const Spawn::Outcome asked = Spawn::run(query);
    if (!asked.succeeded())
        return Outcome::Failed;
    if (!asked.output.trimmed().isEmpty())
        return Outcome::AlreadySet;

    Spawn::Options set;
    set.program = query.program;
    set.arguments = {QStringLiteral("default"), QString::fromUtf16(desktopEntry), type};
    set.timeoutMs = timeoutMs;
    set.output = Spawn::Output::Discard;
    return Spawn::run(set).succeeded() ? Outcome::Claimed : Outcome::Failed;
}

} // namespace SchemeHandler
