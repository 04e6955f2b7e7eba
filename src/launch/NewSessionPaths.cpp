// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/NewSessionPaths.h"

#include <QFile>

#include "catalogue/DirWalk.h"
#include "catalogue/Paths.h"
#include "catalogue/ShellCommands.h"
#include "settings/Settings.h"

namespace {

bool isForbidden(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
        return true;
    default:
        break;
    }
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Other_Control || cat == QChar::Other_Format;
}

bool isTrimmedSpace(QChar c)
{
    // Controls are already gone; what remains of white space and line
    // breaks are the space, line and paragraph separators.
    const QChar::Category cat = c.category();
    return cat == QChar::Separator_Space || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph;
}

} // namespace

QString NewSessionPaths::base()
{
    const QString stored = Settings::shared().newSessionBase();
    if (!stored.isEmpty())
        return stored;
    return Paths::home() + QLatin1String("/quorvantel");
}

QString NewSessionPaths::folderName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    const QList<uint> codePoints = name.toUcs4();
    for (const uint u : codePoints) {
        const char32_t c = u;
        if (isForbidden(c))
            out += u'-';
        else
            out += QString::fromUcs4(&c, 1);
    }
    qsizetype from = 0;
    qsizetype to = out.size();
    while (from < to && isTrimmedSpace(out[from]))
        ++from;
    while (to > from && isTrimmedSpace(out[to - 1]))
        --to;
    out = out.mid(from, to - from);
    // "." and ".." would name the base folder itself or its parent, so a
    // session called ".." would be versioned in the home folder.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return QStringLiteral("sesion");
    return out;
}

QString NewSessionPaths::command(Source source, const QString& model)
{
    return ShellCommands::start(source != Source::claude, model);
}

bool NewSessionPaths::isEmptyFolder(const QString& folder)
{
    const auto entries = DirWalk::list(QFile::encodeName(folder));
    if (!entries)
        return true;
    for (const DirWalk::Entry& e : *entries) {
        if (e.name != ".DS_Store")
            return false;
    }
    return true;
}

void NewSessionPaths::rememberAutoVersion(const QString& folder)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // The folder is versioned for this run either way; a failed write is the
    // store's warning notice.
    (void)Settings::shared().addAutoVersionFolder(path);
}
