// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/ToolAdvice.h"

ToolAdvice ToolAdvice::missing(bool folderExists)
{
    return {Kind::missingTools, folderExists, {}};
}

ToolAdvice ToolAdvice::signIn(const QList<Source>& tools)
{
    return {Kind::needsSignIn, false, tools};
}

ToolAdvice ToolAdvice::readyToUse()
{
    return {Kind::ready, false, {}};
}

ToolAdvice ToolAdvice::folderAccess()
{
    return {Kind::needsFolderAccess, false, {}};
}

ToolAdvice ToolAdvice::compute(const ToolCheck::Status& status, bool sandboxed)
{
    if (sandboxed)
        return status.claudeFolder || status.codexFolder ? readyToUse() : folderAccess();
    if (!status.claudePath && !status.codexPath)
        return missing(status.claudeFolder || status.codexFolder);
    const auto usable = [](const std::optional<QString>& path, const std::optional<bool>& signedIn) {
        return path && signedIn != std::optional<bool>(false);
    };
    if (usable(status.claudePath, status.claudeSignedIn) || usable(status.codexPath, status.codexSignedIn))
        return readyToUse();
    QList<Source> installed;
    if (status.claudePath)
        installed.append(Source::claude);
    if (status.codexPath)
        installed.append(Source::codex);
    return signIn(installed);
}
