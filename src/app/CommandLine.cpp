// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "usage/ClaudeLimits.h"

namespace {

enum class Where { Anywhere, FirstOccurrence };

struct Row
{
    const char* word;
    Where where;
    int needs; // words that must follow the first occurrence
    CommandLine::Mode kind;
};

// The fixed order in which the words are tested. "boveda" (only as the
// first argument) is tested before all of them.
constexpr Row kRows[] = {
    {"--backup", Where::Anywhere, 0, CommandLine::Mode::Backup},
    {"--import-chatgpt", Where::FirstOccurrence, 1, CommandLine::Mode::ImportChatGPT},
    {"--list", Where::Anywhere, 0, CommandLine::Mode::List},
    {"--selftest", Where::Anywhere, 0, CommandLine::Mode::SelfTest},
    {"--render-ui", Where::FirstOccurrence, 3, CommandLine::Mode::RenderUI},
    {"--render-ide", Where::FirstOccurrence, 2, CommandLine::Mode::RenderIDE},
    {"--smart-bench", Where::FirstOccurrence, 1, CommandLine::Mode::SmartBench},
    {"--smart-test", Where::FirstOccurrence, 1, CommandLine::Mode::SmartTest},
    {"--render", Where::FirstOccurrence, 1, CommandLine::Mode::Render},
    {"--l10n", Where::Anywhere, 0, CommandLine::Mode::L10n},
};

} // namespace

CommandLine::Choice CommandLine::choose(const QStringList& args)
{
    if (args.size() >= 2 && args.at(1) == QLatin1String("boveda"))
        return {Mode::Vault, 1};
    // Run by the Claude tool for its status line, many times a minute: only
    // as the first word, with the capture file after it.
    if (args.size() >= 3 && args.at(1) == QLatin1String(ClaudeLimits::kModeWord))
        return {Mode::ClaudeLimits, 1};
    for (const Row& row : kRows) {
        const QString word = QLatin1String(row.word);
        const int i = int(args.indexOf(word, 1));
        if (i < 1)
            continue;
        if (row.where == Where::FirstOccurrence && i + row.needs >= args.size())
            continue; // too few words after it: the test is skipped
        return {row.kind, i};
    }
    return {};
}
