// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/Parallel.h"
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

// One printed line. Every field is made printable before it is cut, so a
// cut never counts characters that are not printed.
QString line(const SessionInfo& s)
{
    const QString title = printable(s.displayTitle());
    const QString prompt = printable(s.firstPrompt);
    return u'[' + sourceLabel(s.source) + QLatin1String("] ") + Text::graphemePrefix(title, 45) + QLatin1String(" | ")
           + QString::number(s.userCount) + QLatin1String(" msj | ") + printable(s.projectName())
           + QLatin1String(" | origen:") + QLatin1String(s.inOrigin ? "true" : "false") + QLatin1String(" | ")
           + Text::graphemePrefix(prompt, 40) + u'\n';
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
    // What is printed needs no list of prompts, no dates and no count of
    // the answers.
    const auto read = Scanner::readAll(files, 0, {}, Scanner::Depth::line);
    // Each line is made on the thread that takes it (cutting at character
    // boundaries goes through the text's Unicode properties), then written
    // in the listing's order.
    std::vector<QString> lines(static_cast<size_t>(n));
    Parallel::forEach(n, [&](qsizetype k) {
        if (const auto& s = read[k])
            lines[size_t(order[size_t(k)])] = line(*s);
    });
    for (const QString& l : lines)
        out << l;
    out.flush();
    return 0;
}
