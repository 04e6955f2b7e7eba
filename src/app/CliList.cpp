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

// One printed field as one line of plain text: every line break becomes one
// space (a CR LF pair counts as one break; a lone CR, a vertical tab, form
// feed, NEL, line or paragraph separator would otherwise move the terminal's
// cursor off the line), a tab becomes a space too, and every other control
// character (C0, DEL, C1) is dropped, so that a log cannot forge a line or
// send the terminal an escape sequence, a bell or a NUL.
QString printable(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    qsizetype kept = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if ((u >= u'\t' && u <= u'\r') || u == 0x85 || u == 0x2028 || u == 0x2029)
            text[kept++] = u' ';
        else if (u >= 0x20 && !(u >= 0x7F && u <= 0x9F))
            text[kept++] = text[i];
    }
    text.truncate(kept);
    return text;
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
    const auto sessions = Scanner::readAll(files);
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
