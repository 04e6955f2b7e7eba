// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "catalogue/ToolAdvice.h"

TEST(ToolAdvice, Cases)
{
    using S = ToolCheck::Status;
    const QString claude = QStringLiteral("/usr/bin/claude");
    const QString codex = QStringLiteral("/usr/bin/codex");
    struct Case
    {
        const char* what;
        S status;
        bool sandboxed;
        ToolAdvice expected;
    } cases[] = {
        {"nothing at all", S{}, false, ToolAdvice::missing(false)},
        {"only a Claude folder", S{.claudeFolder = true}, false, ToolAdvice::missing(true)},
        {"only a Codex folder", S{.codexFolder = true}, false, ToolAdvice::missing(true)},
        {"Claude signed out, no Codex", S{.claudePath = claude, .claudeSignedIn = false}, false,
         ToolAdvice::signIn({Source::claude})},
        {"both signed out",
         S{.claudePath = claude, .codexPath = codex, .claudeSignedIn = false, .codexSignedIn = false}, false,
         ToolAdvice::signIn({Source::claude, Source::codex})},
        {"Claude out, Codex in",
         S{.claudePath = claude, .codexPath = codex, .claudeSignedIn = false, .codexSignedIn = true}, false,
         ToolAdvice::readyToUse()},
        {"Codex unknown", S{.codexPath = codex}, false, ToolAdvice::readyToUse()},
        {"signed-in state without executable counts for nothing",
         S{.codexPath = codex, .claudeSignedIn = true, .codexSignedIn = false}, false,
         ToolAdvice::signIn({Source::codex})},
        {"sandboxed, no folder", S{.claudePath = claude, .claudeSignedIn = true}, true, ToolAdvice::folderAccess()},
        {"sandboxed, a folder", S{.codexFolder = true}, true, ToolAdvice::readyToUse()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolAdvice::compute(c.status, c.sandboxed), c.expected) << c.what;
}
