// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include "base/Text.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"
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
// order of the file listing. The files are read in parallel; the lines keep
// that order. A file its reader cannot read gives no line.
int CliModes::list(QTextStream& out)
{
    Paths::ensure();
    Backup::run();
    Scanner::loadCodexTitles();
    const QList<FileRef> files = Scanner::allFiles();
    // What is printed needs no list of prompts.
    const auto sessions = Scanner::readAll(files, 0, {}, Scanner::Depth::listing);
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
