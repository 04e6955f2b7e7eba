// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/PathComponent.h"

// Runs two name checks over tables of inputs and expected verdicts: isSafe for a single folder
// entry, isSafeRelative for a path of several parts. Dots alone are no reason to refuse, so
// ".oculto" and "..." pass while "." and ".." do not.
TEST(PathComponent, NamesThatStayInsideTheirFolder)
{
    const struct
    {
        QString name;
        bool safe;
    } cases[] = {
        {QStringLiteral("sesion-1.jsonl"), true},
        {QStringLiteral(".oculto"), true},
        {QStringLiteral("..."), true},
        {QStringLiteral("con espacio"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("/"), false},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), false},
    };
    for (const auto& c : cases) {
        // qPrintable stops at a NUL, so the trace of the last row reads just "a".
        SCOPED_TRACE(qPrintable(c.name));
        EXPECT_EQ(PathComponent::isSafe(c.name), c.safe);
    }
}

TEST(PathComponent, RelativePathsThatStayInsideTheirRoot)
{
    // A path fails if one part between its slashes is empty, "." or "..": "a//b" has an empty
    // middle part, "carpeta/" an empty last one and "/etc/passwd" an empty first one.
    const struct
    {
        QString path;
        bool safe;
    } cases[] = {
        {QStringLiteral("proyecto/sesion.jsonl"), true},
        {QStringLiteral("2026/01/02/rollout.jsonl"), true},
        {QStringLiteral("sesion.jsonl"), true},
        {QString(), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("../fuera.jsonl"), false},
        {QStringLiteral("a/../../fuera"), false},
        {QStringLiteral("a//b"), false},
        {QStringLiteral("a/./b"), false},
        {QStringLiteral("carpeta/"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(PathComponent::isSafeRelative(c.path), c.safe);
    }
}
