// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/Text.h"
#include "catalogue/Backup.h"
#include "catalogue/Scanner.h"

namespace {

QString sourceLabel(Source source)
{
    switch (source) {
    case Source::claude:
        return QStringLiteral("Claude");
    case Source::codex:
        return QStringLiteral("Codex");
    case Source::chatgpt:
        return QStringLiteral("ChatGPT");
    }
    return {};
}

// One printed field as one line of plain text (Text::displayLine: no line
// break, no control character, direction and zero-width marks written out),
// with " | " inside it written " \| ", so that a log cannot forge a line or
// a column, nor send the terminal an escape sequence, a bell or a NUL.
QString printable(const QString& text)
{
    QString line = Text::displayLine(text);
    line.replace(QLatin1String(" | "), QLatin1String(" \\| "));
    return line;
}

} // namespace

// "--list": one backup pass, then one line per conversation found, in the
// order of the file listing. The files are read in parallel, the largest
// first so that no thread is left with a long one at the end; the lines
// keep the listing's order. A file its reader cannot read gives no line.
int CliModes::list(QTextStream& out)
{
    // The pass lists the files as it goes, with their sizes.
    const Backup::Listing listing = Backup::runAndList();
    Scanner::loadCodexTitles();
    const qsizetype n = listing.files.size();
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return listing.files[a].size > listing.files[b].size; });
    QList<FileRef> files;
    files.reserve(n);
    for (const qsizetype i : order)
        files.append(listing.files[i].file);
    // What is printed needs no list of prompts.
    auto read = Scanner::readAll(files, 0, {}, Scanner::Depth::listing);
    std::vector<std::optional<SessionInfo>> sessions(static_cast<size_t>(n));
    for (qsizetype k = 0; k < n; ++k)
        sessions[size_t(order[size_t(k)])] = std::move(read[k]);
    for (const auto& s : sessions) {
        if (!s)
            continue;
        // Every field is made printable before it is cut, so a cut never
        // counts characters that are not printed.
        const QString title = printable(s->displayTitle());
        const QString prompt = printable(s->firstPrompt);
        out << '[' << sourceLabel(s->source) << "] " << Text::graphemePrefix(title, 45) << " | " << s->userCount
            << " msj | " << printable(s->projectName()) << " | origen:" << (s->inOrigin ? "true" : "false") << " | "
            << Text::graphemePrefix(prompt, 40) << '\n';
    }
    out.flush();
    return 0;
}
