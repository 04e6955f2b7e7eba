// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/TreeMarks.h"

#include "base/L10n.h"
#include "workspace/FileNode.h"

QString TreeMarks::bullet()
{
    return QString(QChar(0x2022));
}

std::optional<QString> TreeMarks::mark(const FileNode& node, const QString& root, const QMap<QString, QString>& changed)
{
    const QString prefix = root + QLatin1Char('/');
    const QString rel = node.id.startsWith(prefix) ? node.id.mid(prefix.size()) : node.id;
    if (node.isDir) {
        const QString below = rel + QLatin1Char('/');
        for (auto it = changed.keyBegin(); it != changed.keyEnd(); ++it)
            if (it->startsWith(below))
                return bullet();
        return std::nullopt;
    }
    const auto it = changed.constFind(rel);
    if (it == changed.constEnd())
        return std::nullopt;
    return it.value();
}

TreeMarks::Colour TreeMarks::colour(const QString& mark)
{
    if (mark == QLatin1String("A"))
        return Colour::Green;
    if (mark == QLatin1String("D"))
        return Colour::Red;
    return Colour::Orange;
}

QString TreeMarks::help(const QString& mark)
{
    if (mark == QLatin1String("A"))
        return tr_("Archivo nuevo desde la última versión");
    if (mark == QLatin1String("D"))
        return tr_("Borrado");
    return tr_("Modificado desde la última versión");
}
