// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include "catalogue/SessionInfo.h"
#include "catalogue/ToolCheck.h"

// What the main window advises about the AI tools, computed from one tool
// check. A plain value: `kind` says which advice, the other members carry
// the payload of the kinds that have one.
struct ToolAdvice
{
    enum class Kind {
        missingTools,      // neither executable found; `folderExists` tells whether a data folder is there
        needsSignIn,       // every installed tool is signed out; `tools` lists them, claude first
        ready,             // at least one installed tool is signed in or of unknown state
        needsFolderAccess, // sandboxed build, and neither data folder can be read
    };

    Kind kind = Kind::ready;
    bool folderExists = false; // missingTools only
    QList<Source> tools;       // needsSignIn only

    friend bool operator==(const ToolAdvice&, const ToolAdvice&) = default;

    static ToolAdvice missing(bool folderExists);
    static ToolAdvice signIn(const QList<Source>& tools);
    static ToolAdvice readyToUse();
    static ToolAdvice folderAccess();

    // Pure. Every caller of this program passes false for `sandboxed`.
    static ToolAdvice compute(const ToolCheck::Status& status, bool sandboxed);
};
