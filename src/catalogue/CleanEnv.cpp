// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/CleanEnv.h"

#include <QProcessEnvironment>

#include "catalogue/Paths.h"

namespace {

bool inheritedFromTool(const QString& name)
{
    return name == QLatin1String("CLAUDECODE") || name == QLatin1String("CLAUDE_PID")
           || name == QLatin1String("CLAUDE_EFFORT") || name.startsWith(QLatin1String("CLAUDE_CODE_"))
           || name.startsWith(QLatin1String("CODEX_"));
}

} // namespace

QMap<QString, QString> CleanEnv::forTools()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QMap<QString, QString> env;
    const QStringList names = system.keys();
    for (const QString& name : names) {
        if (!inheritedFromTool(name))
            env.insert(name, system.value(name));
    }
    env.insert(QStringLiteral("CLAUDE_CODE_FORCE_SESSION_PERSISTENCE"), QStringLiteral("1"));
    const QString inherited = system.contains(QStringLiteral("PATH")) ? system.value(QStringLiteral("PATH"))
                                                                      : QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
    env.insert(QStringLiteral("PATH"),
               Paths::home() + QLatin1String("/.local/bin:/opt/homebrew/bin:/usr/local/bin:") + inherited);
    return env;
}

QStringList CleanEnv::entries(const QMap<QString, QString>& env)
{
    QStringList out;
    out.reserve(env.size());
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        out.append(it.key() + u'=' + it.value());
    return out;
}
