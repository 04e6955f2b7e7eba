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
    case Source::claude: return QStringLiteral("Claude");
    case Source::codex: return QStringLiteral("Codex");
    case Source::chatgpt: return QStringLiteral("ChatGPT");
    }
    return {};
}

// Every line break as one space, so that a session stays on one line: a
// CR LF pair counts as one break, and a lone CR (or a vertical tab, form
// feed, NEL, line or paragraph separator) would otherwise move the
// terminal's cursor off the line.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'\n' && u <= u'\r') || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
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
        // Line breaks become spaces before the cut; a title can hold them
        // too (a first prompt of several lines).
        const QString title = oneLine(s->displayTitle());
        const QString prompt = oneLine(s->firstPrompt);
        out << '[' << sourceLabel(s->source) << "] " << Text::graphemePrefix(title, 45) << " | "
            << s->userCount << " msj | " << s->projectName() << " | origen:" << (s->inOrigin ? "true" : "false")
            << " | " << Text::graphemePrefix(prompt, 40) << '\n';
    }
    out.flush();
    return 0;
}
