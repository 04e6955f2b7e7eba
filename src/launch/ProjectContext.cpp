// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ProjectContext.h"

#include <algorithm>

#include <QDir>
#include <QStringList>

#include "base/L10n.h"
#include "workspace/Git.h"

namespace {

constexpr int kVersions = 15;
constexpr qsizetype kNames = 40;

// Plain code-point order: upper-case letters before lower-case ones, and a
// character outside the basic plane after every one inside it.
bool codePointLess(const QString& a, const QString& b)
{
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.cbegin(), x.cend(), y.cbegin(), y.cend());
}

} // namespace

QString ProjectContext::prompt(const QString& folder)
{
    QStringList versions;
    for (const Git::Commit& c : Git::log(folder, kVersions))
        versions << QLatin1String("- ") + c.subject;
    QString versionsBlock;
    if (!versions.isEmpty())
        versionsBlock = QLatin1Char('\n') + tr_("Versiones guardadas (de la más reciente a la más antigua):")
                        + QLatin1Char('\n') + versions.join(QLatin1Char('\n'));

    // Every kind of entry counts, a link that leads nowhere too.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    names.removeIf([](const QString& n) { return n.startsWith(u'.') || n == QLatin1String("node_modules"); });
    std::sort(names.begin(), names.end(), codePointLess);
    if (names.size() > kNames)
        names.resize(kNames);

    return tr_("Retomemos este proyecto. La conversación anterior no quedó guardada, así que primero reconstruye el "
               "contexto: revisa el README, la estructura de archivos y el historial de git de esta carpeta. Después "
               "resúmeme en pocas líneas qué hay hecho, cómo se ejecuta y qué falta, y espera mis instrucciones.")
           + QLatin1String("\n\n") + tr_("Archivos en la carpeta: %1").arg(names.join(QLatin1String(", ")))
           + versionsBlock;
}
